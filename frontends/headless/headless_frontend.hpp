// The scripted front-end for tests and batch runs: keys come from a script,
// time is virtual, and the screen is written to files.
#pragma once

#include <string>

#include "frontends/headless/key_script.hpp"
#include "platform/frontend.hpp"

namespace frontends {

class HeadlessFrontend final : public pc::Frontend {
 public:
  // With an empty `dump_dir` no screens are written.
  HeadlessFrontend(KeyScript script, std::string dump_dir);

  void Attach(pc::Machine& m) override;
  void Pump(pc::Machine& m) override;
  bool Idle(pc::Machine& m) override;
  bool wants_frames() const override { return false; }
  void Detach(pc::Machine& m, int exit_code) override;

  // Writes NAME.txt, NAME.attr and NAME.png of the screen as it is now.
  void Snap(const pc::Machine& m, const std::string& name);

 private:
  int64_t DueTime(const ScriptStep& step) const;
  void Deliver(pc::Machine& m);
  void ArmWake(pc::Machine& m);

  KeyScript script_;
  std::string dump_dir_;
  size_t next_ = 0;
  int64_t last_key_ns_ = 0;
};

}  // namespace frontends
