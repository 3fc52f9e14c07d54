// Replacing a file's contents in one step, so that it never holds a part of them.
#include "core/logic/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/logic/error_text.h"

namespace velmora {
namespace {

// The process's file-creation mask, read without changing it.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

// Where the bytes should end up: the file a symbolic link points to, so that
// saving through a link writes the file rather than replacing the link.
std::string target_of(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Writes the file itself, for what renaming cannot replace: something that is
// not a regular file, such as a device, a file with other names, or one whose
// folder takes no new file. A pipe without a reader fails at once rather than
// blocking the interface.
std::optional<std::string> write_in_place(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return error_text(errno);
  int error = 0;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
  if (error == 0 && !write_all(fd, bytes)) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? std::nullopt : std::optional<std::string>(error_text(error));
}

// Whether the user may write the file itself: renaming over it needs only the
// folder's permission, and would replace a file the user was not to change.
int write_permission(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

bool is_permission_error(int error) { return error == EACCES || error == EPERM; }

}  // namespace

std::optional<std::string> replace_file(const std::string& chosen, std::string_view bytes) {
  const std::string path = target_of(chosen);
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return error_text(EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) return write_in_place(path, bytes);
  if (exists) {
    if (const int error = write_permission(path)) return error_text(error);
    // A new file renamed over one name would part it from its other names.
    if (existing.st_nlink > 1) return write_in_place(path, bytes);
  }
  const std::filesystem::path target(path);
  std::string directory = target.parent_path().string();
  if (directory.empty()) directory = ".";
  // A hidden name of bounded length: a long chosen name must not make the temporary one too long.
  std::string temporary = directory + "/." + target.filename().string().substr(0, 200) + ".XXXXXX";

  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    // A folder the user may not add to still lets a file the user may write be written.
    if (exists && is_permission_error(errno)) return write_in_place(path, bytes);
    return error_text(errno);
  }
  int error = 0;
  if (exists) {
    // The saved file keeps the old one's owner, group and permissions. Where
    // the owner or group cannot be given to a new file, the file is written in
    // place instead, which keeps them.
    if ((existing.st_uid != geteuid() || existing.st_gid != getegid()) &&
        fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      close(fd);
      unlink(temporary.c_str());
      return write_in_place(path, bytes);
    }
    if (fchmod(fd, existing.st_mode & 0777) != 0) error = errno;
  } else if (fchmod(fd, 0666 & ~current_umask()) != 0) {
    error = errno;
  }
  if (error == 0 && !write_all(fd, bytes)) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    // A folder that refuses the rename (one with the sticky bit, say) still
    // lets a file the user may write be written.
    if (exists && is_permission_error(error)) return write_in_place(path, bytes);
    return error_text(error);
  }
  return std::nullopt;
}

}  // namespace velmora
