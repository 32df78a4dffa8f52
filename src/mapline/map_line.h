// A map line put together from its parts: dial prefix, location in capitals,
// the address's head (" (2:" net "/", and a point's boss node and "."), the
// node or point number and the closing bracket with the marks.
#pragma once

#include "text/short_text.h"

namespace nl2veldran {

// The parts in the order the line joins them. `location` and `number` lie
// within the entry line that ends at `lineEnd`; the other parts are texts of
// our own, the prefix in storage readable for 16 bytes from its start.
struct MapLineParts {
    TextView prefix;
    TextView location;
    const Text& head;
    TextView number;
    TextView tail;  // ")" with the marks: ")", ")B", ")P"
    const unsigned char* lineEnd;
};

// A built line and room behind it for the stores of fixed size that build it.
struct MapLineBytes {
    unsigned char bytes[Text::capacity() + 32];
    int length = 0;

    operator TextView() const { return TextView(bytes, length); }
};

// Builds the line of `parts` into `line` with stores of 16 bytes where the
// parts' bytes allow it. False, with `line` unspecified, when the joined
// parts would reach 255 characters: only plainMapLineOf gives that line, cut.
bool buildMapLine(const MapLineParts& parts, MapLineBytes& line);

// The parts joined one by one, the whole kept up to 255 characters: the
// reference buildMapLine must equal, and the way of the longest lines.
Text plainMapLineOf(const MapLineParts& parts);

// Appends `text` with a..z capitalised, 16 bytes at a time with SSE2 while a
// whole 16 bytes from `text` lie before `readableEnd`, the rest byte by byte.
// `to` has room for the text and 15 bytes more. Returns the end of what it put.
unsigned char* putUpcased(unsigned char* to, TextView text, const unsigned char* readableEnd);

// putUpcased byte by byte: the way of machines without SSE2, and its reference.
unsigned char* putUpcasedPlainly(unsigned char* to, TextView text);

}  // namespace nl2veldran
