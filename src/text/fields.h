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
// whether its location or phone field holds a '('.
struct EntrySplit {
    EntryFields fields;
    PhoneMarks phone;
    bool fieldsHoldOpening = false;
};

// splitEntryLine for any line, from the marks of its first 64 bytes: the
// way of lines shorter than 16 bytes, of lines whose six commas do not all
// stand there or whose phone field is longer than 16 bytes, and of machines
// without SSE2.
EntrySplit splitAnyEntryLine(TextView line);

// The split field by field and byte by byte: the reference the splits
// above must equal.
EntrySplit plainSplitOf(TextView line);

// Fields 2, 4 and 6 of `line`, by the rule of fieldOf, with the marks of the
// phone and the location. Only the commas are marked over the first 64
// bytes; dashes, '@' and '(' matter only in the two fields, which are looked
// at where they stand. Inline, so that the split of every entry line of a
// list stays in registers instead of going through memory to its caller.
inline EntrySplit splitEntryLine(TextView line) {
#if defined(__SSE2__)
    if (line.length >= 16) {
        // As a rule all six commas stand in the first 64 bytes: the fields
        // are then read off their bits without a test per comma.
        std::uint64_t commas = vectorCommaMarksOf(line);
        int comma[6];
        for (int& at : comma) {
            at = lowestBit(commas);
            commas &= commas - 1;
        }
        if (comma[5] >= 64) return splitAnyEntryLine(line);
        auto field = [&](int k) {
            return TextView(line.data + comma[k - 2] + 1, comma[k - 1] - comma[k - 2] - 1);
        };
        EntrySplit split;
        split.fields = EntryFields{field(2), field(4), field(6)};
        TextView phone = split.fields.phone;
        TextView location = split.fields.location;
        // The phone and the location are looked at in the 16 bytes from
        // their start, or in the line's last 16 where they start nearer its
        // end; `shift` is where the field starts among them.
        auto windowOf = [&](TextView text, int& shift) {
            int start = static_cast<int>(text.data - line.data);
            int base = start < line.length - 16 ? start : line.length - 16;
            shift = start - base;
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data + base));
        };
        auto bitsOf = [](__m128i window, char ch, int shift, int length) {
            auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(window, _mm_set1_epi8(ch))));
            return (bits >> shift) & ((std::uint32_t{1} << length) - 1);
        };
        int phoneShift;
        __m128i phoneBytes = windowOf(phone, phoneShift);
        // Phone fields are short as a rule; a longer one goes the general way.
        if (phoneShift + phone.length > 16) return splitAnyEntryLine(line);
        split.phone.known = true;
        split.phone.dashes = bitsOf(phoneBytes, '-', phoneShift, phone.length);
        // '@' and '(' all but never stand in a phone: one look for both.
        bool phoneHoldsOpening = false;
        __m128i odd = _mm_or_si128(_mm_cmpeq_epi8(phoneBytes, _mm_set1_epi8('@')),
                                   _mm_cmpeq_epi8(phoneBytes, _mm_set1_epi8('(')));
        if (((static_cast<std::uint32_t>(_mm_movemask_epi8(odd)) >> phoneShift) &
             ((std::uint32_t{1} << phone.length) - 1)) != 0) {
            split.phone.holdsAt = bitsOf(phoneBytes, '@', phoneShift, phone.length) != 0;
            phoneHoldsOpening = bitsOf(phoneBytes, '(', phoneShift, phone.length) != 0;
        }
        int locationShift;
        __m128i locationBytes = windowOf(location, locationShift);
        bool locationHoldsOpening = locationShift + location.length <= 16
                                        ? bitsOf(locationBytes, '(', locationShift, location.length) != 0
                                        : holdsByte(location, '(');
        split.fieldsHoldOpening = phoneHoldsOpening || locationHoldsOpening;
        return split;
    }
#endif
    return splitAnyEntryLine(line);
}

}  // namespace nl2veldran
