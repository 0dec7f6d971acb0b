// A small dialogue over the keyboard reader, run by the tests through a file, a pipe or a
// pseudo-terminal on standard input.
//
//   reader_probe STEP... [-- NAME...]
//
// Each STEP writes the console line "Q<step number>" and then performs one of:
//   DESTS                  one read from the keyboard into fresh destinations
//   n<channel>             resolve an empty name text (command-line names, then the prompt)
//   f<channel>:<name>:DESTS  open the input file and make one read from it
// DESTS lists the destinations of the read, separated by commas: "i" integer, "r" real, "t<n>"
// text of n bytes. The NAMEs after "--" are the command-line names.
//
// After each step the probe writes "{...}" straight to standard output, past the console's line
// state, so a test sees where each pending line end went relative to the read. Integers are
// written in decimal, reals as their bit pattern in hex, texts in brackets; a destination left
// unchanged by a null value shows as "_". A run-time error ends the probe the way it ends the
// program: the report on standard error, the pending line end, exit status 1.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "reader_slots.h"
#include "real_io.h"
#include "records/reader.h"
#include "runtime/errors.h"

namespace {

void writeRaw(const std::string& bytes) {
    lido::io::writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

std::string readInto(lido::records::InputSource& source, std::string_view list) {
    std::vector<lido::testing::Slot> slots = lido::testing::slotsFor(list, ',');
    lido::records::read(source, lido::testing::destinationsOf(slots));
    return lido::testing::shown(slots, lido::testing::RealForm::Hex);
}

int channelOf(std::string_view step) {
    int channel = 0;
    std::from_chars(step.data() + 1, step.data() + step.size(), channel);
    return channel;
}

std::string runStep(lido::testing::RealIo& real, std::string_view step) {
    if (step.starts_with('n')) {
        return real.io.resolveName("", channelOf(step));
    }
    if (step.starts_with('f')) {
        const std::size_t nameStart = step.find(':') + 1;
        const std::size_t nameEnd = step.find(':', nameStart);
        lido::records::InputFile file(real.io, channelOf(step.substr(0, nameStart - 1)),
                                      step.substr(nameStart, nameEnd - nameStart));
        std::string shown = readInto(file.source(), step.substr(nameEnd + 1));
        file.close();
        return shown;
    }
    return readInto(real.keyboard, step);
}

}  // namespace

int main(int argc, char** argv) {
    int stepsEnd = argc;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--") {
            stepsEnd = i;
            break;
        }
    }
    // "--" stands in for the program's own name in front of the command-line names.
    std::vector<std::string> names;
    for (int i = stepsEnd + 1; i < argc; ++i) {
        names.emplace_back(argv[i]);
    }
    lido::testing::RealIo real(std::move(names));
    if (real.streams.inputIsTerminal()) {
        lido::records::holdSuspendKey();
    }
    lido::records::ConsoleWriter& console = real.console;
    try {
        for (int i = 1; i < stepsEnd; ++i) {
            const std::string question = "Q" + std::to_string(i);
            console.writeLine({std::string_view(question)});
            writeRaw("{" + runStep(real, argv[i]) + "}");
        }
        console.finishConsole();
        return 0;
    } catch (const lido::RunTimeError& error) {
        const std::string report = error.report();
        lido::io::writeAll(STDERR_FILENO, report.data(), report.size());
        console.finishConsoleAfterError();
        return 1;
    }
}
