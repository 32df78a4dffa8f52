// Writes made-up nodelists and region-24 point lists for the benchmarks. Every
// system, place, person and phone number is invented; the same seed gives the
// same bytes on every machine, so timings and output checksums can be compared.
//
//   genlists OUTDIR [world|stress|bignet|worst ...]
//
// For each scenario it writes OUTDIR/SCENARIO/NODELIST.123 and points24.123,
// and OUTDIR/SCENARIO.read: the part of the nodelist that a run reads, from
// its start to the REGION line that ends region 24.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// splitmix64: small, fast and identical everywhere, unlike the distributions
// of <random>.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. bound-1
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
};

const char* const Syllables[] = {"ber", "gen", "dorf", "stadt", "au", "heim", "moor", "wald", "bach", "burg",
                                 "feld", "hof", "kamp", "lin", "ro", "sen", "ta", "ve", "wik", "zell",
                                 "al", "bro", "de", "ek", "fi", "ho", "ke", "mar", "nor", "ost"};
const char* const Given[] = {"Anke", "Arne", "Bente", "Dirk", "Edda", "Fiete", "Gesa", "Hauke", "Imke", "Jonte",
                             "Kai", "Lutz", "Merle", "Nele", "Ole", "Piet", "Rike", "Soenke", "Tamme", "Wiebke"};
const char* const SystemWords[] = {"BBS", "Box", "Mailbox", "Point", "Net", "Line", "Online", "Archiv", "Hub", "Link"};
const char* const Speeds[] = {"2400", "9600", "14400", "9600", "300"};
const char* const Flags[] = {",CM,XA,V32B,V42B,U,IBN", ",XA,V34,V42B", ",CM,XA,V32B,V42B,ZYX,IBN,ITN", ",XA,V42B,U,ENC",
                             ",CM,XA,V32B,V42B,VFC,V34,X75,U,IBN:binkp.example", ",MO,XA"};

// The parts in order. The braces fix the order in which the parts, and so the
// random numbers they draw, are evaluated; a chain of + would leave it open.
std::string joined(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) text += part;
    return text;
}

std::string capitalised(std::string word) {
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
    return word;
}

std::string madeUpWord(Random& random) {
    std::string word;
    int parts = random.between(2, 3);
    for (int i = 0; i < parts; ++i) word += Syllables[random.below(30)];
    return word;
}

// Places as nodelists write them: mostly capitalised, some in lower case, some
// with a blank or a dash, a few with an umlaut (which stays as it is).
std::string madeUpPlace(Random& random) {
    int form = random.below(20);
    std::string word = madeUpWord(random);
    if (form == 0) return word;
    if (form == 1) return joined({"Bad ", capitalised(word)});
    if (form == 2) return joined({capitalised(word), "-", capitalised(madeUpWord(random))});
    if (form == 3) return joined({capitalised(word), "\xE4u"});
    return capitalised(word);
}

std::string madeUpPerson(Random& random, const char* separator = "_") {
    return joined({Given[random.below(20)], separator, capitalised(madeUpWord(random))});
}

std::string madeUpSystem(Random& random) { return joined({capitalised(madeUpWord(random)), "_", SystemWords[random.below(10)]}); }

std::string digits(Random& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random.below(10));
    return text;
}

// Mostly 49-area-number, with the other spellings that real lists carry.
std::string madeUpPhone(Random& random, const std::string& area) {
    int form = random.below(100);
    std::string local = joined({"555", digits(random, random.between(3, 5))});
    if (form < 80) return joined({"49-", area, "-", local});
    if (form < 85) return joined({"49-0", area, "-", local});
    if (form < 89) return joined({"49", area, "-", local});
    if (form < 92) return joined({area, "-", local});
    if (form < 96) return "-Unpublished-";
    if (form < 98) return joined({"49-", area, local});
    return joined({"41-", digits(random, 2), "-", local});
}

std::string madeUpArea(Random& random) { return joined({std::to_string(random.between(2, 9)), digits(random, random.between(1, 3))}); }

class ListWriter {
public:
    explicit ListWriter(const std::string& path) : file(std::fopen(path.c_str(), "wb")), name(path) {
        if (file == nullptr) {
            std::perror(path.c_str());
            std::exit(1);
        }
        std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    }
    ~ListWriter() {
        if (std::fclose(file) != 0) {
            std::perror(name.c_str());
            std::exit(1);
        }
    }
    ListWriter(const ListWriter&) = delete;
    ListWriter& operator=(const ListWriter&) = delete;

    void line(const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fwrite("\r\n", 1, 2, file);
        ++lines;
        bytes += text.size() + 2;
        if (copy != nullptr) copy->line(text);
    }
    // Every further line also goes to `other`; nullptr stops that.
    void copyTo(ListWriter* other) { copy = other; }

    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;

private:
    std::FILE* file;
    std::string name;
    ListWriter* copy = nullptr;
};

// The lines that open region 24 and, by opening region 25, end the part a run reads.
const char* const RegionOpening =
    "Region,24,Region_Vierundzwanzig,Kleinmoorstedt,Wiebke_Ostrander,49-40-5550024,9600,CM,XA,V32B";
const char* const RegionClosing = "Region,25,Region_Fuenfundzwanzig,Nordhafen,Ole_Brinkmann,49-421-5550025,9600,CM,XA";

void printNodelistSizes(const char* scenario, const ListWriter& list, const ListWriter& read) {
    std::printf("%s: NODELIST.123 %llu lines, %llu bytes (%llu lines, %llu bytes read); ", scenario,
                static_cast<unsigned long long>(list.lines), static_cast<unsigned long long>(list.bytes),
                static_cast<unsigned long long>(read.lines), static_cast<unsigned long long>(read.bytes));
}

void printPointlistSizes(const ListWriter& points) {
    std::printf("points24.123 %llu lines, %llu bytes\n", static_cast<unsigned long long>(points.lines),
                static_cast<unsigned long long>(points.bytes));
}

std::string nodeLine(Random& random, const std::string& keyword, int number, const std::string& area) {
    return joined({keyword, ",", std::to_string(number), ",", madeUpSystem(random), ",", madeUpPlace(random), ",",
                   madeUpPerson(random), ",", madeUpPhone(random, area), ",", Speeds[random.below(5)], Flags[random.below(6)]});
}

// One net: its host line, then `entries - 1` nodes, with a hub every few dozen
// nodes and the odd Pvt, Hold or Down entry. Node numbers are returned in list
// order. With `shuffled` percent of the nodes moved out of their place.
std::vector<int> writeNet(ListWriter& list, Random& random, int net, int entries, int shuffled = 0) {
    std::string area = madeUpArea(random);
    list.line(joined({"Host,", std::to_string(net), ",", capitalised(madeUpWord(random)), "_Net,", madeUpPlace(random), ",",
                      madeUpPerson(random), ",", madeUpPhone(random, area), ",9600,CM,XA,V32B"}));
    std::vector<int> nodes;
    int number = 0;
    for (int i = 1; i < entries; ++i) {
        number += random.chance(85) ? 1 : random.between(2, 5);
        nodes.push_back(number);
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (random.chance(shuffled)) std::swap(nodes[i], nodes[static_cast<std::size_t>(random.below(static_cast<int>(nodes.size())))]);
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        std::string keyword;
        if (i % 40 == 0) {
            keyword = "Hub";
        } else {
            int odd = random.below(100);
            keyword = odd == 0 ? "Pvt" : odd == 1 ? "Hold" : odd == 2 ? "Down" : "";
        }
        if (random.chance(1)) list.line(joined({";S ", madeUpSystem(random), " moved"}));
        list.line(nodeLine(random, keyword, nodes[i], area));
    }
    nodes.insert(nodes.begin(), 0);
    return nodes;
}

// A region outside 24: its REGION line and `nets` nets of about `size` entries.
void writeOtherRegion(ListWriter& list, Random& random, int region, int nets, int size) {
    list.line(joined({"Region,", std::to_string(region), ",", capitalised(madeUpWord(random)), "_Region,", madeUpPlace(random),
                      ",", madeUpPerson(random), ",49-", madeUpArea(random), "-5550000,9600,CM,XA"}));
    for (int i = 0; i < nets; ++i) writeNet(list, random, region * 10 + i, random.between(size / 2, size * 3 / 2));
}

void writeZone(ListWriter& list, Random& random, int zone) {
    list.line(joined({"Zone,", std::to_string(zone), ",", capitalised(madeUpWord(random)), "_Zone,", madeUpPlace(random), ",",
                      madeUpPerson(random), ",49-211-5550002,9600,CM,XA,V32B"}));
    list.line(nodeLine(random, "", 1, "211"));
}

void writeHeader(ListWriter& list, const char* what) {
    list.line(joined({";A Made-up ", what, " for the nl2veldran benchmarks -- Day number 123"}));
    list.line(";S  Every system, place, person and phone number in it is invented.");
    list.line(";");
}

// The nets of one region-24 stretch with their nodes, for the point list.
struct RegionNet {
    int net;
    std::vector<int> nodes;
};

// Boss lines and their points, net by net, until `points` points are written;
// nets with more bosses than needed stop early, and when every net is used up
// the nets are gone through again. Each net's stretch holds at most
// `stretchLimit` points; `shuffled` percent of the bosses move out of order.
void writePointlist(ListWriter& list, Random& random, const std::vector<RegionNet>& nets, std::uint64_t points,
                    int stretchLimit, int maxPerBoss, int shuffled = 0) {
    writeHeader(list, "point list of region 24");
    if (nets.empty()) return;
    std::uint64_t written = 0;
    while (written < points) {
        for (const RegionNet& net : nets) {
            if (written >= points) break;
            std::vector<int> bosses;
            for (int node : net.nodes) {
                if (node != 0 && random.chance(60)) bosses.push_back(node);
            }
            for (std::size_t i = 0; i < bosses.size(); ++i) {
                if (random.chance(shuffled)) std::swap(bosses[i], bosses[static_cast<std::size_t>(random.below(static_cast<int>(bosses.size())))]);
            }
            int inStretch = 0;
            for (int boss : bosses) {
                int count = random.between(1, maxPerBoss);
                if (inStretch + count > stretchLimit || written >= points) break;
                if (written + static_cast<std::uint64_t>(count) > points) count = static_cast<int>(points - written);
                std::string area = madeUpArea(random);
                list.line(joined({"Host,24000,", std::to_string(net.net), "/", std::to_string(boss), ",", madeUpSystem(random),
                                  ",", madeUpPlace(random), ",", madeUpPerson(random), ",", madeUpPhone(random, area),
                                  ",9600,CM,XA"}));
                for (int p = 1; p <= count; ++p) {
                    list.line(joined({",", std::to_string(p), ",", capitalised(madeUpWord(random)), ",", madeUpPlace(random),
                                      ",", madeUpPerson(random, " "), ",", madeUpPhone(random, area), ",",
                                      Speeds[random.below(5)], ",XA"}));
                }
                written += static_cast<std::uint64_t>(count);
                inStretch += count;
            }
            if (random.chance(2)) list.line(";");
        }
    }
}

// Nets of region 24 in list order: the three-digit nets, then the four-digit
// ones. A list with more nets than that goes round them again.
int regionNetNumber(int index) {
    int slot = index % 110;
    return slot < 10 ? 240 + slot : 2400 + slot - 10;
}

struct Scenario {
    const char* name;
    void (*write)(const std::string& directory, const std::string& readPart);
};

// About 35,000 node lines, 3 MB; region 24 in the middle of zone 2, with
// zones and regions before and after it; a point list of about 1 MB.
void writeWorld(const std::string& directory, const std::string& readPart) {
    Random random{24};
    std::vector<RegionNet> nets;
    {
        ListWriter list(directory + "/NODELIST.123");
        ListWriter read(readPart);
        list.copyTo(&read);
        writeHeader(list, "nodelist");
        writeZone(list, random, 1);
        for (int region = 10; region <= 17; ++region) writeOtherRegion(list, random, region, 8, 110);
        writeZone(list, random, 2);
        for (int region = 20; region <= 23; ++region) writeOtherRegion(list, random, region, 10, 110);
        list.line(RegionOpening);
        list.line(",1,Region24_Gate,Kleinmoorstedt,Wiebke_Ostrander,49-40-5550025,9600,CM,XA");
        for (int i = 0; i < 60; ++i) {
            int net = regionNetNumber(i < 10 ? i : 10 + (i - 10) * 2);
            nets.push_back(RegionNet{net, writeNet(list, random, net, random.between(20, 80))});
        }
        // The run stops reading at this line.
        list.line(RegionClosing);
        list.copyTo(nullptr);
        for (int net = 0; net < 8; ++net) writeNet(list, random, 2500 + net, random.between(35, 100));
        for (int region = 26; region <= 29; ++region) writeOtherRegion(list, random, region, 10, 110);
        for (int zone = 3; zone <= 6; ++zone) {
            writeZone(list, random, zone);
            for (int region = 0; region < 6; ++region) writeOtherRegion(list, random, zone * 10 + region, 6, 110);
        }
        printNodelistSizes("world", list, read);
    }
    ListWriter points(directory + "/points24.123");
    writePointlist(points, random, nets, 14000, 400, 12);
    printPointlistSizes(points);
}

// Region 24 with 1,000,000 node lines in nets of up to 400 entries (the net
// numbers repeat: the region has only 110 of them), 1,000,000 points.
void writeStress(const std::string& directory, const std::string& readPart) {
    Random random{2424};
    std::vector<RegionNet> nets;
    {
        ListWriter list(directory + "/NODELIST.123");
        ListWriter read(readPart);
        list.copyTo(&read);
        writeHeader(list, "nodelist");
        writeZone(list, random, 1);
        writeOtherRegion(list, random, 10, 5, 60);
        writeZone(list, random, 2);
        for (int region = 20; region <= 23; ++region) writeOtherRegion(list, random, region, 3, 60);
        list.line(RegionOpening);
        std::uint64_t region = 0;
        for (int i = 0; region < 1000000; ++i) {
            int entries = random.between(300, 400);
            if (region + static_cast<std::uint64_t>(entries) > 1000000) entries = static_cast<int>(1000000 - region);
            int net = regionNetNumber(i);
            std::vector<int> nodes = writeNet(list, random, net, entries);
            region += nodes.size();
            if (nets.size() < 110) nets.push_back(RegionNet{net, nodes});
        }
        list.line(RegionClosing);
        list.copyTo(nullptr);
        writeOtherRegion(list, random, 25, 5, 60);
        writeZone(list, random, 3);
        writeOtherRegion(list, random, 30, 5, 60);
        printNodelistSizes("stress", list, read);
    }
    ListWriter points(directory + "/points24.123");
    writePointlist(points, random, nets, 1000000, 400, 8);
    printPointlistSizes(points);
}

// One net of 2,000 entries, a tenth of them out of order, between two small
// nets; the point list gives that net 1,500 points with bosses out of order.
void writeBignet(const std::string& directory, const std::string& readPart) {
    Random random{500};
    std::vector<RegionNet> nets;
    {
        ListWriter list(directory + "/NODELIST.123");
        ListWriter read(readPart);
        list.copyTo(&read);
        writeHeader(list, "nodelist");
        writeZone(list, random, 2);
        writeOtherRegion(list, random, 23, 3, 40);
        list.line(RegionOpening);
        nets.push_back(RegionNet{240, writeNet(list, random, 240, 30)});
        nets.push_back(RegionNet{2401, writeNet(list, random, 2401, 2000, 10)});
        nets.push_back(RegionNet{2402, writeNet(list, random, 2402, 30)});
        list.line(RegionClosing);
        list.copyTo(nullptr);
        writeNet(list, random, 2501, 40);
        printNodelistSizes("bignet", list, read);
    }
    ListWriter points(directory + "/points24.123");
    std::vector<RegionNet> bigOnly{nets[1]};
    writePointlist(points, random, bigOnly, 1500, 1500, 3, 10);
    printPointlistSizes(points);
}

// The sorted run's worst case: one net of 30,000 entries whose first node
// after the host has the largest key and the rest come in ascending order, so
// that every later node goes in just before it, behind all others held. Five
// digits each, so that numeric and key order agree.
void writeWorst(const std::string& directory, const std::string& readPart) {
    Random random{30000};
    std::vector<RegionNet> nets;
    {
        ListWriter list(directory + "/NODELIST.123");
        ListWriter read(readPart);
        list.copyTo(&read);
        writeHeader(list, "nodelist");
        writeZone(list, random, 2);
        list.line(RegionOpening);
        std::string area = madeUpArea(random);
        list.line(joined({"Host,2401,Weit_Net,", madeUpPlace(random), ",", madeUpPerson(random), ",",
                          madeUpPhone(random, area), ",9600,CM,XA,V32B"}));
        std::vector<int> nodes{0, 99999};
        for (int node = 10000; node < 10000 + 29998; ++node) nodes.push_back(node);
        for (std::size_t i = 1; i < nodes.size(); ++i) list.line(nodeLine(random, "", nodes[i], area));
        nets.push_back(RegionNet{2401, nodes});
        list.line(RegionClosing);
        list.copyTo(nullptr);
        printNodelistSizes("worst", list, read);
    }
    ListWriter points(directory + "/points24.123");
    writePointlist(points, random, nets, 3000, 3000, 3);
    printPointlistSizes(points);
}

const Scenario Scenarios[] = {
    {"world", writeWorld}, {"stress", writeStress}, {"bignet", writeBignet}, {"worst", writeWorst}};

void makeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: genlists OUTDIR [world|stress|bignet|worst ...]\n");
        return 2;
    }
    std::string out = argv[1];
    makeDirectory(out);
    std::vector<std::string> wanted(argv + 2, argv + argc);
    if (wanted.empty()) {
        for (const Scenario& scenario : Scenarios) wanted.push_back(scenario.name);
    }
    for (const std::string& name : wanted) {
        const Scenario* chosen = nullptr;
        for (const Scenario& scenario : Scenarios) {
            if (name == scenario.name) chosen = &scenario;
        }
        if (chosen == nullptr) {
            std::fprintf(stderr, "genlists: no scenario named %s\n", name.c_str());
            return 2;
        }
        makeDirectory(out + "/" + name);
        chosen->write(out + "/" + name, out + "/" + name + ".read");
    }
    return 0;
}
