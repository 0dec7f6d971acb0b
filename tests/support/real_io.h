// The reader's and the console's view of the real current folder and the process's standard
// streams, built as lido builds them, for tests and probes that use those parts directly.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "records/console.h"
#include "records/reader.h"
#include "runtime/io.h"

namespace lido::testing {

struct RealIo {
    explicit RealIo(std::vector<std::string> arguments = {})
        : console(streams, streams.inputIsTerminal() && streams.outputIsTerminal()),
          keyboard(
              streams,
              streams.inputIsTerminal() ? records::SourceKind::Terminal : records::SourceKind::File,
              "CON", &console),
          names(std::move(arguments)) {}
    RealIo(const RealIo&) = delete;
    RealIo& operator=(const RealIo&) = delete;
    ~RealIo() = default;

    io::RealFolder folder;
    io::RealStreams streams;
    records::ConsoleWriter console;
    records::InputSource keyboard;
    records::FileNames names;
    records::Io io{folder, console, keyboard, names};
};

}  // namespace lido::testing
