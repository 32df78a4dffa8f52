// A read-only look at the characters of a text or a literal, without owning
// them: the form in which every text operation and word helper takes its input.
#pragma once

#include <cstring>
#include <string_view>

namespace nl2veldran {

inline constexpr unsigned char noCharacters[1] = {0};

// Characters 1..length of any text or literal, so texts of all capacities mix.
struct TextView {
    const unsigned char* data = noCharacters;  // never null, so memchr and memcmp stay defined
    int length = 0;

    TextView() = default;
    TextView(const unsigned char* chars, int count) : data(chars), length(count) {}
    TextView(const char* literal)
        : data(reinterpret_cast<const unsigned char*>(literal)),
          length(static_cast<int>(std::strlen(literal))) {}
    TextView(std::string_view chars)
        : data(reinterpret_cast<const unsigned char*>(chars.data())), length(static_cast<int>(chars.size())) {}
};

}  // namespace nl2veldran
