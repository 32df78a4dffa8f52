// Micro-benchmarks of the per-line work of a run: reading a line, building a
// node or point map line, computing its key and placing it in the sorted run.
// The sorted run writes to /dev/null through runFile's 8192-byte buffer, as a
// run writes VELDRAN.II1.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "files/line_file.h"
#include "order/address_key.h"
#include "mapline/dial_prefix.h"
#include "order/sorted_run.h"
#include "nodelist/node_line.h"
#include "pointlist/point_line.h"
#include "state/run_state.h"
#include "text/fields.h"

using namespace nl2veldran;

namespace {

// Node entries in the spellings the lists carry: plain, keyword, the phone
// forms with and without the country code, an unpublished number. %d stands
// for the node number.
const char* const NodeForms[] = {
    ",%d,Sample_Box,Musterstadt,Some_Sysop,49-40-5551234,9600,CM,XA,V32B,V42B,U,IBN",
    "HUB,%d,Hub_Box,Beispielheim,B_Sysop,49-2345-555123,2400,XA,V34,V42B",
    ",%d,Quellhof_Box,Bad Brunnwald,Lutz_Rehm,4940-5550221,9600,CM,XA,V32B,V42B,ZYX,IBN,ITN",
    "PVT,%d,Sample_Box,probedorf a.d. test,Some_Sysop,-Unpublished-,9600,CM",
    ",%d,Auenland_BBS,Tiefenau,Kai_Dreyer,521-5552301,9600,XA,V42B,U,ENC",
    ",%d,Deich_Online,Suederbrook-Nord,Tamme_Hinrichs,49-04101-5552405,14400,CM,XA,V32B,V42B,VFC,V34,X75,U",
};

// The entries of a net of `count` nodes in list order, numbered from 1.
std::vector<std::string> nodeEntries(int count) {
    std::vector<std::string> lines;
    for (int node = 1; node <= count; ++node) {
        char line[256];
        std::snprintf(line, sizeof line, NodeForms[node % std::size(NodeForms)], node);
        lines.emplace_back(line);
    }
    return lines;
}

const char* const PointLines[] = {
    ",1,Ankerkette,Hafenstedt,Jonte Brinkmann,49-40-5553101,9600,XA",
    ",2,Pollerplatz,Hafenstedt,Merle Ahrens,49-040-5553102,2400,XA",
    ",3,Slipanlage,Suederbrook,Keno Dirks,4940-5553103,9600,XA",
    ",12,Netzboden,krummhoerde,Anke Wolters,4101-5553121,9600,XA",
    ",5,Siel,Suederbrook,Gesche Boysen,-Unpublished-,300,XA",
    ",7,Reusenhaus,Bad Ort,Dirk Hansing,04101-5553122,2400,XA",
};

template <typename Lines>
std::vector<Text> texts(const Lines& lines) {
    std::vector<Text> result;
    for (const auto& line : lines) result.emplace_back(TextView(line));
    return result;
}

// The map lines of a net of `nodes` entries in list order.
std::vector<Text> mapLines(int nodes) {
    std::vector<Text> lines;
    for (int node = 1; node <= nodes; ++node) {
        std::string line = "49-6151#MUSTERSTADT (2:2401/" + std::to_string(node) + ")";
        lines.emplace_back(TextView(line));
    }
    return lines;
}

// runFile on /dev/null with its slot buffer; the sorted run writes there.
void openDiscardingRunFile() {
    takeStatus();
    openSlot(runFile, "/dev/null", SlotMode::Write);
    if (takeStatus() != 0) {
        std::fprintf(stderr, "micro_bench: cannot write /dev/null\n");
        std::exit(1);
    }
}

void closeRunFile() {
    flushRun();
    close(runFile);
    takeStatus();
}

// A directory of its own holding a nodelist-like file of `lines` lines; list
// files open only names in the current directory.
struct ListFixture {
    std::string directory;
    std::string previous;

    explicit ListFixture(int lines) {
        char pattern[] = "/tmp/nl2veldran-bench-XXXXXX";
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr || mkdtemp(pattern) == nullptr || chdir(pattern) != 0) {
            std::perror("micro_bench: temporary directory");
            std::exit(1);
        }
        previous = cwd;
        std::free(cwd);
        directory = pattern;
        std::FILE* file = std::fopen("LIST.TXT", "wb");
        if (file == nullptr) std::exit(1);
        for (const std::string& line : nodeEntries(lines)) {
            std::fputs(line.c_str(), file);
            std::fputs("\r\n", file);
        }
        std::fclose(file);
    }
    ~ListFixture() {
        std::remove("LIST.TXT");
        if (chdir(previous.c_str()) != 0) return;
        rmdir(directory.c_str());
    }
    ListFixture(const ListFixture&) = delete;
    ListFixture& operator=(const ListFixture&) = delete;
};

void openList() {
    openSlot(listFile, "LIST.TXT", SlotMode::Read);
}

void BM_readLine(benchmark::State& state) {
    ListFixture fixture(20000);
    takeStatus();
    openList();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        if (atEnd(listFile)) openList();
        readLine(listFile, currentLine);
        bytes += currentLine.length() + 2;
        benchmark::DoNotOptimize(currentLine);
    }
    close(listFile);
    if (takeStatus() != 0) state.SkipWithError("reading the list failed");
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_readLine);

void BM_fieldOf(benchmark::State& state) {
    std::vector<Text> lines = texts(nodeEntries(6));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fieldOf(lines[i], 6));
        i = (i + 1) % lines.size();
    }
}
BENCHMARK(BM_fieldOf);

void BM_nodeDialPrefix(benchmark::State& state) {
    std::vector<Text> phones;
    for (const Text& line : texts(nodeEntries(6))) phones.push_back(fieldOf(line, 6));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nodeDialPrefix(phones[i]));
        i = (i + 1) % phones.size();
    }
}
BENCHMARK(BM_nodeDialPrefix);

void BM_pointDialPrefix(benchmark::State& state) {
    std::vector<Text> phones;
    for (const char* line : PointLines) phones.push_back(fieldOf(TextView(line), 6));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pointDialPrefix(phones[i]));
        i = (i + 1) % phones.size();
    }
}
BENCHMARK(BM_pointDialPrefix);

// makeNodeLine with the insertion it ends in, over a net of 400 nodes in list
// order that is flushed at its end, as the scan flushes at each host. Compare
// with BM_insertEntry/400/0.
void BM_makeNodeLine(benchmark::State& state) {
    std::vector<Text> lines = texts(nodeEntries(400));
    openDiscardingRunFile();
    assign(currentNet, "2401");
    std::size_t i = 0;
    for (auto _ : state) {
        makeNodeLine(lines[i]);
        if (++i == lines.size()) {
            flushRun();
            i = 0;
        }
    }
    closeRunFile();
}
BENCHMARK(BM_makeNodeLine);

void BM_makePointLine(benchmark::State& state) {
    std::vector<Text> lines = texts(PointLines);
    openDiscardingRunFile();
    assign(currentNet, "2426");
    assign(bossNode, "100");
    makeBossParts();
    std::size_t i = 0;
    int inNet = 0;
    for (auto _ : state) {
        makePointLine(lines[i]);
        i = (i + 1) % lines.size();
        if (++inNet == 400) {
            flushRun();
            inNet = 0;
        }
    }
    closeRunFile();
}
BENCHMARK(BM_makePointLine);

void BM_addressKeyOf(benchmark::State& state) {
    std::vector<Text> lines;
    for (const char* line : {"49-40#MUSTERSTADT (2:2401/17)", "49-211#MUSTERSTADT (2:2401/0)H",
                             "49-6151#TOWN A (2:2426/100.1)P", "-Unpublished#PROBEDORF A.D. TEST (2:244/23)",
                             "49-00Fehler => LOC (2:2426/100.12)P"}) {
        lines.emplace_back(TextView(line));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(addressKeyOf(lines[i]));
        i = (i + 1) % lines.size();
    }
}
BENCHMARK(BM_addressKeyOf);

// Insertion into a run that is flushed every `range(0)` lines, the lines of a
// net given in list order (each is kept as ready bytes at the end) or with
// every second pair swapped (the first swap turns the run into entries, and
// each second line then finds its place by halving).
void BM_insertEntry(benchmark::State& state) {
    int netSize = static_cast<int>(state.range(0));
    bool swapped = state.range(1) != 0;
    std::vector<Text> lines = mapLines(netSize);
    if (swapped) {
        for (std::size_t i = 0; i + 1 < lines.size(); i += 4) std::swap(lines[i], lines[i + 1]);
    }
    openDiscardingRunFile();
    std::size_t i = 0;
    for (auto _ : state) {
        insertEntry(lines[i]);
        if (++i == lines.size()) {
            flushRun();
            i = 0;
        }
    }
    closeRunFile();
}
BENCHMARK(BM_insertEntry)->Args({400, 0})->Args({400, 1});

// A net larger than the run: with 500 lines held, every insertion writes one.
void BM_insertEntryFullRun(benchmark::State& state) {
    std::vector<Text> lines = mapLines(9000);
    openDiscardingRunFile();
    std::size_t i = lines.size();
    for (auto _ : state) {
        if (i == lines.size()) {
            state.PauseTiming();
            flushRun();
            for (i = 0; i < std::size_t(RunLimit); ++i) insertEntry(lines[i]);
            state.ResumeTiming();
        }
        insertEntry(lines[i++]);
    }
    closeRunFile();
}
BENCHMARK(BM_insertEntryFullRun);

}  // namespace

BENCHMARK_MAIN();
