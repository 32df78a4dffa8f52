#include "text/line_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "text/fields.h"

using namespace nl2veldran;

namespace {

bool sameMarks(const LineMarks& a, const LineMarks& b) {
    return a.commas == b.commas && a.dashes == b.dashes && a.odd == b.odd && a.covered == b.covered;
}

// Whether the field holds `ch`, byte by byte.
bool holds(TextView field, unsigned char ch) { return std::string_view(Text(field).view()).find(char(ch)) != std::string_view::npos; }

// The split of a line against the field rule and byte-by-byte looks at its fields.
void expectSplitOf(TextView line, const std::string& shown) {
    EntrySplit split = splitEntryLine(line);
    Text text(line);
    ASSERT_EQ(Text(split.fields.number).view(), fieldOf(text, 2).view()) << shown;
    ASSERT_EQ(Text(split.fields.location).view(), fieldOf(text, 4).view()) << shown;
    ASSERT_EQ(Text(split.fields.phone).view(), fieldOf(text, 6).view()) << shown;
    TextView phone = split.fields.phone;
    ASSERT_EQ(split.fieldsHoldOpening, holds(split.fields.location, '(') || holds(phone, '(')) << shown;
    if (!split.phone.known) return;
    std::uint64_t dashes = 0;
    for (int i = 0; i < phone.length; ++i) dashes |= std::uint64_t{phone.data[i] == '-'} << i;
    ASSERT_EQ(split.phone.dashes, dashes) << shown;
    ASSERT_EQ(split.phone.holdsAt, holds(phone, '@')) << shown;
}

// Lines of the bytes that are marked, at lengths around the blocks read at
// once and past the 64 bytes marked; a marked byte stands right behind each,
// which must not be seen.
TEST(LineMarks, EveryWayOfMarkingGivesThePlainMarksAndTheSplitFollowsThem) {
    static const char Bytes[] = ",,,,---@(abc49";
    std::mt19937 random(64);
    for (int i = 0; i < 1000000; ++i) {
        int length = int(random() % 100);
        std::string line;
        for (int j = 0; j < length; ++j) line += Bytes[random() % (sizeof Bytes - 1)];
        std::string behind = line + ",-@(";
        TextView view(reinterpret_cast<const unsigned char*>(behind.data()), length);
        LineMarks plain = plainMarksOf(view);
        ASSERT_TRUE(sameMarks(portableLineMarksOf(view), plain)) << line;
#if defined(__SSE2__)
        if (length >= 16) {
            ASSERT_TRUE(sameMarks(vectorLineMarksOf(view), plain)) << line;
            ASSERT_EQ(vectorCommaMarksOf(view), plain.commas) << line;
        }
#endif
        ASSERT_TRUE(sameMarks(lineMarksOf(view), plain)) << line;
        if (i % 10 == 0) expectSplitOf(view, line);
    }
}

}  // namespace
