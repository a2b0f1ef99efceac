// SPDX-License-Identifier: MIT
// The version record format (resource VS_VERSION_INFO).
#include <string>

#include "packages/Quoting.h"
#include "packages/Utf16.h"
#include "vcl50/Packages.h"

namespace vcl {

using packages::Quoted;
using packages::Utf16;
using packages::Utf8;

namespace {

// Converts a TVersionInfo to and from a tree of blocks, each with a length, a value length, a
// type, a key, a value and children. WriteVersionInfo checks the texts, then nests the Open and
// Close calls of one BlockWriter. ReadVersionInfo lets ReadBlock parse the whole tree and then
// picks the blocks it knows by their keys. The writer aligns from the start of its buffer and the
// reader from the start of each block; the two agree because every block starts at a multiple of
// 4.
constexpr Word kBinaryBlock = 0;
constexpr Word kTextBlock = 1;
constexpr Word kFixedInfoSize = 13 * 4;

class BlockWriter {
 public:
  std::vector<std::uint8_t> Bytes;

  // Low byte first, whatever the byte order of the machine; Read16 is the counterpart.
  void Word16(Word value) {
    Bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    Bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void DWord(Cardinal value) {
    Word16(static_cast<Word>(value & 0xFFFF));
    Word16(static_cast<Word>(value >> 16));
  }
  void Text(const std::u16string& text) {
    for (const char16_t unit : text) Word16(static_cast<Word>(unit));
    Word16(0);
  }
  void Align() {
    while (Bytes.size() % 4 != 0) Bytes.push_back(0);
  }
  // Starts a block; returns where it begins, for Close.
  std::size_t Open(const String& key, Word valueLength, Word type) {
    // The padding before a block belongs to its parent. The length is written as 0 and filled in
    // by Close. For the key Translation the header and the terminated key take 6 + 24 = 30 bytes,
    // so the value starts at 32.
    Align();
    const std::size_t start = Bytes.size();
    Word16(0);
    Word16(valueLength);
    Word16(type);
    Text(Utf16(key));
    Align();
    return start;
  }
  // Needs the position Open returned, and inner blocks must be closed before outer ones, as the
  // length covers everything written since. Padding added later, by the next Open, is not counted.
  void Close(std::size_t start) {
    const std::size_t length = Bytes.size() - start;
    if (length > 0xFFFF) throw EPackageError("version record: a block is longer than 65535 bytes");
    Bytes[start] = static_cast<std::uint8_t>(length & 0xFF);
    Bytes[start + 1] = static_cast<std::uint8_t>(length >> 8);
  }
};

String Hex4(Word value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  String out(4, '0');
  // Fills from the right and keeps leading zeros, so 0x409 gives 0409.
  for (int i = 3; i >= 0; --i, value = static_cast<Word>(value >> 4))
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return out;
}

// Value is a view into the bytes being read, so they must outlive the block.
struct Block {
  Word ValueLength = 0;
  Word Type = 0;
  String Key;
  std::span<const std::uint8_t> Value;
  std::vector<Block> Children;
};

EPackageError Malformed(const String& what) {
  return EPackageError("invalid version record: " + what);
}

// Does no range check: the caller makes sure that at + 1 lies inside the data.
Word Read16(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<Word>(data[at] | data[at + 1] << 8);
}

constexpr std::size_t AlignUp(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// The data may run on past the block; the length field decides where it ends, and all later checks
// are against that length. The root has depth 0, and the limit bounds the recursion on nested
// input.
Block ReadBlock(std::span<const std::uint8_t> data, int depth) {
  if (depth > 8) throw Malformed("blocks nested too deeply");
  if (data.size() < 6) throw Malformed("a block is cut short");
  const std::size_t length = Read16(data, 0);
  if (length < 6 || length > data.size()) throw Malformed("a block has an impossible length");
  data = data.first(length);
  Block block;
  block.ValueLength = Read16(data, 2);
  block.Type = Read16(data, 4);
  std::size_t at = 6;
  std::u16string key;
  for (;; at += 2) {
    if (at + 2 > length) throw Malformed("a key is not terminated");
    const Word unit = Read16(data, at);
    if (unit == 0) break;
    key.push_back(static_cast<char16_t>(unit));
  }
  block.Key = Utf8(key);
  at = AlignUp(at + 2);
  // A text block counts its value in 16-bit units, other blocks in bytes: a value length of 5
  // means 10 bytes of text.
  const std::size_t valueBytes = block.Type == kTextBlock ? std::size_t{block.ValueLength} * 2
                                                          : std::size_t{block.ValueLength};
  // Alignment can move the position past the end of a block that stops at its key, which is an
  // error only if a value should follow.
  if (valueBytes > 0) {
    if (at + valueBytes > length)
      throw Malformed("the value of " + Quoted(block.Key) + " is cut short");
    block.Value = data.subspan(at, valueBytes);
  }
  at = AlignUp(at + valueBytes);
  while (at < length) {
    Block child = ReadBlock(data.subspan(at), depth + 1);
    // ReadBlock has accepted this child, so its length is at least 6 and the loop moves forward
    // each time.
    at = AlignUp(at + Read16(data, at));
    block.Children.push_back(std::move(child));
  }
  return block;
}

// Ends at the first NUL or at the end of the value, so a missing terminator is accepted.
String TextValue(const Block& block) {
  std::u16string text;
  for (std::size_t at = 0; at + 1 < block.Value.size(); at += 2) {
    const Word unit = Read16(block.Value, at);
    if (unit == 0) break;
    text.push_back(static_cast<char16_t>(unit));
  }
  return Utf8(text);
}

// Needs four characters from that position on; the caller has checked that the key has eight. For
// 040904E4, position 0 gives 0x0409 and position 4 gives 0x04E4.
Word HexWord(const String& text, std::size_t from) {
  Word value = 0;
  for (std::size_t i = from; i < from + 4; ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    if (digit < 0) throw Malformed("string table key " + Quoted(text) + " is not 8 hex digits");
    value = static_cast<Word>(value << 4 | digit);
  }
  return value;
}

}  // namespace

// Tables with the same language and code page are searched in turn and the first exact key match
// wins. The pointer leads into this object, so changing its tables can invalidate it.
const String* TVersionInfo::Find(Word Language, Word CodePage, const String& Key) const {
  for (const auto& table : StringTables) {
    if (table.Language != Language || table.CodePage != CodePage) continue;
    for (const auto& entry : table.Strings)
      if (entry.Key == Key) return &entry.Value;
  }
  return nullptr;
}

// Each half holds two 16-bit numbers, the high one first: 0x00050000 and 0x0006000C give 5.0.6.12.
String VersionText(Cardinal MS, Cardinal LS) {
  return std::to_string(MS >> 16) + "." + std::to_string(MS & 0xFFFF) + "." +
         std::to_string(LS >> 16) + "." + std::to_string(LS & 0xFFFF);
}

namespace {

// The reader ends a key or a value at its first NUL, so a text holding one
// would not come back as written.
String ShownWithNul(const String& text) {
  String shown;
  // Shown as a backslash and a zero, since a real NUL would cut the message short when read as a C
  // string.
  for (const char c : text) shown += c == '\0' ? String("\\0") : String(1, c);
  return Quoted(shown);
}

void CheckWritable(const TVersionInfo& Info) {
  if (Info.Fixed.Signature != TFixedFileInfo{}.Signature)
    throw EPackageError("version record: the fixed part's signature is not 0xFEEF04BD");
  for (const auto& table : Info.StringTables)
    for (const auto& entry : table.Strings) {
      if (entry.Key.find('\0') != String::npos)
        throw EPackageError("version record: the key " + ShownWithNul(entry.Key) +
                            " holds a NUL character");
      if (entry.Value.find('\0') != String::npos)
        throw EPackageError("version record: the value of " + ShownWithNul(entry.Key) +
                            " holds a NUL character");
    }
}

}  // namespace

std::vector<std::uint8_t> WriteVersionInfo(const TVersionInfo& Info) {
  CheckWritable(Info);
  BlockWriter out;
  const std::size_t root = out.Open(VersionResourceName, kFixedInfoSize, kBinaryBlock);
  const TFixedFileInfo& f = Info.Fixed;
  // The order is part of the format and must stay the same as in the assignment to f in
  // ReadVersionInfo.
  for (const Cardinal value : {f.Signature, f.StrucVersion, f.FileVersionMS, f.FileVersionLS,
                               f.ProductVersionMS, f.ProductVersionLS, f.FileFlagsMask, f.FileFlags,
                               f.FileOS, f.FileType, f.FileSubtype, f.FileDateMS, f.FileDateLS})
    out.DWord(value);
  if (!Info.StringTables.empty()) {
    const std::size_t fileInfo = out.Open("StringFileInfo", 0, kTextBlock);
    for (const auto& table : Info.StringTables) {
      const std::size_t tableStart =
          out.Open(Hex4(table.Language) + Hex4(table.CodePage), 0, kTextBlock);
      for (const auto& entry : table.Strings) {
        const std::u16string value = Utf16(entry.Value);
        // The length counts the terminator and must fit 16 bits, or the cast below would wrap. The
        // value 1.0 gets the length 4.
        if (value.size() + 1 > 0xFFFF)
          throw EPackageError("version record: the value of " + Quoted(entry.Key) + " is too long");
        const std::size_t start =
            out.Open(entry.Key, static_cast<Word>(value.size() + 1), kTextBlock);
        out.Text(value);
        out.Close(start);
      }
      out.Close(tableStart);
    }
    out.Close(fileInfo);
  }
  if (!Info.Translations.empty()) {
    const std::size_t varInfo = out.Open("VarFileInfo", 0, kTextBlock);
    // Counted in bytes, four for each pair; 16384 pairs would wrap to 0 in the cast.
    if (Info.Translations.size() * 4 > 0xFFFF)
      throw EPackageError("version record: too many translations");
    const std::size_t var =
        out.Open("Translation", static_cast<Word>(Info.Translations.size() * 4), kBinaryBlock);
    for (const auto& t : Info.Translations) {
      out.Word16(t.Language);
      out.Word16(t.CodePage);
    }
    out.Close(var);
    out.Close(varInfo);
  }
  out.Close(root);
  // Bytes is a member of a local object, so without the move it would be copied.
  return std::move(out.Bytes);
}

// Bytes after the root block and child blocks with unknown keys are ignored, while a known block
// with bad contents raises an error.
TVersionInfo ReadVersionInfo(std::span<const std::uint8_t> data) {
  const Block root = ReadBlock(data, 0);
  if (root.Key != VersionResourceName)
    throw Malformed("the root block is not " + Quoted(VersionResourceName));
  if (root.Value.size() != kFixedInfoSize) throw Malformed("the fixed part has the wrong size");
  TVersionInfo info;
  Cardinal words[13];
  // Each field is put together from two 16-bit halves, the low one first, as DWord writes them.
  for (std::size_t i = 0; i < 13; ++i)
    words[i] = static_cast<Cardinal>(Read16(root.Value, i * 4)) |
               static_cast<Cardinal>(Read16(root.Value, i * 4 + 2)) << 16;
  TFixedFileInfo& f = info.Fixed;
  f = {words[0], words[1], words[2], words[3],  words[4],  words[5], words[6],
       words[7], words[8], words[9], words[10], words[11], words[12]};
  if (f.Signature != 0xFEEF04BD) throw Malformed("the fixed part has the wrong signature");
  for (const Block& child : root.Children) {
    if (child.Key == "StringFileInfo") {
      for (const Block& tableBlock : child.Children) {
        // Must come before the HexWord calls, which index the key without checking its size.
        if (tableBlock.Key.size() != 8)
          throw Malformed("string table key " + Quoted(tableBlock.Key) + " is not 8 hex digits");
        TVersionStringTable table;
        table.Language = HexWord(tableBlock.Key, 0);
        table.CodePage = HexWord(tableBlock.Key, 4);
        for (const Block& entry : tableBlock.Children)
          table.Strings.push_back({entry.Key, TextValue(entry)});
        info.StringTables.push_back(std::move(table));
      }
    } else if (child.Key == "VarFileInfo") {
      for (const Block& var : child.Children) {
        if (var.Key != "Translation") continue;
        // Each pair takes four bytes, so the loop below cannot read past the end.
        if (var.Value.size() % 4 != 0) throw Malformed("the translation list is not made of pairs");
        for (std::size_t at = 0; at < var.Value.size(); at += 4)
          info.Translations.push_back({Read16(var.Value, at), Read16(var.Value, at + 2)});
      }
    }
  }
  return info;
}

}  // namespace vcl
