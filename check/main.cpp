// lido-check: what lido will do in a folder, told before it runs.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "check/check.h"

int main(int argc, char** argv) {
    // A reader that goes away (lido-check ... | head) makes the report's write fail, which the
    // check reports with its own status, 74, as lido reports a failed write.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    return lido::check::runCommand(args, std::cout, std::cerr);
}
