// Whole-file reads, replacement through a temporary file, and the
// case-blind lookup of a name.
#include "host/file_replace.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace fs = std::filesystem;

namespace {

// Errors are reported as text built from errno, so each caller has to pass the value before
// another call changes it. ReplaceFile fills a temporary file through WriteAll, sets its mode,
// syncs and closes it, and only then renames it; ReadWholeFile and FindIgnoringCase work
// independently of it.
std::string Failure(const fs::path& path, int err) { return path.string() + ": " + std::strerror(err); }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may take only part of the data; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const fs::path& path, std::string& bytes, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Failure(path, errno);
    return false;
  }
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Failure(path, errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool ReplaceFile(const fs::path& path, std::string_view bytes, std::string& error) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // The temporary file shares the target's folder because rename cannot cross file systems.
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = Failure(path, errno);
    return false;
  }
  struct stat old {};
  // mkstemp creates the file with mode 0600, so the wanted mode is worked out here and set with
  // fchmod.
  mode_t mode = 0;
  if (stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, hence the second call; 022 gives a new file 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  const bool written = WriteAll(fd, bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // close may overwrite errno, so the reason for an earlier failure is saved first.
  const int write_errno = errno;
  if (close(fd) != 0 || !written) {
    error = Failure(path, written ? errno : write_errno);
    unlink(temp.c_str());
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    error = Failure(path, errno);
    unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

fs::path FindIgnoringCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  // With ec, a folder that cannot be opened yields an empty loop and the plain joined path.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0) return entry.path();
  }
  return folder / name;
}

}  // namespace host
