/*
 * Hands long moves to the library's memmove, which allows overlapping ranges.
 */
#include "text/byte_words.h"

namespace nl2veldran {

void moveLongBytes(unsigned char* to, const unsigned char* from, int count) {
    std::memmove(to, from, static_cast<std::size_t>(count));
}

}  // namespace nl2veldran
