// Fields of the comma-separated lines of nodelists and point lists.
#pragma once

#include "text/short_text.h"

// Field k (k >= 2) of `line`: the text between its (k-1)-th and k-th comma,
// empty when the line holds fewer than k commas.
Text fieldOf(TextView line, int k);

// The same field, looked at in place inside `line`.
TextView fieldView(TextView line, int k);
