#include "platform/program.hpp"

#include "platform/machine.hpp"

namespace pc {

int RunProgram(Frontend& frontend, Clock& clock, const std::function<void()>& body) {
  Machine& m = machine();
  m.Reset(&frontend, &clock);
  int code = 0;
  try {
    frontend.Attach(m);  // may refuse by throwing ProgramExit
    body();
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (...) {
    // Anything else (out of memory) still gives the host back, terminal
    // modes included, before it goes on to the caller.
    try {
      frontend.Detach(m, kExitBreak);
    } catch (const ProgramExit&) {
    }
    throw;
  }
  // Detach also undoes a partial Attach, so the host is restored on every path.
  try {
    frontend.Detach(m, code);
  } catch (const ProgramExit&) {
  }
  return code;
}

}  // namespace pc
