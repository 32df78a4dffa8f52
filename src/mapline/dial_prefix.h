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
