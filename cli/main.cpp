#include <iostream>

#include "cli/run_cli.h"

int main(int argc, char** argv) { return RunCli({argv + 1, argv + argc}, std::cout, std::cerr); }
