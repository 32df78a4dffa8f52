// Fields of the comma-separated lines of nodelists and point lists.
#pragma once

#include <cstdint>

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

// Fields 2, 4 and 6 of `line`, by the rule of fieldOf, with the marks that
// the same pass finds.
EntrySplit splitEntryLine(TextView line);

}  // namespace nl2veldran
