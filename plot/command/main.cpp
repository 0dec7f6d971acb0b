/*
 * Hands the arguments after the program name to runCommand and exits with its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "plot/app.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return lido::plot::runCommand(args, std::cout, std::cerr);
}
