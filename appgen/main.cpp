// appgen: the Corvanth membership application generator.
#include "appgen/generator.hpp"
#include "platform/program.hpp"

void pc::ProgramMain() { RunGenerator(); }
