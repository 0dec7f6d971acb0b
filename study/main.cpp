// lido-study: a study file in, dated results, skill and calibration out.
#include <iostream>
#include <string>
#include <vector>

#include "study/app.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return lido::study::runApp(arguments, std::cout, std::cerr);
}
