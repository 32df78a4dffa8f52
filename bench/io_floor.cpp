// The I/O floor of a run: the reads, writes, flushes and renames that a run of
// nl2veldran makes, with the same block size and byte counts, and no parsing.
// What a run takes beyond this program's time is the work of the converter
// itself; scripts/bench.sh times both side by side.
//
//   io_floor NODELIST READ_BYTES POINTLIST II1_BYTES II2_BYTES INP_BYTES [--in-place]
//
// In the current directory, as a run does:
//   1. takes an exclusive lock on floor.lck (kept until the end);
//   2. reads the blocks of NODELIST that hold its first READ_BYTES bytes (a run
//      stops reading at the REGION line after region 24, within that block)
//      and writes floor.ii1 of II1_BYTES, each output block as soon as its
//      share of the input has been read;
//   3. reads POINTLIST to its end and writes floor.ii2 of II2_BYTES alike;
//   4. reads floor.ii1 and floor.ii2 back to their ends, by turns, and writes
//      floor.tmp of INP_BYTES; forces it to disk, closes it, renames it over
//      floor.inp and forces the directory to disk;
//   5. deletes floor.ii1 and floor.ii2.
// With --in-place it takes no lock and writes floor.inp directly, without
// flushing or renaming, as a run wrote VELDRAN.INP before its output was
// replaced whole.
//
// Every transfer is one system call on an 8192-byte block; only a file's last
// block is shorter. Exit code 0, or 1 with a message on any failure.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int64_t BlockSize = 8192;

unsigned char block[BlockSize];

[[noreturn]] void fail(const char* what, const char* name) {
    std::fprintf(stderr, "io_floor: %s %s: %s\n", what, name, std::strerror(errno));
    std::exit(1);
}

int openOrFail(const char* name, int flags) {
    int fd = ::open(name, flags | O_CLOEXEC, 0666);
    if (fd < 0) fail("cannot open", name);
    return fd;
}

void closeOrFail(int fd, const char* name) {
    if (::close(fd) != 0) fail("cannot close", name);
}

// One read of at most a block; 0 at the end of the file.
std::int64_t readBlock(int fd, const char* name) {
    for (;;) {
        ssize_t got = ::read(fd, block, BlockSize);
        if (got >= 0) return got;
        if (errno != EINTR) fail("cannot read", name);
    }
}

void writeAll(int fd, const char* name, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        ssize_t put = ::write(fd, block + done, static_cast<std::size_t>(count - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) fail("cannot write", name);
        done += put;
    }
}

// An output written block by block, as an input is consumed.
struct Output {
    int fd;
    const char* name;
    std::int64_t size;      // bytes the file must end up with
    std::int64_t written = 0;

    // Writes the whole blocks that are due once `consumed` of `total` input
    // bytes are in: the output keeps pace with its input, as a run's does.
    void keepPace(std::int64_t consumed, std::int64_t total) {
        std::int64_t due = total == 0 ? size : size * consumed / total;
        while (due - written >= BlockSize) {
            writeAll(fd, name, BlockSize);
            written += BlockSize;
        }
    }
    // The rest, a last short block included.
    void finish() {
        while (written < size) {
            std::int64_t count = size - written < BlockSize ? size - written : BlockSize;
            writeAll(fd, name, count);
            written += count;
        }
    }
};

std::int64_t parseSize(const char* text, const char* what) {
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0) {
        std::fprintf(stderr, "io_floor: %s is not a byte count: %s\n", what, text);
        std::exit(2);
    }
    return value;
}

// Reads the first `limit` bytes of `name` (its whole length when limit < 0)
// in blocks and writes `out` alongside. The block holding the limit is read
// whole, as a run's buffer would take it.
void copyPhase(const char* name, std::int64_t limit, Output& out) {
    int fd = openOrFail(name, O_RDONLY);
    std::int64_t total = limit;
    if (total < 0) {
        off_t length = ::lseek(fd, 0, SEEK_END);
        if (length < 0 || ::lseek(fd, 0, SEEK_SET) != 0) fail("cannot measure", name);
        total = length;
    }
    std::int64_t consumed = 0;
    while (limit < 0 || consumed < limit) {
        std::int64_t got = readBlock(fd, name);
        if (got == 0) break;
        consumed += got;
        out.keepPace(consumed < total ? consumed : total, total);
    }
    if (limit >= 0 && consumed < limit) {
        std::fprintf(stderr, "io_floor: %s holds fewer than %lld bytes\n", name, static_cast<long long>(limit));
        std::exit(1);
    }
    closeOrFail(fd, name);
    out.finish();
    closeOrFail(out.fd, out.name);
}

// Reads both working files to their ends, taking a block from the one that is
// further behind, and writes `out` alongside.
void mergePhase(Output& out, std::int64_t firstSize, std::int64_t secondSize) {
    int first = openOrFail("floor.ii1", O_RDONLY);
    int second = openOrFail("floor.ii2", O_RDONLY);
    std::int64_t firstRead = 0;
    std::int64_t secondRead = 0;
    bool firstOpen = true;
    bool secondOpen = true;
    std::int64_t total = firstSize + secondSize;
    while (firstOpen || secondOpen) {
        // firstRead / firstSize <= secondRead / secondSize, without division.
        bool takeFirst = !secondOpen || (firstOpen && firstRead * secondSize <= secondRead * firstSize);
        if (takeFirst) {
            std::int64_t got = readBlock(first, "floor.ii1");
            firstOpen = got > 0;
            firstRead += got;
        } else {
            std::int64_t got = readBlock(second, "floor.ii2");
            secondOpen = got > 0;
            secondRead += got;
        }
        std::int64_t consumed = firstRead + secondRead;
        out.keepPace(consumed < total ? consumed : total, total);
    }
    closeOrFail(first, "floor.ii1");
    closeOrFail(second, "floor.ii2");
    out.finish();
}

}  // namespace

int main(int argc, char** argv) {
    bool inPlace = argc == 8 && std::strcmp(argv[7], "--in-place") == 0;
    if (argc != 7 && !inPlace) {
        std::fprintf(stderr, "usage: io_floor NODELIST READ_BYTES POINTLIST II1_BYTES II2_BYTES INP_BYTES [--in-place]\n");
        return 2;
    }
    const char* nodelist = argv[1];
    std::int64_t readBytes = parseSize(argv[2], "READ_BYTES");
    const char* pointlist = argv[3];
    std::int64_t firstSize = parseSize(argv[4], "II1_BYTES");
    std::int64_t secondSize = parseSize(argv[5], "II2_BYTES");
    std::int64_t outputSize = parseSize(argv[6], "INP_BYTES");

    if (!inPlace) {
        int lock = openOrFail("floor.lck", O_RDWR | O_CREAT);
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) fail("cannot lock", "floor.lck");
    }

    Output first{openOrFail("floor.ii1", O_WRONLY | O_CREAT | O_TRUNC), "floor.ii1", firstSize};
    copyPhase(nodelist, readBytes, first);
    Output second{openOrFail("floor.ii2", O_WRONLY | O_CREAT | O_TRUNC), "floor.ii2", secondSize};
    copyPhase(pointlist, -1, second);

    if (inPlace) {
        Output output{openOrFail("floor.inp", O_WRONLY | O_CREAT | O_TRUNC), "floor.inp", outputSize};
        mergePhase(output, firstSize, secondSize);
        closeOrFail(output.fd, output.name);
    } else {
        if (::unlink("floor.tmp") != 0 && errno != ENOENT) fail("cannot remove", "floor.tmp");
        Output output{openOrFail("floor.tmp", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW), "floor.tmp", outputSize};
        mergePhase(output, firstSize, secondSize);
        if (::fsync(output.fd) != 0) fail("cannot flush", output.name);
        closeOrFail(output.fd, output.name);
        if (::rename("floor.tmp", "floor.inp") != 0) fail("cannot rename", "floor.tmp");
        int directory = openOrFail(".", O_RDONLY | O_DIRECTORY);
        if (::fsync(directory) != 0) fail("cannot flush", ".");
        closeOrFail(directory, ".");
    }

    if (::unlink("floor.ii1") != 0) fail("cannot remove", "floor.ii1");
    if (::unlink("floor.ii2") != 0) fail("cannot remove", "floor.ii2");
    return 0;
}
