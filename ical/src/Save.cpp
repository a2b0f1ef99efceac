// SPDX-License-Identifier: MIT
// Saving a source: written beside its file, synced and renamed over it, only
// when the file is still what was read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Internal.h"

namespace hebdora::ical {

namespace {

std::string Why(int error) { return std::strerror(error); }

// The file's bytes; false (with why) when it cannot be read, missing set when
// there is no file.
bool ReadAll(const std::string& path, std::string& text, bool& missing, std::string& why) {
  missing = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    missing = !std::filesystem::exists(path, ec);
    why = missing ? "it no longer exists" : "it cannot be read";
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    why = "it cannot be read";
    return false;
  }
  return true;
}

// Writes text to path atomically: a new file in the same folder, written and
// synced whole, given the old file's permissions, then renamed over path and
// the folder synced. On any failure the new file goes and path is untouched.
bool WriteAtomically(const std::string& path, const std::string& text, std::string& why) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    why = "no file can be made beside it: " + Why(errno);
    return false;
  }
  const auto fail = [&](const std::string& what) {
    why = what + ": " + Why(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  };
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return fail("its permissions cannot be set");
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("it cannot be written");
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("it cannot be synced");
  if (::close(fd) != 0) {
    why = "it cannot be written: " + Why(errno);
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    why = "it cannot be replaced: " + Why(errno);
    ::unlink(temp.c_str());
    return false;
  }
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// The file a path stands for: a symbolic link is followed, so that the link
// stays and the file it names is replaced.
std::string Resolved(const std::string& path) {
  std::error_code ec;
  const auto real = std::filesystem::canonical(path, ec);
  return ec ? path : real.string();
}

}  // namespace

std::uint64_t detail::ContentHash(std::string_view text) noexcept {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string detail::Reread(const LoadedSource& s) {
  if (s.Held) return s.Original;
  std::string text;
  bool missing = false;
  std::string why;
  if (!ReadAll(s.Info.File, text, missing, why))
    throw Error("the calendar '" + s.Info.Name + "' (" + s.Info.File +
                ") cannot be read again: " + why);
  if (text.size() != s.Size || ContentHash(text) != s.Hash)
    throw Error("the calendar '" + s.Info.Name + "' (" + s.Info.File +
                ") was changed on disk since it was read; load it again to edit it");
  return text;
}

void detail::Acquire(LoadedSource& s) {
  if (s.Held) return;
  s.Original = Reread(s);
  s.Held = true;
}

namespace {

// After a save: the source stands for text, which is no longer held.
void Saved(detail::LoadedSource& s, const std::string& text) {
  s.Hash = detail::ContentHash(text);
  s.Size = text.size();
  std::string().swap(s.Original);
  s.Held = false;
  s.Pieces.clear();
  s.Info.Modified = false;
}

}  // namespace

SaveResult CalendarSet::Save(std::size_t source) {
  if (source >= d->Sources.size()) throw Error("there is no calendar " + std::to_string(source));
  detail::LoadedSource& s = d->Sources[source];
  SaveResult result;
  result.File = s.Info.File;
  if (!s.FromFile) {
    result.Message = "the calendar '" + s.Info.Name + "' was not read from a file; name one";
    return result;
  }
  std::string onDisk;
  bool missing = false;
  std::string why;
  if (!ReadAll(s.Info.File, onDisk, missing, why)) {
    // A file removed since it was read is a conflict too: the host decides.
    result.Outcome = missing ? SaveResult::Status::Conflict : SaveResult::Status::Failed;
    result.Message = why;
    return result;
  }
  if (onDisk.size() != s.Size || detail::ContentHash(onDisk) != s.Hash) {
    result.Outcome = SaveResult::Status::Conflict;
    result.Message = "it was changed on disk since it was read";
    return result;
  }
  if (!s.Info.Modified) {
    result.Outcome = SaveResult::Status::Saved;  // the file is what the set holds
    return result;
  }
  const std::string text = Text(source);
  if (!WriteAtomically(Resolved(s.Info.File), text, result.Message)) return result;
  Saved(s, text);
  d->SourceInfo[source] = s.Info;
  result.Outcome = SaveResult::Status::Saved;
  return result;
}

SaveResult CalendarSet::Save(std::size_t source, const std::string& path) {
  if (source >= d->Sources.size()) throw Error("there is no calendar " + std::to_string(source));
  detail::LoadedSource& s = d->Sources[source];
  SaveResult result;
  result.File = path;
  std::string text;
  try {
    text = Text(source);
  } catch (const Error& e) {
    result.Message = e.what();
    return result;
  }
  if (!WriteAtomically(Resolved(path), text, result.Message)) return result;
  s.FromFile = true;
  s.Info.File = path;
  Saved(s, text);
  d->SourceInfo[source] = s.Info;
  result.Outcome = SaveResult::Status::Saved;
  return result;
}

}  // namespace hebdora::ical
