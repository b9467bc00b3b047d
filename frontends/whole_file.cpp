/*
 * Writes files whole: a uniquely named file is created beside the target, filled by the caller's
 * callback, flushed and closed, then renamed over the target. On any failure the new file is
 * unlinked and the error names the path. The string_view overload wraps one fwrite as that
 * callback. PrepareOutputDir checks a directory by creating and removing a file through the same
 * helper, so it fails where WriteWholeFile would.
 */
#include "frontends/whole_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace frontends {
namespace {

// Creates a new file beside `path` under a hidden name of its own (snapshot
// names never begin with a dot) and returns its descriptor, or -1 with errno
// set. O_EXCL: nothing already there, a symbolic link included, is opened.
int CreateBeside(const std::string& path, std::string* temp) {
  // Shared by every call and thread, so two writers in one process get distinct names; the pid
  // separates processes.
  static std::atomic<unsigned> serial{0};
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = dir + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".tmp";
    const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name clash is retried; any other error is returned at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is still EEXIST
}

}  // namespace

bool WriteWholeFile(const std::string& path, const FileContents& contents, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error != nullptr) *error = "cannot write " + path + ": " + reason;
    return false;
  };
  std::string temp;
  const int fd = CreateBeside(path, &temp);
  if (fd < 0) return fail(std::strerror(errno));
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    // Saved first, since close and unlink may change errno.
    const int saved = errno;
    close(fd);
    unlink(temp.c_str());
    return fail(std::strerror(saved));
  }
  std::string reason;
  bool written = contents(file, &reason);
  // ferror also catches write errors that the callback did not report.
  if (written && (std::fflush(file) != 0 || std::ferror(file))) {
    written = false;
    reason = std::strerror(errno);
  }
  // A full disk may only show at the close (on network file systems).
  if (std::fclose(file) != 0 && written) {
    written = false;
    reason = std::strerror(errno);
  }
  if (written && std::rename(temp.c_str(), path.c_str()) != 0) {
    written = false;
    reason = std::strerror(errno);
  }
  if (!written) {
    unlink(temp.c_str());
    return fail(reason.empty() ? "write error" : reason);
  }
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view contents, std::string* error) {
  return WriteWholeFile(
      path,
      [contents](std::FILE* file, std::string* reason) {
        if (std::fwrite(contents.data(), 1, contents.size(), file) == contents.size()) return true;
        *reason = std::strerror(errno);
        return false;
      },
      error);
}

bool PrepareOutputDir(const std::string& dir, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
  };
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (fs::exists(status) && !fs::is_directory(status)) return fail(dir + " is not a directory");
  // Fails only when ec is set, so a directory that was already there is not an error.
  if (!fs::exists(status) && !fs::create_directories(dir, ec) && ec) {
    return fail("cannot create " + dir + ": " + ec.message());
  }
  std::string probe;
  const int fd = CreateBeside(dir + "/corvanth-probe", &probe);
  if (fd < 0) return fail("cannot create files in " + dir + ": " + std::strerror(errno));
  close(fd);
  unlink(probe.c_str());
  return true;
}

}  // namespace frontends
