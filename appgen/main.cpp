// appgen: the Corvanth membership application generator.
#include "appgen/generator.hpp"
#include "platform/program.hpp"

const pc::CommandLine pc::kCommandLine = {
    "appgen",
    "",
    R"(The Corvanth membership application generator: asks for a sound device,
plays CRVAPP.MOD from the current directory in the background when it is
there, lets the applicant pick a role and fill in three forms, and writes
them to the application file in the current directory: CORVANTH.APP when
new (an existing Corvanth.App keeps its name), code page 437 text with CR LF
line ends. Takes no arguments.
)",
    nullptr,
};

void pc::ProgramMain() { RunGenerator(); }
