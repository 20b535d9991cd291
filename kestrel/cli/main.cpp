// kestrel-cli: entry point.
#include <iostream>

#include "cli.h"

// Hands every argument except the program name to RunKestrelCli and returns its exit code.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return kestrel::RunKestrelCli(args, std::cout, std::cerr);
}
