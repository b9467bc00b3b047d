// Runs one of the built programs as its own process in a directory of its
// own, as a user or a user's script would, for the end-to-end tests.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.hpp"

// How a test starts a program.
struct ProgramRun {
  std::string program;  // a file of CORVANTH_BIN_DIR
  std::filesystem::path dir;
  std::vector<std::string> arguments;
  // Environment entries, the first of a name winning; a plain PATH follows
  // them and nothing else of the test's environment is passed on.
  std::vector<std::string> settings;
  // Where standard output and standard error go; empty: /dev/null.
  // Standard input is always /dev/null.
  std::filesystem::path stdout_path, stderr_path;
  // Caps every file the program writes, as `ulimit -f` does, with SIGXFSZ
  // ignored so that a write beyond it fails with EFBIG: a full disk without
  // filling one.
  rlim_t file_size_limit = RLIM_INFINITY;
  // A signal set back to its default action in the program (a test runner
  // may have it ignored, and an ignored signal would stay so).
  int default_signal = 0;
};

// Starts the program; returns its process id.
inline pid_t StartProgram(const ProgramRun& run) {
  const std::string path = std::string(CORVANTH_BIN_DIR) + "/" + run.program;
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(run.dir.c_str()) != 0) _exit(99);
  std::vector<std::string> vars = run.settings;
  vars.push_back("PATH=/usr/bin:/bin");
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {path};
  args.insert(args.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto or_null = [](const std::filesystem::path& p) { return p.empty() ? "/dev/null" : p.c_str(); };
  if (!freopen(or_null(run.stdout_path), "w", stdout) || !freopen(or_null(run.stderr_path), "w", stderr) ||
      !freopen("/dev/null", "r", stdin)) {
    _exit(98);
  }
  if (run.default_signal != 0 && signal(run.default_signal, SIG_DFL) == SIG_ERR) _exit(95);
  if (run.file_size_limit != RLIM_INFINITY) {
    const rlimit limit{run.file_size_limit, run.file_size_limit};
    if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(96);
  }
  execve(path.c_str(), argv.data(), envp.data());
  _exit(97);
}

// The exit status of a wait status, or minus the signal that ended it.
inline int ExitStatusOf(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -WTERMSIG(wait_status);
}

// Waits for the program; its exit status, or minus the signal that ended it.
inline int WaitForProgram(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return ExitStatusOf(status);
}

// Waits at most `timeout_s` seconds: the exit status, -1 when a signal
// ended the program, or -2 (and the program killed) when time ran out.
inline int WaitForProgramWithin(pid_t pid, int timeout_s) {
  for (int i = 0; i < timeout_s * 100; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -2;
}

struct Outcome {
  int status = -1;
  std::string stderr_text;
};

// Runs `program` headless (CORVANTH_FRONTEND=headless follows `settings`)
// with standard error going to `stderr_path`, and brings it back.
inline Outcome RunHeadlessProgram(const std::string& program, const std::filesystem::path& dir,
                                  const std::vector<std::string>& settings, const std::filesystem::path& stderr_path,
                                  rlim_t file_size_limit = RLIM_INFINITY) {
  ProgramRun run;
  run.program = program;
  run.dir = dir;
  run.settings = settings;
  run.settings.push_back("CORVANTH_FRONTEND=headless");
  run.stderr_path = stderr_path;
  run.file_size_limit = file_size_limit;
  return {WaitForProgram(StartProgram(run)), test_files::ReadFile(stderr_path)};
}
