/*
 * Writes and reads whole files in binary mode, so that CR LF pairs pass unchanged on any platform,
 * and builds and spells out such bytes for comparison.
 */
#include "support/bytes.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Catches a failed open too, since output to such a stream leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string visible(const std::string& bytes) {
    std::string shown;
    // Unsigned, so that 0xFC compares as 252 and is spelled \xFC; as a negative char it would
    // print with more digits.
    for (unsigned char ch : bytes) {
        if (ch == '\r') {
            shown += "\\r";
        } else if (ch == '\n') {
            shown += "\\n\n";
        } else if (ch < 32 || ch >= 127) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", ch);
            shown += code;
        } else {
            shown += static_cast<char>(ch);
        }
    }
    return shown;
}

std::string crlfLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\r\n";
    return joined;
}
