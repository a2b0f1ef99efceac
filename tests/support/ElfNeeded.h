// SPDX-License-Identifier: MIT
// The direct dependencies of a shared library, read from its ELF dynamic
// section: for the tests that prove a library needs no toolkit.
#pragma once
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace hebdora_test {

// The DT_NEEDED entries of a 64-bit little-endian shared object.
inline std::vector<std::string> NeededLibraries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  auto at = [&file](std::size_t offset, std::size_t size) {
    if (offset > file.size() || size > file.size() - offset)
      throw std::runtime_error("truncated ELF file");
    return file.data() + offset;
  };
  Elf64_Ehdr header;
  std::memcpy(&header, at(0, sizeof header), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    throw std::runtime_error(path + " is not a 64-bit ELF file");
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i)
    std::memcpy(&sections[i], at(header.e_shoff + i * header.e_shentsize, sizeof(Elf64_Shdr)),
                sizeof(Elf64_Shdr));
  std::vector<std::string> needed;
  for (const auto& section : sections) {
    if (section.sh_type != SHT_DYNAMIC) continue;
    const Elf64_Shdr& strings = sections.at(section.sh_link);
    for (std::size_t off = 0; off + sizeof(Elf64_Dyn) <= section.sh_size;
         off += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, at(section.sh_offset + off, sizeof entry), sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_NEEDED) continue;
      const char* name = at(strings.sh_offset + entry.d_un.d_val, 1);
      needed.emplace_back(name, strnlen(name, file.data() + file.size() - name));
    }
  }
  return needed;
}

}  // namespace hebdora_test
