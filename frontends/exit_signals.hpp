// SIGTERM, SIGHUP and SIGINT as an orderly end of the program, for the
// front-ends that have no terminal to look after (headless, window): the
// handler only notes the signal, and the front-end asks the machine to end
// at its next wait point, so that the program unwinds as after Ctrl-Break
// and a file it was writing is thrown away rather than left half written.
// The exit status is 128 + the signal's number, as a shell reports it.
#pragma once

namespace pc {
class Machine;
}

namespace frontends {

class ExitSignals {
 public:
  ExitSignals() = default;
  ~ExitSignals() { Restore(); }
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

  // Installs the handlers, unless another ExitSignals of the process has. A
  // signal the process was started with ignored (nohup, a background job of
  // a script) stays ignored. A second signal before the program reaches a
  // wait point ends the process at once, as if there were no handler.
  void Install();
  // Puts back the handlers that Install found.
  void Restore();

  // When a signal has arrived since Install: asks `m` to end with 128 + its
  // number (once) and returns true.
  bool Check(pc::Machine& m);

 private:
  bool installed_ = false;
  bool requested_ = false;
};

}  // namespace frontends
