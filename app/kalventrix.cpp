// kalventrix: runs the simulation in the current directory.
#include "driver/driver.hpp"

int main() { return kx::driver::main_program(); }
