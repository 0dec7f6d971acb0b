// Fuzz target: the free-form reader on arbitrary bytes with an arbitrary list of destinations.
//
// Input: byte 0 gives the number of destinations (1 to 16) and byte 1 the number of reads (1 to
// 8); then one byte per destination: its low two bits the kind (0 integer, 1 real, 2 and 3 text),
// the other six the length of a text (63 stands for 600, beyond the 519-byte value limit). The
// rest is the input text.
//
// The same reads run over the bytes in memory, over a file opened by name and over standard
// input that is a pipe (a file when the text is too long for the pipe), and must leave the same
// destinations and end with the same report. A real destination never receives an infinity or a
// NaN. A run-time error report is a normal outcome.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "reader_slots.h"
#include "real_io.h"
#include "records/reader.h"

namespace {

using lido::RunTimeError;
using lido::records::Destination;
using lido::records::InputFile;
using lido::records::InputSource;
using lido::records::SourceKind;

constexpr std::size_t kPipeCapacity = 65536;

using lido::testing::Slot;

// The destinations of one input, reset before each source is read.
struct Layout {
    std::vector<Slot::Kind> kinds;
    std::vector<std::size_t> textLengths;
    int reads = 1;
};

// What reading one source gave: the destinations after every completed read, then the number
// and message of the report that ended the reading (0 when every read completed).
struct Outcome {
    std::vector<std::string> states;
    int errorNumber = 0;
    std::string errorMessage;
    std::size_t lastLine = 0;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "reader fuzz: %s\n", what);
    std::abort();
}

std::string stateOf(const std::vector<Slot>& slots) {
    for (const Slot& slot : slots) {
        if (slot.kind == Slot::Kind::Real && !slot.unset() && !std::isfinite(slot.real)) {
            fail("a real destination received an infinity or a NaN");
        }
    }
    return lido::testing::shown(slots, lido::testing::RealForm::Hex);
}

Outcome readAll(InputSource& source, const Layout& layout) {
    std::vector<Slot> slots;
    for (std::size_t k = 0; k < layout.kinds.size(); ++k) {
        slots.push_back(layout.kinds[k] == Slot::Kind::Text ? Slot::ofText(layout.textLengths[k])
                                                            : Slot::of(layout.kinds[k]));
    }
    const std::vector<Destination> destinations = lido::testing::destinationsOf(slots);
    Outcome outcome;
    try {
        for (int r = 0; r < layout.reads; ++r) {
            lido::records::read(source, destinations);
            outcome.states.push_back(stateOf(slots));
        }
    } catch (const RunTimeError& error) {
        outcome.errorNumber = error.number();
        outcome.errorMessage = error.message();
        outcome.states.push_back(stateOf(slots));
        const std::string report = error.report();
        if (report.rfind("\r\nrun-time error F", 0) != 0) {
            fail("a read error that is not an F report");
        }
    }
    outcome.lastLine = source.lineNumber();
    return outcome;
}

// A folder of the process's own for the input file, removed at exit.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        path = std::string(base != nullptr ? base : "/tmp") + "/lido-fuzz-XXXXXX";
        if (mkdtemp(path.data()) == nullptr) {
            fail("mkdtemp");
        }
    }
    ~ScratchFolder() {
        std::remove((path + "/input.txt").c_str());
        rmdir(path.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

const std::string& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path;
}

void writeFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || lido::io::writeAll(fd, bytes.data(), bytes.size()) != 0 || close(fd) != 0) {
        fail("cannot write the input file");
    }
}

// Standard input holding the bytes: a pipe when they fit into one, else the file.
void prepareStandardInput(std::string_view bytes, const std::string& filePath) {
    int fd = -1;
    if (bytes.size() <= kPipeCapacity) {
        int ends[2];
        if (pipe(ends) != 0) {
            fail("pipe");
        }
        fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(kPipeCapacity));
        if (lido::io::writeAll(ends[1], bytes.data(), bytes.size()) != 0) {
            fail("cannot fill the pipe");
        }
        close(ends[1]);
        fd = ends[0];
    } else {
        fd = open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) {
        fail("cannot prepare standard input");
    }
    close(fd);
}

bool sameOutcome(const Outcome& a, const Outcome& b) {
    return a.states == b.states && a.errorNumber == b.errorNumber &&
           a.errorMessage == b.errorMessage && a.lastLine == b.lastLine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    Layout layout;
    const std::size_t count = data[0] % 16 + 1;
    layout.reads = data[1] % 8 + 1;
    if (size < 2 + count) {
        return 0;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t d = data[2 + k];
        layout.kinds.push_back((d & 3) == 0   ? Slot::Kind::Integer
                               : (d & 3) == 1 ? Slot::Kind::Real
                                              : Slot::Kind::Text);
        const std::size_t length = d >> 2;
        layout.textLengths.push_back(length == 63 ? 600 : length);
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 2 + count, size - 2 - count);

    InputSource memory(text, "memory");
    const Outcome fromMemory = readAll(memory, layout);

    const std::string path = scratchFolder() + "/input.txt";
    writeFile(path, text);
    Outcome fromFile;
    {
        lido::testing::RealIo real;
        InputFile file(real.io, 15, path);
        fromFile = readAll(file.source(), layout);
    }
    if (!sameOutcome(fromMemory, fromFile)) {
        fail("a file read differently from the same bytes in memory");
    }

    prepareStandardInput(text, path);
    lido::io::RealStreams streams(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
    InputSource standardInput(streams, SourceKind::File, "CON");
    const Outcome fromStandardInput = readAll(standardInput, layout);
    if (!sameOutcome(fromMemory, fromStandardInput)) {
        fail("standard input read differently from the same bytes in memory");
    }
    return 0;
}
