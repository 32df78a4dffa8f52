#include "mapline/map_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

using namespace nl2veldran;

namespace {

TextView viewOf(const std::string& bytes, std::size_t from = 0, std::size_t count = std::string::npos) {
    std::string_view all(bytes);
    return TextView(all.substr(from, count));
}

struct PartsCase {
    const char* prefix;
    const char* line;      // the entry line that holds location and number
    const char* location;  // found in `line`
    const char* number;    // found in `line`
    const char* head;
    const char* tail;
    std::string mapLine;
};

// The parts are joined in order, the location in capitals and nothing else
// changed, whether the parts lie deep inside their line or at its very end.
TEST(MapLine, JoinsThePartsAsTheyAreGiven) {
    const PartsCase cases[] = {
        {"49-40#", ",17,Box,Musterstadt,Sysop,49-40-5551234,9600,CM", "Musterstadt", "17", " (2:2401/", ")",
         "49-40#MUSTERSTADT (2:2401/17)"},
        {"49-2345#", ",100,Hub,beispielheim,B,49-2345-555123,2400", "beispielheim", "100", " (2:2401/", ")B",
         "49-2345#BEISPIELHEIM (2:2401/100)B"},
        {"49-6151#", ",1,P1,m\xFCnster-ost a.d. z,A", "m\xFCnster-ost a.d. z", "1", " (2:2426/100.", ")P",
         "49-6151#M\xFCNSTER-OST A.D. Z (2:2426/100.1)P"},
        // The location and the number end their line: nothing behind them is read.
        {"49-00Fehler => ", ",5,N,Loc", "Loc", "5", " (2:2426/100.", ")P", "49-00Fehler => LOC (2:2426/100.5)P"},
        {"", ",12345678901234567", "", "12345678901234567", " (2:24/", ")", " (2:24/12345678901234567)"},
        {"@U-published#", ",1,x,abcdefghijklmnopqrstuvwxyz{`@[,y", "abcdefghijklmnopqrstuvwxyz{`@[", "1", " (2:/.", ")P",
         "@U-published#ABCDEFGHIJKLMNOPQRSTUVWXYZ{`@[ (2:/.1)P"},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        std::size_t at = line.find(c.location);
        std::size_t numberAt = line.find(c.number);
        ASSERT_NE(at, std::string::npos);
        ASSERT_NE(numberAt, std::string::npos);
        Text prefix(c.prefix);
        Text head(c.head);
        MapLineParts parts{prefix,
                           viewOf(line, at, std::string_view(c.location).size()),
                           head,
                           viewOf(line, numberAt, std::string_view(c.number).size()),
                           c.tail,
                           viewOf(line).data + line.size()};
        MapLineBytes built;
        ASSERT_TRUE(buildMapLine(parts, built));
        EXPECT_EQ(Text(built).view(), c.mapLine);
        EXPECT_EQ(plainMapLineOf(parts).view(), c.mapLine);
    }
}

// Fields missing from their line are empty views of no line at all.
TEST(MapLine, MissingFieldsJoinAsEmptyParts) {
    std::string line = ",5";
    Text prefix("49-00Fehler => ");
    Text head(" (2:2426/100.");
    MapLineParts parts{prefix, TextView(), head, TextView(), ")P", viewOf(line).data + line.size()};
    MapLineBytes built;
    ASSERT_TRUE(buildMapLine(parts, built));
    EXPECT_EQ(Text(built).view(), "49-00Fehler =>  (2:2426/100.)P");
    EXPECT_EQ(plainMapLineOf(parts).view(), "49-00Fehler =>  (2:2426/100.)P");
}

// Parts at the edges of one store of 16 bytes each: 16 and 17 bytes long,
// and the location with 16 or only 15 bytes of its line left from its
// start. Every way gives the plain join.
TEST(MapLine, PartsAtTheEdgeOfOneStoreEachGiveThePlainJoin) {
    const std::string sixteen = "abcdefghijklmnop";
    struct EdgeCase {
        std::string prefix;
        std::string location;
        std::string number;
        std::string head;
        const char* tail;
        int behind;  // bytes of the line behind the location and the number
    };
    const EdgeCase cases[] = {
        {"49-40#", sixteen, "1", " (2:2401/", ")", 0},
        {"49-40#", sixteen + "q", "1", " (2:2401/", ")B", 0},
        {"49-40#", "ort", "1234567890123456", " (2:2401/", ")", 0},
        {"49-40#", "ort", "12345678901234567", " (2:2401/", ")", 0},
        {"49-40#", "ort", "1", " (2:2401/", ")P", 12},
        {"49-40#", "ort", "1", " (2:2401/", ")P", 13},
        {"49-4012345678-9#", "ort", "1", " (2:2401/", ")", 20},
        {"49-4012345678-90#", "ort", "1", " (2:2401/", ")", 20},
        {"49-40#", "ort", "1", " (2:2401/1234567", ")", 20},
        {"49-40#", "ort", "1", " (2:2401/12345678", ")", 20},
    };
    for (const EdgeCase& c : cases) {
        // The number, a comma, the location, and the bytes behind it: the
        // location has 3 + behind bytes of the line from its start.
        std::string line = c.number + "," + c.location + std::string(c.behind, 'z');
        SCOPED_TRACE(line);
        Text prefix(TextView(std::string_view(c.prefix)));
        Text head(TextView(std::string_view(c.head)));
        MapLineParts parts{prefix, viewOf(line, c.number.size() + 1, c.location.size()), head,
                           viewOf(line, 0, c.number.size()), c.tail, viewOf(line).data + line.size()};
        MapLineBytes built;
        ASSERT_TRUE(buildMapLine(parts, built));
        std::string expected = c.prefix + std::string(upcased(TextView(std::string_view(c.location))).view()) +
                               c.head + c.number + c.tail;
        EXPECT_EQ(Text(built).view(), expected);
        EXPECT_EQ(plainMapLineOf(parts).view(), expected);
    }
}

// A line that would reach 255 characters is left to the plain join, which
// keeps its first 255.
TEST(MapLine, ALineOf255CharactersIsLeftToThePlainJoin) {
    std::string line = "," + std::string(240, 'x') + ",";
    Text prefix("49-40#");
    Text head(" (2:2401/");
    for (int location : {238, 239, 240}) {
        SCOPED_TRACE(location);
        MapLineParts parts{prefix, viewOf(line, 1, location), head, TextView(), ")", viewOf(line).data + line.size()};
        MapLineBytes built;
        // 6 + location + 9 + 1 characters.
        bool fits = 6 + location + 9 + 1 < 255;
        EXPECT_EQ(buildMapLine(parts, built), fits);
        Text plain = plainMapLineOf(parts);
        EXPECT_EQ(plain.length(), fits ? 6 + location + 10 : 255);
        if (fits) {
            EXPECT_EQ(Text(built).view(), plain.view());
        }
    }
}

// Random parts at random places of random lines: the line built with stores
// of sixteen bytes is the plain join, and capitals sixteen at a time are the
// capitals byte by byte, wherever the readable bytes end.
TEST(MapLine, FastJoinAndCapitalsEqualThePlainOnesOnAMillionLines) {
    static const char Bytes[] = "abcxyzABZ@`{[ 09,-.()\xE4\xFC\x80\xFF";
    std::mt19937 random(55);
    auto randomText = [&](int longest) {
        std::string text;
        int length = int(random() % (longest + 1));
        for (int i = 0; i < length; ++i) text += Bytes[random() % (sizeof Bytes - 1)];
        return text;
    };
    int differences = 0;
    for (int i = 0; i < 1000000 && differences < 10; ++i) {
        std::string line = randomText(random() % 4 == 0 ? 250 : 80);
        std::size_t at = line.empty() ? 0 : random() % (line.size() + 1);
        std::size_t count = random() % (line.size() - at + 1);
        std::size_t numberAt = random() % (line.size() + 1);
        std::size_t numberCount = random() % (std::min<std::size_t>(line.size() - numberAt, 20) + 1);
        Text prefix(TextView(std::string_view(randomText(random() % 8 == 0 ? 60 : 16))));
        Text head(TextView(std::string_view(randomText(20))));
        const char* tails[] = {")", ")B", ")P", ""};
        MapLineParts parts{prefix,         viewOf(line, at, count), head, viewOf(line, numberAt, numberCount),
                           tails[i % 4], viewOf(line).data + line.size()};
        MapLineBytes built;
        Text plain = plainMapLineOf(parts);
        bool made = buildMapLine(parts, built);
        int joined = prefix.length() + int(count) + head.length() + int(numberCount) + int(i % 4 == 3 ? 0 : i % 4 == 0 ? 1 : 2);
        if (made != (joined < 255) || (made && !equals(built, plain))) {
            ++differences;
            ADD_FAILURE() << "line of " << joined << " characters built " << (made ? "fast" : "not") << ": '"
                          << Text(built).view() << "' against '" << plain.view() << "'";
        }

        // Capitals into cells that hold a pattern, so that a write past the
        // text and the 15 bytes the fast way may use shows.
        unsigned char fast[300];
        unsigned char plainCells[300];
        std::memset(fast, '#', sizeof fast);
        TextView text = viewOf(line, at, count);
        unsigned char* end = putUpcased(fast, text, viewOf(line).data + line.size());
        putUpcasedPlainly(plainCells, text);
        if (end != fast + count || std::memcmp(fast, plainCells, count) != 0 ||
            std::string_view(reinterpret_cast<char*>(fast) + count + 15, 20) != std::string(20, '#')) {
            ++differences;
            ADD_FAILURE() << "capitals of '" << Text(text).view() << "' differ from the plain ones";
        }
    }
}

}  // namespace
