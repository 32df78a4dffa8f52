/*
 * Turns the open point list into sorted runs of points, one for each stretch of lines under the
 * same net. Each line is sorted into a kind by its beginning: a boss line sets currentNet and
 * bossNode, and the points after it are built from these two until the next boss line. A change of
 * net flushes the points held so far, and the end of the list flushes the last ones. The address
 * readers come in pairs or by format, and they return texts or views without touching the run
 * state.
 */
#include "pointlist/pointlist_scan.h"

#include <algorithm>
#include <cstring>

#include "files/console.h"
#include "order/sorted_run.h"
#include "pointlist/point_line.h"
#include "state/run_state.h"
#include "text/byte_words.h"

namespace nl2veldran {

namespace {

// `text` without the blanks at its start and end.
TextView trimmed(TextView text) {
    int first = 1;
    int last = text.length;
    while (first <= last && text.data[first - 1] == ' ') ++first;
    while (last >= first && text.data[last - 1] == ' ') --last;
    // For a text of blanks only, `first` stops one past `last`, so the length is 0.
    return sliceView(text, first, last - first + 1);
}

// The text before the first comma, or the whole text when it has none.
TextView firstFieldOf(TextView line) {
    int comma = find(",", line);
    return comma == 0 ? line : sliceView(line, 1, comma - 1);
}

// The keywords a point line may begin with; the empty one is the plain ','.
bool isPointKeyword(TextView field) {
    Text keyword = upcased(field);
    return keyword.length() == 0 || equals(keyword, "PVT") || equals(keyword, "HOLD") || equals(keyword, "DOWN") ||
           equals(keyword, "POINT");
}

// Decimal digits only, and the number they give is 2.
bool isZoneTwo(TextView zone) {
    // An address such as ":240/1" has a zone that is present but empty, which is not zone 2.
    if (zone.length == 0) return false;
    for (int i = 0; i < zone.length; ++i) {
        if (zone.data[i] < '0' || zone.data[i] > '9') return false;
    }
    // Leading zeros are passed over but the last digit is kept: "002" is accepted, "0" and "20"
    // are not. No number is computed, so a long zone cannot overflow.
    int first = 0;
    while (first < zone.length - 1 && zone.data[first] == '0') ++first;
    return first == zone.length - 1 && zone.data[first] == '2';
}

// True when `text` is `capitals` with any of its letters in either case;
// `capitals` holds no a..z.
bool equalsCapitalised(TextView text, TextView capitals) {
    if (text.length != capitals.length) return false;
    for (int i = 0; i < text.length; ++i) {
        if (upcase(text.data[i]) != capitals.data[i]) return false;
    }
    return true;
}

// A boss of the region: its net, when it differs from the current one, closes
// the previous net's stretch of points.
void takeBoss(TextView net, TextView node) {
    assign(bossNode, node);
    // The net is compared uncut, while currentNet holds at most four characters.
    if (!equals(net, currentNet)) {
        assign(currentNet, net);
        writeText(console, currentNet, 0);
        writeChar(console, ' ', 0);
        flushOutput(console);
        // The held points belong to the previous net and must leave before the first point of the
        // new one is inserted, as sorting is within one net.
        flushRun();
    }
    // Needed for the same net too, since the node may have changed and makePointLine relies on
    // parts made for the current pair.
    makeBossParts();
}

}  // namespace

// Must agree with plainClassifyPointListLine for the lines it is given. A line that begins with
// ',' would end as Other here; the inline caller takes those first.
PointListLine classifyByFirstField(TextView line) {
    if (line.length <= 0) return PointListLine{PointListLineKind::Other, TextView()};
    const auto* comma = static_cast<const unsigned char*>(std::memchr(line.data, ',', std::size_t(line.length)));
    TextView first(line.data, comma == nullptr ? line.length : int(comma - line.data));
    if (comma != nullptr) {
        bool keyword = false;
        switch (first.length) {
            case 3:
                keyword = equalsCapitalised(first, "PVT");
                break;
            case 4:
                keyword = equalsCapitalised(first, "HOLD") || equalsCapitalised(first, "DOWN");
                break;
            case 5:
                keyword = equalsCapitalised(first, "POINT");
                break;
            default:
                break;
        }
        // The entry keeps the comma: "Pvt,1,Name" has 10 bytes, less 3 for the keyword, which
        // leaves the 7 of ",1,Name". Blanks are not dropped for keywords, so "Hold ,3" goes on and
        // becomes an HBoss.
        if (keyword) return PointListLine{PointListLineKind::Point, TextView(comma, line.length - first.length)};
    }
    int from = 0;
    int to = first.length;
    while (from < to && first.data[from] == ' ') ++from;
    while (to > from && first.data[to - 1] == ' ') --to;
    if (equalsCapitalised(TextView(first.data + from, to - from), "BOSS")) {
        return PointListLine{PointListLineKind::Boss, TextView()};
    }
    // Only the capital counts here, unlike in the tests above: "host,..." is Other.
    if (line.data[0] == 'H') return PointListLine{PointListLineKind::HBoss, TextView()};
    return PointListLine{PointListLineKind::Other, TextView()};
}

PointListLine plainClassifyPointListLine(TextView line) {
    if (line.length <= 0) return PointListLine{PointListLineKind::Other, TextView()};
    // Most lines are plain points.
    if (line.data[0] == ',') return PointListLine{PointListLineKind::Point, line};
    int comma = find(",", line);
    if (comma > 0 && isPointKeyword(sliceView(line, 1, comma - 1))) {
        return PointListLine{PointListLineKind::Point, sliceView(line, comma, 255)};
    }
    if (equals(upcased(trimmed(firstFieldOf(line))), "BOSS")) return PointListLine{PointListLineKind::Boss, TextView()};
    if (startsWith(line, "H")) return PointListLine{PointListLineKind::HBoss, TextView()};
    return PointListLine{PointListLineKind::Other, TextView()};
}

BossAddress bossAddressOf(TextView line) {
    BossAddress boss{};
    int firstComma = find(",", line);
    if (firstComma == 0) return boss;
    int secondComma = find(",", sliceView(line, firstComma + 1, 255));
    // The window follows the second comma; a line with only one reads from
    // its start, that comma turned into '*'.
    TextView window;
    // Declared outside the branch because `window` may look into it until the end of the function.
    Text marked;
    if (secondComma > 0) {
        // In "Host,24000,240/1,Name" the commas are at 5 and 6 further on, so the window starts at
        // 12 and is "240/1,Name": net "240", node "1".
        window = sliceView(line, firstComma + secondComma + 1, 10);
    } else {
        marked = Text(sliceView(line, 1, 10));
        if (firstComma <= marked.length()) setCharAt(marked, firstComma, '*');
        window = marked;
    }
    int slash = find("/", window);
    if (slash == 0) return boss;
    int comma = find(",", window);
    // A node whose closing comma lies beyond the window stays empty, while the net is still given.
    if (comma > slash) boss.node = slice(window, slash + 1, comma - slash - 1);
    boss.net = slice(window, 1, slash - 1);
    return boss;
}

BossView bossAddressViewOf(TextView line) {
    BossView boss{};
    const unsigned char* end = line.data + line.length;
    const auto* firstComma = static_cast<const unsigned char*>(std::memchr(line.data, ',', std::size_t(line.length)));
    if (firstComma == nullptr) return boss;
    const auto* secondComma =
        static_cast<const unsigned char*>(std::memchr(firstComma + 1, ',', std::size_t(end - firstComma - 1)));
    if (secondComma == nullptr) {
        // The '*' form needs a changed copy of the line, which a view into it cannot show.
        boss.known = false;
        return boss;
    }
    const unsigned char* window = secondComma + 1;
    // When the second comma ends the line the window has no bytes, and the search for '/' finds
    // nothing.
    std::size_t windowLength = std::min<std::size_t>(std::size_t(end - window), 10);
    const auto* slash = static_cast<const unsigned char*>(std::memchr(window, '/', windowLength));
    if (slash == nullptr) return boss;
    const auto* comma = static_cast<const unsigned char*>(std::memchr(window, ',', windowLength));
    if (comma != nullptr && comma > slash) boss.node = TextView(slash + 1, int(comma - slash - 1));
    boss.net = TextView(window, int(slash - window));
    return boss;
}

BossAddress bossFormatAddressOf(TextView line) {
    BossAddress boss{};
    int comma = find(",", line);
    // Without a second field the address is empty and so has no '/', which puts the boss outside
    // the region.
    TextView field = comma == 0 ? TextView() : firstFieldOf(sliceView(line, comma + 1, 255));
    Text address;
    for (int i = 0; i < field.length; ++i) {
        if (field.data[i] != ' ') address.append(field.data[i]);
    }

    int slash = find("/", address);
    if (slash == 0) {
        boss.ofRegion = false;
        return boss;
    }
    TextView net = sliceView(address, 1, slash - 1);
    // Only the part before the '/' is searched, so a ':' further on is no zone mark. An address
    // without a zone counts as the region's.
    int colon = find(":", net);
    if (colon > 0) {
        if (!isZoneTwo(sliceView(net, 1, colon - 1))) {
            boss.ofRegion = false;
            return boss;
        }
        net = sliceView(net, colon + 1, 255);
    }
    TextView node = sliceView(address, slash + 1, 255);
    int end = 0;
    while (end < node.length && node.data[end] != '.' && node.data[end] != '@') ++end;
    node = TextView(node.data, end);

    // Net and node are views into the local `address`; the result's own texts take their
    // characters before it goes. "Boss, 2:240/1.5" gives "240" and "1".
    boss.net = net;
    boss.node = node;
    return boss;
}

void scanPointlist() {
    // startPointPhase empties net and node without making their parts, and points may come before
    // any boss line.
    makeBossParts();
    TextView read;
    // `read`, and the entries and views taken from it, are used up before the next line is read.
    while (readNextLineView(listFile, read, currentLine)) {
        PointListLine line = classifyPointListLine(read);
        switch (line.kind) {
            case PointListLineKind::Point:
                if (!bossOutsideRegion) makePointLine(line.entry);
                break;
            case PointListLineKind::Boss: {
                BossAddress boss = bossFormatAddressOf(read);
                bossOutsideRegion = !boss.ofRegion;
                // A boss outside the region leaves currentNet as it was, so a return to the same
                // net continues its run without a flush.
                if (boss.ofRegion) takeBoss(boss.net, boss.node);
                break;
            }
            case PointListLineKind::HBoss: {
                bossOutsideRegion = false;
                BossView boss = bossAddressViewOf(read);
                if (boss.known) {
                    takeBoss(boss.net, boss.node);
                } else {
                    BossAddress address = bossAddressOf(read);
                    takeBoss(address.net, address.node);
                }
                break;
            }
            case PointListLineKind::Other:
                break;
        }
    }
    // No boss line follows the last net to close it; its points would otherwise stay in the run.
    flushRun();
    endLine(console);
}

}  // namespace nl2veldran
