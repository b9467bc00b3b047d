// Shows the code of every key it reads, for the front-ends' keyboard tests.
// "q" ends it.
#include <string>

#include "common/console.hpp"
#include "platform/program.hpp"

const pc::CommandLine pc::kCommandLine = {"key_echo", "", "Shows the codes of the keys typed.\n", nullptr};

void pc::ProgramMain() {
  InitConsole();
  for (;;) {
    const uint8_t code = ReadKeyCode();
    PutText(std::to_string(code));
    PutChar(' ');
    if (code == 'q') break;
  }
}
