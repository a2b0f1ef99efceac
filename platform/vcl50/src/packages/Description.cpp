// SPDX-License-Identifier: MIT
// The package description format (resource PACKAGEINFO).
#include <algorithm>

#include "packages/Quoting.h"
#include "vcl50/Packages.h"

namespace vcl {

using packages::Quoted;

namespace {

// A forward-only cursor over bytes it does not own, so the data must outlive the reader. Each read
// checks what is left before it moves FPos, which therefore never passes the end and keeps the
// subtraction in Remaining from wrapping.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : FData(data) {}

  std::size_t Remaining() const noexcept { return FData.size() - FPos; }

  std::uint8_t Byte(const char* what) {
    Need(1, what);
    return FData[FPos++];
  }
  Cardinal DWord(const char* what) {
    Need(4, what);
    Cardinal value = 0;
    // The lowest byte comes first in the data whatever the host's byte order: 01 02 00 00 gives
    // 0x201.
    for (int i = 3; i >= 0; --i) value = value << 8 | FData[FPos + static_cast<std::size_t>(i)];
    FPos += 4;
    return value;
  }
  String Name(const char* what) {
    // The window holds 255 characters and the closing zero. If no zero is found, a window under
    // 256 bytes means the data ended first; a full one means the name is too long.
    const std::size_t limit = std::min<std::size_t>(Remaining(), 256);
    const auto begin = FData.begin() + static_cast<std::ptrdiff_t>(FPos);
    const auto end = std::find(begin, begin + static_cast<std::ptrdiff_t>(limit), std::uint8_t{0});
    if (end == begin + static_cast<std::ptrdiff_t>(limit))
      throw EPackageError(String("invalid package description: ") + what +
                          (limit < 256 ? " is cut short" : " is longer than 255 bytes"));
    if (end == begin)
      throw EPackageError(String("invalid package description: ") + what + " is empty");
    String name(begin, end);
    FPos += name.size() + 1;
    return name;
  }

 private:
  void Need(std::size_t count, const char* what) const {
    if (Remaining() < count)
      throw EPackageError(String("invalid package description: ") + what + " is cut short");
  }

  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
};

// Reads the count as signed, so FF FF FF FF is refused as -1. With 10 bytes left after it, a count
// of 5 passes and 6 is refused before the caller's loop starts.
std::size_t ReadCount(ByteReader& reader, const char* what) {
  const auto count = static_cast<Integer>(reader.DWord(what));
  if (count < 0) throw EPackageError(String("invalid package description: negative ") + what);
  // Each entry takes at least two bytes; a larger count cannot be honest.
  if (static_cast<std::size_t>(count) > reader.Remaining() / 2)
    throw EPackageError(String("invalid package description: ") + what + " exceeds the data");
  return static_cast<std::size_t>(count);
}

void CheckHash(const String& name, std::uint8_t hash) {
  if (PackageNameHash(name) != hash)
    throw EPackageError("invalid package description: the hash of " + Quoted(name) +
                        " does not match");
}

}  // namespace

// Reads strictly in storage order and returns only if every byte is used; the shortest valid input
// is 12 bytes, the flags and two zero counts. Names are copied, so the result does not depend on
// data afterwards.
TPackageDescription ReadPackageInfo(std::span<const std::uint8_t> data) {
  ByteReader reader(data);
  TPackageDescription description;
  description.Flags = reader.DWord("the flags");
  const std::size_t requireCount = ReadCount(reader, "the count of required packages");
  for (std::size_t i = 0; i < requireCount; ++i) {
    TPackageName entry;
    entry.Hash = reader.Byte("a required package");
    entry.Name = reader.Name("a required package name");
    CheckHash(entry.Name, entry.Hash);
    description.Requires.push_back(std::move(entry));
  }
  const std::size_t containCount = ReadCount(reader, "the count of contained units");
  for (std::size_t i = 0; i < containCount; ++i) {
    TUnitName entry;
    // Unlike a required package, a unit has a flags byte ahead of its hash; swapping these reads
    // would make CheckHash compare the wrong byte.
    entry.Flags = reader.Byte("a contained unit");
    entry.Hash = reader.Byte("a contained unit");
    entry.Name = reader.Name("a contained unit name");
    CheckHash(entry.Name, entry.Hash);
    description.Contains.push_back(std::move(entry));
  }
  if (reader.Remaining() != 0) throw EPackageError("invalid package description: trailing bytes");
  return description;
}

}  // namespace vcl
