#include "frontends/headless/headless_frontend.hpp"

#include <filesystem>
#include <iostream>

#include "frontends/dump.hpp"
#include "platform/machine.hpp"

namespace frontends {

HeadlessFrontend::HeadlessFrontend(KeyScript script, std::string dump_dir)
    : script_(std::move(script)), dump_dir_(std::move(dump_dir)) {}

void HeadlessFrontend::Attach(pc::Machine& m) {
  if (!dump_dir_.empty()) {
    // main() has already made it and refused a directory that takes no
    // files; for other callers a failure shows when a screen is written.
    std::error_code ignored;
    std::filesystem::create_directories(dump_dir_, ignored);
  }
  next_ = 0;
  dump_failed_ = false;
  last_key_ns_ = m.now_ns();
  ArmWake(m);
  signals_.Install();
}

int64_t HeadlessFrontend::DueTime(const ScriptStep& step) const { return last_key_ns_ + step.wait_ms * 1'000'000; }

void HeadlessFrontend::ArmWake(pc::Machine& m) {
  if (next_ < script_.size() && script_[next_].wait_ms >= 0) m.RequestWake(DueTime(script_[next_]));
}

void HeadlessFrontend::Deliver(pc::Machine& m) {
  const ScriptStep& step = script_[next_];
  if (step.kind == ScriptStep::Kind::Key) m.PushKey(step.character, step.scan_code);
  if (step.kind == ScriptStep::Kind::Break) m.PressBreak();
  last_key_ns_ = m.now_ns();
  ++next_;
  ArmWake(m);
}

void HeadlessFrontend::Pump(pc::Machine& m) {
  if (signals_.Check(m)) return;
  // A timed key arrives when its time has come, even while the program is
  // busy, as a person's key would.
  if (next_ >= script_.size()) return;
  const ScriptStep& step = script_[next_];
  if (step.wait_ms < 0 || step.kind == ScriptStep::Kind::Snap) return;
  if (m.now_ns() >= DueTime(step)) {
    if (m.keys_queued() < 15) Deliver(m);
  } else {
    m.RequestWake(DueTime(step));
  }
}

bool HeadlessFrontend::Idle(pc::Machine& m) {
  // A signal ends the run here, ahead of any key still in the script; the
  // machine ends it at its next poll.
  if (signals_.Check(m)) return true;
  while (next_ < script_.size() && script_[next_].kind == ScriptStep::Kind::Snap) {
    Snap(m, script_[next_].snap_name);
    ++next_;
    ArmWake(m);
    if (signals_.Check(m)) return true;
  }
  if (next_ >= script_.size()) m.Exit(pc::kExitScriptEnded);
  const ScriptStep& step = script_[next_];
  if (step.wait_ms >= 0) m.AdvanceTo(DueTime(step));
  Deliver(m);
  return true;
}

void HeadlessFrontend::Snap(const pc::Machine& m, const std::string& name) {
  if (dump_dir_.empty()) return;
  std::string error;
  if (!WriteScreenDumps(m, dump_dir_, name, &error)) {
    std::cerr << "corvanth: cannot write the screen '" << name << "': " << error << '\n';
    dump_failed_ = true;
  }
}

void HeadlessFrontend::Detach(pc::Machine& m, int) {
  Snap(m, "final");
  signals_.Restore();
}

}  // namespace frontends
