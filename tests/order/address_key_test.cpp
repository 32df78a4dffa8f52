#include "order/address_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>

using namespace nl2veldran;

namespace {

struct KeyCase {
    const char* line;
    const char* key;
};

const KeyCase keyCases[] = {
    {"49-40#ORT (2:240/0)H", "2:240/0000"},
    {"49-40#ORT (2:240/17)", "2:240/0017"},
    {"49-40#ORT (2:240/17.2)P", "2:240/0017"},
    {"49-40#ORT (2:2401/5)", "2:401/0005"},
    {"49-40#ORT (2:2401/5.1)P", "2:401/0005"},
    {"49-40#ORT (2:2401/5.12)P", "2:401/0005"},
    {"49-40#ORT (2:2499/12345)", "2:499/12345"},
    // Node parts longer than ten characters keep ten.
    {"49-40#ORT (2:2401/123456789012)", "2:401/1234567890"},
    // An empty node number sorts with the net's host.
    {"49-00Fehler =>  (2:2401/)", "2:401/0000"},
    // A two-digit net keeps its whole prefix.
    {"49-40#ORT (2:24/7)", "2:24/0007"},
    // The first "(2" counts, even inside the location.
    {"49-40#HAUS (2B) (2:2401/5)", "002B"},
    // A '.' before the "(2" plays no part.
    {"-Unpublished#PROBEDORF A.D. TEST (2:244/23)", "2:244/0023"},
    {"49.40#ORT (2:2401/5)", "2:401/0005"},
    // After the "(2" a '.' wins over an earlier ')'.
    {"49-40#HAUS (2) A.D. (2:2401/5)", "2) A"},
    // Neither '.' nor ')' after the "(2": the whole rest counts.
    {"49-40#ORT (2:2401/17", "2:401/0017"},
    {"49-40#ORT (2:2401/", "2:401/0000"},
    {"49-40#ORT (2:24", "2:24"},
    // No "(2" at all: the whole line is searched.
    {"abc/12)", "abc/0012"},
    {"ABCDEFGHIJKLMN", "ABCDEFGHIJ"},
    {"", "0000"},
};

TEST(AddressKey, KeyOfEachLine) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(addressKeyOf(Text(c.line)).view(), c.key);
        EXPECT_EQ(markedAddressKeyOf(Text(c.line)).view(), c.key);
        EXPECT_EQ(plainAddressKeyOf(Text(c.line)).view(), c.key);
    }
}

// Each line of the table, as the merge reads it from a working file: twice
// in a row, the second time with what the first left in the hint, and with
// enough behind it for the one pass over 64 bytes.
TEST(AddressKey, KeyOfEachLineCutOffAWorkingFile) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.line);
        std::string file = std::string(c.line) + "\r\n" + c.line + "\r\n" + std::string(70, 'x');
        TextView bytes{std::string_view(file)};
        TextView line;
        Text key;
        KeyHint hint;
        for (int copy = 0; copy < 2; ++copy) {
            ASSERT_NE(nextKeyedLine(bytes, line, key, hint), KeyedCut::None);
            EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(line.data), line.length), c.line);
            EXPECT_EQ(key.view(), c.key);
        }
        EXPECT_EQ(bytes.length, 70);
    }
}

// Three-digit nets before four-digit ones, each group in numeric order, and
// within a net the host first, then the nodes in key byte order (numbers
// padded to four digits, so a five-digit node sorts by its leading digits).
TEST(AddressKey, KeysFollowTheOrderOfTheRegion) {
    const char* ascending[] = {
        "X (2:24/7)",    "X (2:240/0)H",  "X (2:240/17)", "X (2:249/3)",    "X (2:2400/0)H",
        "X (2:2401/0)H", "X (2:2401/9)",  "X (2:2401/10)", "X (2:2401/12345)", "X (2:2401/9999)",
        "X (2:2499/1)",
    };
    for (std::size_t i = 1; i < std::size(ascending); ++i) {
        SCOPED_TRACE(ascending[i]);
        EXPECT_EQ(compare(addressKeyOf(Text(ascending[i - 1])), addressKeyOf(Text(ascending[i]))), Order::Less);
    }
}

// The key made from net and node is the key of the line they are written
// into, for node and point lines alike; where a net or node holds a byte that
// moves the cut or the '/', no key is made from them.
TEST(AddressKey, KeyOfPartsIsTheKeyOfTheLineOrNone) {
    const char* nets[] = {"2401", "240", "24", "2", "", "24.5", "24/5", "24)5", "2(24"};
    const char* nodes[] = {"17", "0", "", "12345", "123456789012", "7/8", "(2", "x,y", "5.1", "a)b"};
    for (const char* net : nets) {
        for (const char* node : nodes) {
            std::string nodeLine = std::string("49-40#ORT (2:") + net + "/" + node + ")HB";
            std::string pointLine = std::string("49-40#ORT (2:") + net + "/" + node + ".12)P";
            for (const std::string& line : {nodeLine, pointLine}) {
                SCOPED_TRACE(line);
                Text key("unchanged?");
                bool made = addressKeyOfParts(net, node, key);
                std::string_view n(net);
                std::string_view d(node);
                bool odd = n.find_first_of("./)") != n.npos || d.find_first_of(".)") != d.npos;
                EXPECT_EQ(made, !odd);
                if (made) {
                    EXPECT_EQ(key.view(), plainAddressKeyOf(Text(TextView(std::string_view(line)))).view());
                }
            }
        }
    }
    Text key;
    EXPECT_FALSE(addressKeyOfParts("24011", "1", key));
}

// A text of the bytes a key depends on, in the places of a map line's
// address, of any length up to 80 (so past the 64 bytes read at once).
std::string randomKeyedText(std::mt19937& random) {
    static const char Bytes[] = "((22222..))///0123456789:#-ABP ";
    int length = int(random() % 40);
    if (random() % 4 == 0) length = int(random() % 81);
    std::string text;
    for (int i = 0; i < length; ++i) text += Bytes[random() % (sizeof Bytes - 1)];
    if (random() % 2 == 0) {
        // Now and then a real address, so that most keys have a net and node.
        std::string address = " (2:";
        address += std::to_string(random() % 3000);
        address += '/';
        address += std::to_string(random() % 20000);
        if (random() % 2) {
            address += '.';
            address += std::to_string(random() % 30);
            address += ")P";
        } else {
            address += ')';
        }
        text.insert(random() % (text.size() + 1), address);
    }
    return text;
}

// The key read off one pass, and the key made from net and node parts where
// they give one, equal the key made step by step.
TEST(AddressKey, FastKeysEqualThePlainKeyOnAMillionTexts) {
    std::mt19937 random(2401);
    int differences = 0;
    for (int i = 0; i < 1000000 && differences < 10; ++i) {
        std::string text = randomKeyedText(random);
        Text line{TextView(std::string_view(text))};
        Text plain = plainAddressKeyOf(line);
        if (!equals(addressKeyOf(line), plain) || !equals(markedAddressKeyOf(line), plain)) {
            ++differences;
            ADD_FAILURE() << "key of '" << text << "': " << addressKeyOf(line).view() << ", from the marks "
                          << markedAddressKeyOf(line).view() << ", step by step " << plain.view();
        }
    }
    for (int i = 0; i < 1000000 && differences < 10; ++i) {
        std::string net = std::to_string(random() % 3000);
        std::string node = std::to_string(random() % 200000);
        if (random() % 16 == 0) node.clear();
        if (random() % 8 == 0) node.insert(random() % (node.size() + 1), 1, random() % 2 ? '.' : ')');
        std::string line = "49-40#ORT (2:" + net + "/" + node + (random() % 2 ? ")" : ".7)P");
        Text plain = plainAddressKeyOf(Text(TextView(std::string_view(line))));
        Text key;
        bool odd = node.find_first_of(".)") != std::string::npos;
        if (addressKeyOfParts(std::string_view(net), std::string_view(node), key) != !odd ||
            (!odd && !equals(key, plain))) {
            ++differences;
            ADD_FAILURE() << "key of the parts of '" << line << "': " << key.view() << ", step by step " << plain.view();
        }
        // A node read where it stands in its entry line, with the line
        // behind it: the node's bytes are looked at as whole words.
        Text start;
        if (!keyStartOfNet(std::string_view(net), start)) continue;
        std::string entry = "," + node + ",Sys,Ort,Op,49-40-1234,9600,CM";
        TextView inEntry(reinterpret_cast<const unsigned char*>(entry.data()) + 1, static_cast<int>(node.size()));
        Text inPlace;
        bool made = addressKeyOfNode(start, inEntry, inPlace,
                                     reinterpret_cast<const unsigned char*>(entry.data()) + entry.size());
        if (made != !odd || (made && !equals(inPlace, plain))) {
            ++differences;
            ADD_FAILURE() << "key of the node in '" << entry << "' of net " << net << ": " << inPlace.view()
                          << ", step by step " << plain.view();
        }
    }
}

// A working file's bytes as the merge meets them: map lines, most of them
// the points of one node in a row, whose place names differ; now and then a
// '(' or "(2" in the place name, a node line or one cut inside its address,
// a '.' in the place name after the address, an empty line, a line longer
// than 64 or 255 characters, a CR without its LF, an LF alone, and a last
// line without its end.
std::string randomWorkingBytes(std::mt19937& random) {
    static const char* const Nets[] = {"240", "2401", "24", "2426"};
    static const char* const Nodes[] = {"1", "7", "17", "123", "12345", "123456789012", ""};
    std::string bytes;
    std::string address = "(2:240/7";
    int lines = 1 + int(random() % 60);
    for (int i = 0; i < lines; ++i) {
        if (random() % 5 == 0) {
            address = std::string("(2:") + Nets[random() % std::size(Nets)] + "/" + Nodes[random() % std::size(Nodes)];
        }
        std::string line = "49-40#" + std::string(random() % 40, 'O');
        switch (random() % 12) {
            case 0: line += "(A"; break;
            case 1: line += "(2B"; break;
            case 2: line += " A.D"; break;
            default: break;
        }
        line += " " + address;
        switch (random() % 8) {
            case 0: line += ")"; break;
            case 1: line += ")H"; break;
            case 2: break;
            case 3: line += "."; break;
            default:
                line += ".";
                line += std::to_string(random() % 300);
                line += ")P";
                break;
        }
        switch (random() % 40) {
            case 0: line.clear(); break;
            case 1: line += " A.D. (2:24/1.1)"; break;
            case 2: line += std::string(random() % 300, 'X'); break;
            default: break;
        }
        int end = int(random() % 60);
        bytes += line;
        bytes += end == 0 ? "\r" : end == 1 ? "\n" : end == 2 && i + 1 == lines ? "" : "\r\n";
    }
    return bytes;
}

// The merge's way of cutting lines off a buffer and keying them, which knows
// a key again from the hint, gives the lines, keys and stops of the plain
// way on a million lines. Each buffer ends where its bytes do, so a read
// past them shows under the address sanitizer.
TEST(AddressKey, KeyedLinesEqualThePlainWayOnAMillionLines) {
    std::mt19937 random(2402);
    int differences = 0;
    int known = 0;
    for (int lines = 0; lines < 1000000 && differences < 10;) {
        std::string text = randomWorkingBytes(random);
        if (text.empty()) continue;
        auto buffer = std::make_unique<unsigned char[]>(text.size());
        std::memcpy(buffer.get(), text.data(), text.size());
        TextView plainBytes(buffer.get(), static_cast<int>(text.size()));
        TextView fastBytes = plainBytes;
        TextView plainLine;
        TextView fastLine;
        Text plainKey;
        Text fastKey;
        KeyHint hint;
        for (;; ++lines) {
            bool plainCut = plainKeyedLine(plainBytes, plainLine, plainKey);
            KeyedCut fastCut = nextKeyedLine(fastBytes, fastLine, fastKey, hint);
            if (fastCut == KeyedCut::SameKey) ++known;
            bool same = plainCut == (fastCut != KeyedCut::None) && plainBytes.data == fastBytes.data &&
                        plainBytes.length == fastBytes.length && plainLine.data == fastLine.data &&
                        plainLine.length == fastLine.length && equals(plainKey, fastKey);
            if (!same) {
                ++differences;
                ADD_FAILURE() << "line " << (fastLine.data - buffer.get()) << " of '" << text << "': key "
                              << fastKey.view() << ", the plain way " << plainKey.view();
                break;
            }
            if (!plainCut) break;
        }
    }
    // The points of one node in a row are known again, not keyed anew.
    EXPECT_GT(known, 100000);
}

}  // namespace
