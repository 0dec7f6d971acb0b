// lido: the session on the current directory, the terminal and the command line.
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "driver/session.h"
#include "records/reader.h"
#include "runtime/io.h"

int main(int argc, char** argv) {
    // A closed pipe on standard output becomes a reported write failure rather than a silent
    // kill that would leave an open script without its buffered lines.
    std::signal(SIGPIPE, SIG_IGN);
    lido::io::RealFolder folder;
    lido::io::RealStreams streams;
    if (streams.inputIsTerminal()) {
        lido::records::holdSuspendKey();
    }
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    lido::driver::Session session(folder, streams, std::move(arguments));
    return session.run();
}
