// Fields of the comma-separated lines of nodelists and point lists.
#pragma once

#include <cstdint>

#include "text/line_marks.h"
#include "text/short_text.h"

namespace nl2veldran {

// Field k (k >= 2) of `line`: the text between its (k-1)-th and k-th comma,
// empty when the line holds fewer than k commas.
Text fieldOf(TextView line, int k);

// The fields a map line is made of, looked at in place inside the line.
struct EntryFields {
    TextView number;    // field 2: the node or point number
    TextView location;  // field 4
    TextView phone;     // field 6
};

// What the rules of a map line look at in the phone field: its dashes, one
// bit per byte, and whether it holds an '@'. Known only for a field that
// ends within the line's first 64 bytes, as phone fields do as a rule.
struct PhoneMarks {
    bool known = false;
    std::uint64_t dashes = 0;  // bit i: byte i of the field is '-'
    bool holdsAt = false;
};

// An entry line split once: its fields, the marks of its phone field, and
// whether its location or phone field holds a '(', all from one pass over
// its bytes.
struct EntrySplit {
    EntryFields fields;
    PhoneMarks phone;
    bool fieldsHoldOpening = false;
};

// splitEntryLine for any line: the way of lines shorter than 16 bytes, of
// lines whose six commas do not all stand among the first 64 bytes, and of
// machines without SSE2.
EntrySplit splitAnyEntryLine(TextView line);

// The split field by field and byte by byte: the reference the splits
// above must equal.
EntrySplit plainSplitOf(TextView line);

// Fields 2, 4 and 6 of `line`, by the rule of fieldOf, with the marks that
// the same pass finds. Inline, so that the split of every entry line of a
// list stays in registers instead of going through memory to its caller.
inline EntrySplit splitEntryLine(TextView line) {
#if defined(__SSE2__)
    if (line.length >= 16) {
        LineMarks marks = vectorLineMarksOf(line);
        // As a rule all six commas stand among the marked bytes: the fields
        // and their marks are then read off the bits without a test per comma.
        std::uint64_t commas = marks.commas;
        int comma[6];
        for (int& at : comma) {
            at = lowestBit(commas);
            commas &= commas - 1;
        }
        // The marks are found again there: passed on, they would have to be
        // kept in memory on every line.
        if (comma[5] >= 64) return splitAnyEntryLine(line);
        auto field = [&](int k) {
            return TextView(line.data + comma[k - 2] + 1, comma[k - 1] - comma[k - 2] - 1);
        };
        EntrySplit split;
        split.fields = EntryFields{field(2), field(4), field(6)};
        int phoneStart = comma[4] + 1;
        int locationStart = comma[2] + 1;
        split.phone.known = true;
        split.phone.dashes = marksWithin(marks.dashes, phoneStart, split.fields.phone.length);
        // '@' and '(' all but never stand in a location, an operator's name
        // or a phone: one look from the location to the phone's end, and the
        // two fields are searched only when it finds one.
        if (marksWithin(marks.odd, locationStart, comma[5] - locationStart) != 0) {
            split.phone.holdsAt = holdsByte(split.fields.phone, '@');
            split.fieldsHoldOpening = holdsByte(split.fields.location, '(') || holdsByte(split.fields.phone, '(');
        }
        return split;
    }
#endif
    return splitAnyEntryLine(line);
}

}  // namespace nl2veldran
