// Fields of the comma-separated lines of nodelists and point lists.
#pragma once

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

// Fields 2, 4 and 6 of `line`, by the rule of fieldOf, in one pass.
EntryFields entryFieldsOf(TextView line);

}  // namespace nl2veldran
