// lido-run: a whole lido session without the dialogue, on either scheme.
#include <csignal>
#include <string>
#include <vector>

#include "run/run.h"

int main(int argc, char** argv) {
    // A closed pipe on standard output becomes a reported write failure, as in lido.
    std::signal(SIGPIPE, SIG_IGN);
    lido::io::RealStreams streams;
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    return lido::run::runCommand(args, streams);
}
