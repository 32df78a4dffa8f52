#include "order/sorted_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "files/console.h"
#include "order/address_key.h"
#include "platform/in_memory.h"
#include "state/run_state.h"
#include "support/bytes.h"

using namespace nl2veldran;

namespace {

// The parts one after the other, appended one by one: mingw's compiler warns
// about joins of temporaries with '+' that it cannot see through.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

std::string nodeLine(int node) { return "49-40#ORT (2:2401/" + std::to_string(node) + ")"; }

std::vector<std::string> nodeLines(int first, int last) {
    std::vector<std::string> lines;
    for (int node = first; node <= last; ++node) lines.push_back(nodeLine(node));
    return lines;
}

// Compares whole files but reports only the first line that differs, since
// some of them hold hundreds of lines.
void expectLines(const std::string& bytes, const std::vector<std::string>& lines) {
    std::string expected = crlfLines(lines);
    if (bytes == expected) return;
    std::size_t at = 0;
    while (at < bytes.size() && at < expected.size() && bytes[at] == expected[at]) ++at;
    std::size_t from = expected.rfind("\r\n", at);
    from = (from == std::string::npos || from + 2 > at) ? 0 : from + 2;
    ADD_FAILURE() << "written bytes differ at byte " << at << "\n  expected: " << visible(expected.substr(from, 80))
                  << "\n  actual:   " << visible(bytes.substr(from, 80));
}

Text textOf(const std::string& s) { return Text(TextView(std::string_view(s))); }

void insert(const std::string& line) { insertEntry(textOf(line)); }

// Each test writes the run into files of its own directory in memory;
// takeWritten shows what reached runFile since the previous call.
class SortedRunTest : public ::testing::Test {
protected:
    int fileNumber = 0;

    void SetUp() override {
        memory::reset();
        startRun();
        openNextFile();
    }

    std::string fileName() const { return "run" + std::to_string(fileNumber) + ".out"; }

    void openNextFile() {
        bind(runFile, fileName().c_str());
        openWrite(runFile);
    }

    std::string takeWritten() {
        close(runFile);
        std::string bytes = memory::fileBytes(fileName()).value_or("<unreadable>");
        ++fileNumber;
        openNextFile();
        return bytes;
    }
};

TEST_F(SortedRunTest, FlushOfEmptyRunWritesNothing) {
    flushRun();
    EXPECT_EQ(sortedRun.count, 0);
    EXPECT_EQ(sortedRun.count, 0);
    EXPECT_EQ(visible(takeWritten()), "");
}

TEST_F(SortedRunTest, EqualKeysKeepTheirInsertionOrder) {
    insert("49-40#X (2:2401/7)");
    insert("49-40#A (2:2401/5.2)P");
    insert("49-40#B (2:2401/5)");
    insert("49-40#C (2:2401/5.1)P");
    insert("49-40#Y (2:2401/7.1)P");
    insert("49-40#D (2:2401/3)");
    flushRun();
    EXPECT_EQ(sortedRun.count, 0);
    expectLines(takeWritten(), {"49-40#D (2:2401/3)", "49-40#A (2:2401/5.2)P", "49-40#B (2:2401/5)",
                                "49-40#C (2:2401/5.1)P", "49-40#X (2:2401/7)", "49-40#Y (2:2401/7.1)P"});
}

TEST_F(SortedRunTest, FiveHundredLinesAreHeldAndFlushedInKeyOrder) {
    std::vector<std::string> lines = nodeLines(1, RunLimit);
    std::vector<std::string> shuffled = lines;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(24));
    for (const std::string& line : shuffled) insert(line);
    EXPECT_EQ(sortedRun.count, RunLimit);
    EXPECT_GE(freeEntryMemory(), MemoryReserve);
    EXPECT_EQ(visible(takeWritten()), "");
    flushRun();
    expectLines(takeWritten(), lines);
}

TEST_F(SortedRunTest, AtTheLimitASmallerKeyIsWrittenAtOnce) {
    for (const std::string& line : nodeLines(10, 10 + RunLimit - 1)) insert(line);
    insert(nodeLine(5));
    EXPECT_EQ(sortedRun.count, RunLimit);
    expectLines(takeWritten(), {nodeLine(5)});
    flushRun();
    expectLines(takeWritten(), nodeLines(10, 10 + RunLimit - 1));
}

TEST_F(SortedRunTest, AtTheLimitEachInsertionWritesTheOldSmallest) {
    for (const std::string& line : nodeLines(10, 10 + RunLimit - 1)) insert(line);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        insert(nodeLine(9990 + i));
        EXPECT_EQ(sortedRun.count, RunLimit);
        expectLines(takeWritten(), {nodeLine(10 + i)});
    }
    flushRun();
    std::vector<std::string> rest = nodeLines(13, 10 + RunLimit - 1);
    for (int i = 0; i < 3; ++i) rest.push_back(nodeLine(9990 + i));
    expectLines(takeWritten(), rest);
}

TEST_F(SortedRunTest, LongLineIsCutTo55ButPlacedByItsWholeKey) {
    // 60 characters; the cut falls inside the address, whose key alone would
    // sort the line before both neighbours.
    std::string longLine = "49-40#ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQ (2:2401/3)";
    ASSERT_EQ(longLine.size(), 60u);
    insert(nodeLine(4));
    insert(nodeLine(2));
    insert(longLine);
    flushRun();
    expectLines(takeWritten(), {nodeLine(2), longLine.substr(0, 55), nodeLine(4)});
}

TEST_F(SortedRunTest, StoredKeyIsCutTo11) {
    insert("X (2:2401/1234567890)");
    ASSERT_EQ(sortedRun.count, 1);
    EXPECT_EQ(Text(smallestKey()).view(), "2:401/12345");
    insert("X (2:2401/2000)");
    // Against the stored 2:401/12345 the key 2:401/123456 is greater, so the
    // line goes after the long number although its whole key is smaller.
    insert("X (2:2401/123456)");
    flushRun();
    expectLines(takeWritten(), {"X (2:2401/1234567890)", "X (2:2401/123456)", "X (2:2401/2000)"});
}

TEST_F(SortedRunTest, MemoryFloorWritesTheSmallestHeldLine) {
    // A pool with room for three entries beyond the reserve.
    const int entrySize = int(sizeof(RunEntry));
    const int reserveEntries = (MemoryReserve + entrySize - 1) / entrySize;
    const int held = 3;

    struct FloorCase {
        const char* name;
        std::vector<int> insertedNodes;
        std::vector<int> writtenEarly;
        std::vector<int> flushed;
    };
    const FloorCase cases[] = {
        {"ascending", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5}, {6, 7, 8}},
        // Here each new line is the smallest held and goes straight out.
        {"descending", {8, 7, 6, 5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}, {6, 7, 8}},
    };
    for (const FloorCase& c : cases) {
        SCOPED_TRACE(c.name);
        limitEntryPool(reserveEntries + held);
        std::vector<std::string> early;
        for (std::size_t i = 0; i < c.insertedNodes.size(); ++i) {
            insert(nodeLine(c.insertedNodes[i]));
            EXPECT_EQ(sortedRun.count, std::min<int>(int(i) + 1, held));
            EXPECT_GE(freeEntryMemory(), MemoryReserve);
        }
        std::vector<std::string> expectedEarly;
        for (int node : c.writtenEarly) expectedEarly.push_back(nodeLine(node));
        expectLines(takeWritten(), expectedEarly);
        flushRun();
        std::vector<std::string> expectedFlushed;
        for (int node : c.flushed) expectedFlushed.push_back(nodeLine(node));
        expectLines(takeWritten(), expectedFlushed);
    }
}

// Mostly ascending input takes the shortcut to the end of the run; it must
// give the order the full walk gives.
TEST_F(SortedRunTest, OrderEqualsAStableSortByKey) {
    std::mt19937 random(2401);
    std::vector<std::string> ascending;
    for (int node = 0; node < 150; ++node) {
        std::string number = std::to_string(node);
        ascending.push_back(joined({"L", number, " (2:2401/", number, ")"}));
        int points = int(random() % 3);
        for (int point = 1; point <= points; ++point) {
            std::string address = joined({number, ".", std::to_string(point)});
            ascending.push_back(joined({"P", address, " (2:2401/", address, ")P"}));
        }
    }
    std::vector<std::string> mostlyAscending = ascending;
    for (std::size_t i = 1; i < mostlyAscending.size(); i += 1 + random() % 9) {
        std::swap(mostlyAscending[i], mostlyAscending[random() % i]);
    }
    std::vector<std::string> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // Repeated equal keys out of order, and a few from another net.
    std::vector<std::string> mixed = {"A (2:2401/5)", "B (2:2401/3)", "C (2:2401/5)", "D (2:240/7)",
                                      "E (2:2401/3)", "F (2:2401/5)", "G (2:240/7)", "H (2:2401/0)H"};

    for (const std::vector<std::string>* input : {&mostlyAscending, &shuffled, &mixed}) {
        ASSERT_LE(input->size(), std::size_t(RunLimit));
        std::vector<std::string> expected = *input;
        std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return compare(addressKeyOf(textOf(a)), addressKeyOf(textOf(b))) == Order::Less;
        });
        for (const std::string& line : *input) insert(line);
        flushRun();
        expectLines(takeWritten(), expected);
    }
}

// Past the limit every insertion writes the smallest held line, many times
// over the room the run keeps for its places and its ready bytes; lines in
// random order, in ascending order, and ascending with one out of order near
// the end must come out as a plain model of the run gives them: a new line
// after every held line whose stored key is not greater, the smallest written
// once more than RunLimit are held.
TEST_F(SortedRunTest, ManyInsertionsPastTheLimitFollowThePlainModel) {
    std::mt19937 random(24);
    std::vector<std::string> shuffled;
    std::vector<std::string> ascending;
    for (int i = 0; i < 4 * RunLimit; ++i) {
        shuffled.push_back(nodeLine(int(random() % 3000)));
        // Long lines, so that the ready bytes fill up quickly.
        ascending.push_back("49-40#" + std::string(40, 'A' + i % 26) + " (2:2401/" + std::to_string(1000 + i) + ")");
    }
    std::vector<std::string> lateDescent = ascending;
    lateDescent.insert(lateDescent.end() - 10, nodeLine(1500));
    for (const std::vector<std::string>* input : {&shuffled, &ascending, &lateDescent}) {
        std::vector<std::pair<std::string, std::string>> model;  // stored key, line
        std::vector<std::string> expected;
        for (const std::string& line : *input) {
            insert(line);
            std::string key(addressKeyOf(textOf(line)).view());
            auto place = std::upper_bound(model.begin(), model.end(), key,
                                          [](const std::string& k, const auto& held) { return held.first > k; });
            model.insert(place, {key.substr(0, 11), line.substr(0, 55)});
            if (model.size() > std::size_t(RunLimit)) {
                expected.push_back(model.front().second);
                model.erase(model.begin());
            }
            ASSERT_EQ(sortedRun.count, model.size());
        }
        flushRun();
        for (const auto& held : model) expected.push_back(held.second);
        expectLines(takeWritten(), expected);
    }
}

}  // namespace

namespace {

// The reference for the run's key: the text cut to 11, compared byte by byte.
Order plainOrder(const std::string& a, const std::string& b) {
    return compare(TextView(std::string_view(a).substr(0, 11)), TextView(std::string_view(b).substr(0, 11)));
}

void expectSameOrder(const std::string& a, const std::string& b) {
    RunKey ka = runKeyOf(textOf(a));
    RunKey kb = runKeyOf(textOf(b));
    ASSERT_EQ(keyAfter(ka, kb), plainOrder(a, b) == Order::Greater) << visible(a) << " against " << visible(b);
    ASSERT_EQ(Text(keyText(ka)).view(), std::string_view(a).substr(0, 11)) << visible(a);
}

// Zeros, a text and one it begins, the cut at 11 and the bytes that decide
// at each of the two words read.
TEST(RunKey, OrdersAsItsTextCutTo11) {
    const std::pair<std::string, std::string> cases[] = {
        {"2:401/0001", "2:401/0002"},
        {"2:401/0001", "2:401/0001"},
        {"2:401/000", "2:401/0001"},
        {"2:40/0001", "2:401/0001"},
        {"", "2:401/0001"},
        {"", ""},
        {std::string("ab\0", 3), "ab"},
        {std::string("ab\0\0", 4), std::string("ab\0", 3)},
        {std::string("2:401/00\0", 9), "2:401/00"},
        {"2:401/12345", "2:401/123456"},
        {"2:401/1234567890", "2:401/12345"},
        {"2:401/1234", "2:401/12345"},
        {"\xff", "2"},
        {"2:401/0001\xff", "2:401/0001\x01"},
        {"2:4010001", "2:401/0001"},
    };
    for (const auto& [a, b] : cases) {
        expectSameOrder(a, b);
        expectSameOrder(b, a);
    }
}

TEST(RunKey, OrdersAsItsTextOnRandomKeys) {
    std::mt19937 random(611);
    const char Bytes[] = "0012:/9\xff\x80";
    auto randomKey = [&]() {
        std::string key;
        int length = int(random() % 15);
        for (int i = 0; i < length; ++i) key += Bytes[random() % (sizeof Bytes)];
        return key;
    };
    for (int i = 0; i < 1000000; ++i) {
        std::string a = randomKey();
        // Often a key that begins the same, so the later bytes decide.
        std::string b = random() % 2 ? a.substr(0, random() % (a.size() + 1)) + randomKey() : randomKey();
        expectSameOrder(a, b);
    }
}

// The run key of a node made in two words is runKeyOf of the key its text
// form gives, for every node it takes, and it takes the nodes of one to four
// bytes without '.' or ')' that have eight bytes of their line behind them:
// a table of the edges, then a million nets and nodes at random, each read
// where it stands in an entry line that ends exactly at the end of its
// allocation.
TEST(RunKey, OfANodeEqualsTheKeyOfItsTextForm) {
    auto check = [](const std::string& net, const std::string& node, const std::string& after) {
        Text start;
        if (!keyStartOfNet(std::string_view(net), start)) return;
        std::string entry = "," + node + after;
        std::vector<unsigned char> line(entry.begin(), entry.end());
        TextView inLine(line.data() + 1, static_cast<int>(node.size()));
        const unsigned char* lineEnd = line.data() + line.size();
        RunKey fast;
        bool made = runKeyOfNode(start, inLine, fast, lineEnd);
        Text plain;
        bool odd = node.find_first_of(".)") != std::string::npos;
        bool takes = !node.empty() && node.size() <= 4 && !odd && lineEnd - inLine.data >= 8;
        ASSERT_EQ(made, takes) << "net " << net << ", node " << visible(node) << visible(after);
        if (!made) return;
        ASSERT_TRUE(addressKeyOfNode(start, inLine, plain, lineEnd));
        RunKey reference = runKeyOf(plain);
        ASSERT_EQ(std::string(fast.bytes, fast.bytes + 16), std::string(reference.bytes, reference.bytes + 16))
            << "net " << net << ", node " << visible(node);
    };
    const char* const nets[] = {"2", "24", "240", "2401", "9999"};
    const char* const nodes[] = {"", "0", "1", "17", "123", "1234", "12345", "1.", ".1", "1)", "a", "\xff\x80"};
    for (const char* net : nets) {
        for (const char* node : nodes) {
            check(net, node, ",Sys,Ort,Op,49-40-1234,9600");
            check(net, node, "");
            check(net, node, ",A");
        }
    }
    std::mt19937 random(671);
    const char Bytes[] = "0123456789.)a\xff";
    for (int i = 0; i < 1000000; ++i) {
        std::string net = std::to_string(random() % 10000);
        std::string node;
        int length = int(random() % 7);
        for (int k = 0; k < length; ++k) node += random() % 8 == 0 ? Bytes[random() % (sizeof Bytes - 1)] : char('0' + random() % 10);
        check(net, node, std::string(random() % 12, ','));
        if (HasFatalFailure()) return;
    }
}

}  // namespace
