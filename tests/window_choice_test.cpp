// The default front-end with a display that cannot be used: nothing there,
// or a server socket that takes the connection and never answers (a stopped
// X server). The program must neither hang nor start a window nobody sees:
// the terminal when it has one, else one line and status 2, within about
// two seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "run_headless.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Starts console_demo with the default front-end choice on `display`;
// standard input, output and error go to `tty` (a terminal) or, when it is
// -1, come from /dev/null and go to `errors`.
pid_t Start(const std::string& display, int tty, const fs::path& errors) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (tty >= 0) {
    setsid();
    ioctl(tty, TIOCSCTTY, 0);
    dup2(tty, STDIN_FILENO);
    dup2(tty, STDOUT_FILENO);
    dup2(tty, STDERR_FILENO);
  } else {
    const int null = open("/dev/null", O_RDWR);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null < 0 || err < 0) _exit(98);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
  }
  unsetenv("CORVANTH_FRONTEND");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  setenv("DISPLAY", display.c_str(), 1);
  setenv("CORVANTH_VERBOSE", "1", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("TERM", "xterm-256color", 1);
  const std::string bin = std::string(CORVANTH_BIN_DIR) + "/console_demo";
  execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
  _exit(97);
}

TEST(WindowChoiceTest, AnUnusableDisplayFallsBackToTheTerminalOrEndsWithOneLine) {
  const fs::path dir = fs::temp_directory_path() / ("corvanth-choice-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // A display number far above those X servers pick for themselves.
  const int number = 4000 + getpid() % 1000;
  const std::string display = ":" + std::to_string(number);
  struct Case {
    const char* name;
    bool silent_server;  // a socket that accepts and never answers
    bool terminal;
  };
  const Case cases[] = {
      {"no server, no terminal", false, false},
      {"silent server, no terminal", true, false},
      {"no server, terminal", false, true},
      {"silent server, terminal", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int server = -1;
    if (c.silent_server) {
      // In the abstract namespace, where X clients look first on Linux:
      // nothing is left on disk. Connections complete in the backlog and
      // are never accepted, so the client waits for a reply for ever.
      server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_GE(server, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      std::memcpy(address.sun_path + 1, path.data(), path.size());
      ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())),
                0)
          << std::strerror(errno);
      ASSERT_EQ(listen(server, 16), 0);
    }
    const Clock::time_point start = Clock::now();
    if (!c.terminal) {
      const pid_t pid = Start(display, -1, dir / "stderr.txt");
      EXPECT_EQ(WaitForProgramWithin(pid, 30), 2);
      EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
      const std::string said = test_files::ReadFile(dir / "stderr.txt");
      EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
      EXPECT_NE(said.find("DISPLAY=" + display), std::string::npos) << said;
      EXPECT_NE(said.find("CORVANTH_FRONTEND=headless"), std::string::npos) << said;
      if (c.silent_server) {
        EXPECT_NE(said.find("did not answer within 2 s"), std::string::npos) << said;
      }
    } else {
      const int master = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(master, 0);
      ASSERT_EQ(grantpt(master), 0);
      ASSERT_EQ(unlockpt(master), 0);
      const int tty = open(ptsname(master), O_RDWR | O_NOCTTY);
      ASSERT_GE(tty, 0);
      winsize size{};
      size.ws_row = 25;
      size.ws_col = 80;
      ioctl(tty, TIOCSWINSZ, &size);
      const pid_t pid = Start(display, tty, {});
      close(tty);
      // The verbose line says the terminal was chosen; the program then runs
      // in it.
      std::string output;
      const std::string chosen = "terminal front-end";
      auto read_until = [&](const std::string& text) {
        while (output.find(text) == std::string::npos && Clock::now() - start < std::chrono::seconds(30)) {
          pollfd fd{master, POLLIN, 0};
          if (poll(&fd, 1, 100) <= 0) continue;
          char buffer[4096];
          const ssize_t got = read(master, buffer, sizeof buffer);
          if (got <= 0) break;
          output.append(buffer, static_cast<size_t>(got));
        }
        return output.find(text) != std::string::npos;
      };
      EXPECT_TRUE(read_until(chosen)) << output;
      EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
      EXPECT_TRUE(read_until("Your name")) << output;
      ASSERT_EQ(write(master, "Ada\r", 4), 4);
      EXPECT_TRUE(read_until("Press a key")) << output;
      ASSERT_EQ(write(master, "x", 1), 1);
      EXPECT_EQ(WaitForProgramWithin(pid, 30), 0);
      close(master);
    }
    if (server >= 0) close(server);
  }
  fs::remove_all(dir);
}

}  // namespace
