// The scripted front-end for tests and batch runs: keys come from a script,
// time is virtual, and the screen is written to files.
#pragma once

#include <string>

#include "frontends/exit_signals.hpp"
#include "frontends/headless/key_script.hpp"
#include "platform/frontend.hpp"

namespace frontends {

// The exit status of a run in which a screen could not be written, whatever
// the program's own: the conventional status of an I/O error, which no
// run-time error number of the programs uses.
inline constexpr int kExitDumpFailed = 74;

// SIGTERM, SIGHUP and SIGINT end the run at the program's next wait for a
// key (or timed key), with exit status 128 + the signal's number.
class HeadlessFrontend final : public pc::Frontend {
 public:
  // With an empty `dump_dir` no screens are written.
  HeadlessFrontend(KeyScript script, std::string dump_dir);

  void Attach(pc::Machine& m) override;
  void Pump(pc::Machine& m) override;
  bool Idle(pc::Machine& m) override;
  bool wants_frames() const override { return false; }
  void Detach(pc::Machine& m, int exit_code) override;

  // Writes NAME.txt, NAME.attr and NAME.png of the screen as it is now; a
  // failure is reported on standard error and the run goes on.
  void Snap(const pc::Machine& m, const std::string& name);

  // Whether some screen could not be written.
  bool dump_failed() const { return dump_failed_; }

 private:
  int64_t DueTime(const ScriptStep& step) const;
  void Deliver(pc::Machine& m);
  void ArmWake(pc::Machine& m);

  KeyScript script_;
  std::string dump_dir_;
  size_t next_ = 0;
  int64_t last_key_ns_ = 0;
  bool dump_failed_ = false;
  ExitSignals signals_;
};

}  // namespace frontends
