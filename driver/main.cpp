#include "driver/driver.h"

int main(int argc, char** argv) {
    return lido::driver::runProgram(argc, argv);
}
