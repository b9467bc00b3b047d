// artrender: art files to PNG pictures, drawn by the viewer's own display
// code. Each worker process keeps one emulated PC, so -j N forks N workers.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "artrender/render.hpp"
#include "display/art_kind.hpp"
#include "frontends/png.hpp"

namespace {

constexpr int kUsageError = 2;

constexpr const char* kUsage = "usage: artrender [options] FILE...\n"
                               "Renders art files to PNG as the viewer shows them: FILE.png beside each\n"
                               "input, or in DIR with -o; '-' reads standard input and writes standard output.\n"
                               "\n"
                               "  --mode 80x25|80x50|mini|canvas  ANSI view (default 80x25); RIP is always 640x350\n"
                               "  --kind ansi|rip    override the kind the trailer or the extension gives\n"
                               "  --font 8|9         text cell width in pixels (default 9)\n"
                               "  --scale N          enlarge N times, 1 to 8 (default 1)\n"
                               "  --palette          set the viewer's text palette before drawing\n"
                               "  --info             print the SAUCE and trailer title, author and group\n"
                               "  -o DIR             write the pictures into DIR\n"
                               "  -j N               render with N processes (default: all cores)\n";

[[noreturn]] void Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "artrender: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  std::exit(kUsageError);
}

struct Settings {
  artrender::RenderOptions render;
  std::string out_dir;
  int scale = 1;
  int jobs = 0;
  bool info = false;
  std::vector<std::string> files;
};

bool ParseCount(std::string_view text, int low, int high, int& value) {
  if (text.empty() || text.size() > 3) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

Settings ParseArguments(int argc, char** argv) {
  Settings s;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      s.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (arg == "--palette") {
      s.render.viewer_palette = true;
      continue;
    }
    if (arg == "--info") {
      s.info = true;
      continue;
    }
    // The options with a value: "--mode canvas", "--mode=canvas", "-j4".
    std::string name = arg, value;
    bool has_value = false;
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    } else if (!arg.starts_with("--") && arg.size() > 2) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
      has_value = true;
    }
    if (name != "--mode" && name != "--kind" && name != "--font" && name != "--scale" && name != "-o" && name != "-j") {
      Usage("unknown option " + arg);
    }
    if (!has_value) {
      if (i + 1 >= argc) Usage(name + " needs a value");
      value = argv[++i];
    }
    if (name == "--mode") {
      if (value == "80x25") {
        s.render.mode = artrender::Mode::Text80x25;
      } else if (value == "80x50") {
        s.render.mode = artrender::Mode::Text80x50;
      } else if (value == "mini") {
        s.render.mode = artrender::Mode::Mini;
      } else if (value == "canvas") {
        s.render.mode = artrender::Mode::Canvas;
      } else {
        Usage("--mode must be 80x25, 80x50, mini or canvas, not '" + value + "'");
      }
    } else if (name == "--kind") {
      if (value == "ansi") {
        s.render.kind = artrender::Kind::Ansi;
      } else if (value == "rip") {
        s.render.kind = artrender::Kind::Rip;
      } else {
        Usage("--kind must be ansi or rip, not '" + value + "'");
      }
    } else if (name == "--font") {
      if (value != "8" && value != "9") Usage("--font must be 8 or 9, not '" + value + "'");
      s.render.cell_width = value[0] - '0';
    } else if (name == "--scale") {
      if (!ParseCount(value, 1, 8, s.scale)) Usage("--scale must be 1 to 8, not '" + value + "'");
    } else if (name == "-j") {
      if (!ParseCount(value, 1, 256, s.jobs)) Usage("-j must be 1 to 256, not '" + value + "'");
    } else {
      if (value.empty()) Usage("-o needs a directory");
      s.out_dir = value;
    }
  }
  if (s.files.empty()) Usage("no files given");
  int stdin_count = 0;
  for (const std::string& f : s.files) stdin_count += f == "-";
  if (stdin_count > 1) Usage("'-' can be given once");
  return s;
}

bool ReadWhole(std::FILE* file, std::vector<uint8_t>& bytes) {
  uint8_t block[65536];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, file);
    bytes.insert(bytes.end(), block, block + got);
    if (got < sizeof block) return !std::ferror(file);
  }
}

// Reads an input; on failure says why.
bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  if (path == "-") {
    if (!ReadWhole(stdin, bytes)) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Only regular files: a FIFO or device could block or never end.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
    close(fd);
    return false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  close(fd);
  return true;
}

std::string OutputPath(const Settings& s, const std::string& input) {
  if (s.out_dir.empty()) return input + ".png";
  const size_t slash = input.rfind('/');
  return s.out_dir + "/" + (slash == std::string::npos ? input : input.substr(slash + 1)) + ".png";
}

std::string Trimmed(const char* data, size_t size) {
  std::string text(data, size);
  const size_t end = text.find_last_not_of(std::string_view(" \0", 2));
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

std::string InfoText(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string text = name + ":\n";
  const std::span<const uint8_t> all(bytes);
  InfoTrailer trailer;
  const bool has_trailer = FindInfoTrailer(all, &trailer);
  const std::span<const uint8_t> before = has_trailer ? all.first(all.size() - InfoTrailerSize) : all;
  if (const SauceRecord sauce = FindSauce(before); sauce.present) {
    text += "  SAUCE title:   " + sauce.title + "\n  SAUCE author:  " + sauce.author +
            "\n  SAUCE group:   " + sauce.group + "\n";
  }
  if (has_trailer) {
    text += "  trailer title:  " + Trimmed(trailer.title.data(), trailer.title.size()) +
            "\n  trailer author: " + Trimmed(trailer.author.data(), trailer.author.size()) + "\n";
  }
  return text;
}

// Renders one input; an empty string on success, else the reason.
std::string RenderOne(const Settings& s, const std::string& input) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadInput(input, bytes, error)) return error;
  const bool to_stdout = input == "-";
  if (s.info) {
    const std::string info = InfoText(to_stdout ? "(standard input)" : input, bytes);
    // One write, so that the workers' reports do not interleave.
    const ssize_t ignored = write(to_stdout ? STDERR_FILENO : STDOUT_FILENO, info.data(), info.size());
    (void)ignored;
  }
  artrender::ArtPicture picture;
  if (!artrender::RenderArt(input, bytes, s.render, picture, &error)) return error;
  const frontends::IndexedRows rows{picture.width(), picture.height(), picture.colours(),
                                    [&picture](int y) { return picture.Row(y); }};
  if (to_stdout) {
    if (!frontends::WriteIndexedPng(stdout, "standard output", rows, s.scale, &error)) return error;
    return {};
  }
  const std::string path = OutputPath(s, input);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "cannot create " + path + ": " + std::strerror(errno);
  const bool written = frontends::WriteIndexedPng(file, path, rows, s.scale, &error);
  if (std::fclose(file) != 0 && written) return "cannot write " + path + ": " + std::strerror(errno);
  if (!written) {
    std::remove(path.c_str());
    return error;
  }
  return {};
}

// Reports files as they finish: a bar on a terminal, else a line each.
class Progress {
 public:
  explicit Progress(size_t total) : total_(total), bar_(isatty(STDERR_FILENO) != 0) {}
  void Done(const std::string& name, const std::string& error) {
    ++done_;
    if (!error.empty()) ++failed_;
    if (bar_) {
      if (!error.empty()) std::fprintf(stderr, "\r\033[Kartrender: %s: %s\n", name.c_str(), error.c_str());
      constexpr int kWidth = 40;
      const int filled = static_cast<int>(done_ * kWidth / total_);
      std::fprintf(stderr, "\r[%s%s] %zu/%zu", std::string(static_cast<size_t>(filled), '#').c_str(),
                   std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), done_, total_);
      if (done_ == total_) std::fputc('\n', stderr);
    } else if (error.empty()) {
      std::fprintf(stderr, "ok %s\n", name.c_str());
    } else {
      std::fprintf(stderr, "artrender: %s: %s\n", name.c_str(), error.c_str());
    }
    std::fflush(stderr);
  }
  size_t failed() const { return failed_; }

 private:
  size_t total_, done_ = 0, failed_ = 0;
  bool bar_;
};

int RunSerial(const Settings& s) {
  Progress progress(s.files.size());
  for (const std::string& input : s.files) progress.Done(input == "-" ? "-" : input, RenderOne(s, input));
  return progress.failed() == 0 ? 0 : 1;
}

// Workers take the next file from a shared counter and send back one record
// per file, "index TAB reason NL", short enough for one atomic pipe write.
int RunParallel(const Settings& s, int workers) {
  auto* next = static_cast<std::atomic<size_t>*>(
      mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  int fds[2];
  if (next == MAP_FAILED || pipe(fds) != 0) return RunSerial(s);
  new (next) std::atomic<size_t>(0);
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<pid_t> pids;
  for (int w = 0; w < workers; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      for (size_t i; (i = next->fetch_add(1)) < s.files.size();) {
        std::string reason = RenderOne(s, s.files[i]);
        for (char& c : reason) c = c == '\n' ? ' ' : c;
        std::string record = std::to_string(i) + "\t" + reason.substr(0, 1000) + "\n";
        const ssize_t ignored = write(fds[1], record.data(), record.size());
        (void)ignored;
      }
      std::fflush(stdout);
      _exit(0);
    }
    if (pid > 0) pids.push_back(pid);
  }
  close(fds[1]);
  Progress progress(s.files.size());
  std::vector<bool> reported(s.files.size(), false);
  std::string pending;
  char block[4096];
  for (ssize_t got; (got = read(fds[0], block, sizeof block)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    pending.append(block, static_cast<size_t>(got));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
      const size_t tab = pending.find('\t');
      const size_t index = std::strtoul(pending.c_str(), nullptr, 10);
      if (tab > nl || index >= s.files.size()) continue;
      reported[index] = true;
      progress.Done(s.files[index], pending.substr(tab + 1, nl - tab - 1));
    }
  }
  close(fds[0]);
  for (pid_t pid : pids) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A worker that died took its file with it.
  for (size_t i = 0; i < s.files.size(); ++i) {
    if (!reported[i]) progress.Done(s.files[i], "the renderer stopped while drawing it");
  }
  munmap(next, sizeof(std::atomic<size_t>));
  return progress.failed() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings s = ParseArguments(argc, argv);
  if (!s.out_dir.empty()) {
    struct stat st {};
    if (stat(s.out_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) Usage("-o " + s.out_dir + ": no such directory");
  }
  int jobs = s.jobs;
  if (jobs == 0) jobs = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  const int workers = static_cast<int>(std::min<size_t>(static_cast<size_t>(jobs), s.files.size()));
  return workers <= 1 ? RunSerial(s) : RunParallel(s, workers);
}
