// SPDX-License-Identifier: MIT
#include "Output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace hebdora::render {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as the kernel's own limit for one path

std::string ErrnoText(int error) { return std::strerror(error); }

// Writes all of bytes to fd, resuming after signals and short writes.
std::optional<std::string> WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoText(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

// A device, FIFO or socket: opened without creating or truncating anything.
std::optional<std::string> WriteStream(const fs::path& path, std::string_view bytes) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrnoText(errno);
  auto error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && !error && errno != EINTR) error = ErrnoText(errno);
  return error;
}

std::optional<std::string> WriteReplacing(const fs::path& path, std::string_view bytes) {
  QSaveFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly)) return file.errorString().toStdString();
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
      static_cast<qint64>(bytes.size())) {
    const std::string error = file.errorString().toStdString();
    file.cancelWriting();
    return error;
  }
  if (!file.commit()) return file.errorString().toStdString();
  return std::nullopt;
}

// The path that path's chain of symbolic links ends at; path itself when it
// is no link (or does not exist).
std::optional<fs::path> FinalTarget(fs::path path, std::string& error) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::is_symlink(status)) return path;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) {
      error = ec.message();
      return std::nullopt;
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  error = ErrnoText(ELOOP);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WriteOutput(const std::string& path, std::string_view bytes) {
  if (path == "-") return WriteAll(STDOUT_FILENO, bytes);
  std::string error;
  const auto target = FinalTarget(path, error);
  if (!target) return error;
  struct stat st {};
  if (::stat(target->c_str(), &st) != 0) {
    if (errno == ENOENT) return WriteReplacing(*target, bytes);
    return ErrnoText(errno);
  }
  if (S_ISREG(st.st_mode)) return WriteReplacing(*target, bytes);
  if (S_ISDIR(st.st_mode)) return ErrnoText(EISDIR);
  return WriteStream(*target, bytes);
}

}  // namespace hebdora::render
