// Dial prefixes, the first part of every map line: country and area code with
// "#", made from an entry's phone field. Nodes and points follow rules of
// their own that share the marker for a field no prefix can be made of.
#pragma once

#include "text/fields.h"
#include "text/short_text.h"

namespace nl2veldran {

// The text that stands in for a dial prefix that cannot be made.
inline constexpr const char* NoDialPrefix = "49-00Fehler => ";

// True when the phone field begins with the country code 49 and no dash
// follows it (4940-... for 49-40-...).
bool hasUndashedCountryCode(TextView phone);

// A dial prefix in storage of its own with room behind it, so that a map
// line takes it in with a store of a fixed size.
struct DialPrefix {
    unsigned char bytes[Text::capacity() + 16];
    int length = 0;

    operator TextView() const { return TextView(bytes, length); }
};

// The prefixes below, put into `prefix`. The field lies in its entry line,
// whose bytes may be read up to `readableEnd`: most fields are copied in
// stores of 16 bytes then.
void putNodeDialPrefix(DialPrefix& prefix, TextView phone, const PhoneMarks& marks, const unsigned char* readableEnd);
void putPointDialPrefix(DialPrefix& prefix, TextView phone, const PhoneMarks& marks, const unsigned char* readableEnd);

// The dial prefix of a node's phone field: country and area code with "#", or
// NoDialPrefix when the field holds no dash. `marks` are the field's own when
// known; otherwise they are found here.
Text nodeDialPrefix(TextView phone, const PhoneMarks& marks = PhoneMarks());

// The dial prefix of a point's phone field; its rule differs from the node
// rule in the checks on numbers that begin with 49 and in dropping a leading 0
// of the area code.
Text pointDialPrefix(TextView phone, const PhoneMarks& marks = PhoneMarks());

// The two rules step by step, on a copy of the field, as they are written:
// the reference that the prefixes above must equal for every field, and the
// way they go for a field that holds an '@' of its own.
Text stepwiseNodeDialPrefix(Text phone);
Text stepwisePointDialPrefix(Text phone);

}  // namespace nl2veldran
