// Runs one of the built programs headless in a directory of its own, as a
// user's script would, for the end-to-end tests.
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

struct Outcome {
  int status = -1;
  std::string stderr_text;
};

// `settings` are environment entries, the first of a name winning;
// CORVANTH_FRONTEND=headless and a plain PATH follow them. Standard error
// goes to `stderr_path` and comes back in the outcome. A `file_size_limit`
// (bytes) caps every file the program writes, as `ulimit -f` does, with
// SIGXFSZ ignored so that a write beyond it fails with EFBIG: a full disk
// without filling one.
inline Outcome RunHeadlessProgram(const std::string& program, const std::filesystem::path& dir,
                                  const std::vector<std::string>& settings, const std::filesystem::path& stderr_path,
                                  rlim_t file_size_limit = RLIM_INFINITY) {
  const std::string path = std::string(CORVANTH_BIN_DIR) + "/" + program;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(99);
    std::vector<std::string> vars = settings;
    vars.push_back("CORVANTH_FRONTEND=headless");
    vars.push_back("PATH=/usr/bin:/bin");
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    if (!freopen(stderr_path.c_str(), "w", stderr) || !freopen("/dev/null", "r", stdin)) _exit(98);
    if (file_size_limit != RLIM_INFINITY) {
      const rlimit limit{file_size_limit, file_size_limit};
      if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(96);
    }
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    execve(path.c_str(), argv, envp.data());
    _exit(97);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_files::ReadFile(stderr_path)};
}
