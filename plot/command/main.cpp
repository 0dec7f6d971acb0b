#include <iostream>
#include <string>
#include <vector>

#include "plot/app.h"

// Under the address sanitizer's leak check: fontconfig, which librsvg reaches through pango to
// find the fonts of the PNG and PDF pictures, keeps allocations it never frees and that nothing
// points to at exit. Only those are let through; every other leak still fails the run.
#if defined(__SANITIZE_ADDRESS__)
#define LIDO_PLOT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIDO_PLOT_LEAK_CHECKED 1
#endif
#endif
#ifdef LIDO_PLOT_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
// ... without a report of the suppressions on standard error, which is lido-plot's own.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return lido::plot::runCommand(args, std::cout, std::cerr);
}
