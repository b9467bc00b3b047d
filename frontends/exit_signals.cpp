#include "frontends/exit_signals.hpp"

#include <cerrno>
#include <csignal>

#include "platform/machine.hpp"

namespace frontends {
namespace {

constexpr int kExitSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCount = sizeof(kExitSignals) / sizeof(kExitSignals[0]);

// Process-wide, because signal handlers are.
volatile sig_atomic_t g_signal = 0;
bool g_installed = false;
struct sigaction g_old[kCount];
bool g_ours[kCount] = {};

void OnExitSignal(int sig) {
  const int saved_errno = errno;
  if (g_signal != 0) {
    // Asked twice and the program has not reached a wait point: give up on
    // an orderly end.
    signal(sig, SIG_DFL);
    raise(sig);
  } else {
    g_signal = sig;
  }
  errno = saved_errno;
}

}  // namespace

void ExitSignals::Install() {
  if (installed_ || g_installed) return;
  g_signal = 0;
  for (int i = 0; i < kCount; ++i) {
    g_ours[i] = false;
    if (sigaction(kExitSignals[i], nullptr, &g_old[i]) != 0 || g_old[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    g_ours[i] = sigaction(kExitSignals[i], &action, nullptr) == 0;
  }
  g_installed = installed_ = true;
  requested_ = false;
}

void ExitSignals::Restore() {
  if (!installed_) return;
  for (int i = 0; i < kCount; ++i) {
    if (g_ours[i]) sigaction(kExitSignals[i], &g_old[i], nullptr);
    g_ours[i] = false;
  }
  g_installed = installed_ = false;
}

bool ExitSignals::Check(pc::Machine& m) {
  if (!installed_ || g_signal == 0) return false;
  if (!requested_) {
    requested_ = true;
    m.RequestExit(128 + g_signal);
  }
  return true;
}

}  // namespace frontends
