// lido-check: what lido will do in a folder, told before it runs.
#include <iostream>
#include <string>
#include <vector>

#include "check/check.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    return lido::check::runCommand(args, std::cout, std::cerr);
}
