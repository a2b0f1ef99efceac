// SPDX-License-Identifier: MIT
// Language resource modules: which resource library a package file has for
// the current locale, and the lookup of resources in it.
#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#include "packages/DynamicLibrary.h"
#include "vcl50/Packages.h"

namespace vcl {

namespace {

// Finds the language library that belongs to a package file and looks resources up in it. The
// locale from the environment is split and checked, then turned into names from the most specific
// to the most general. Each name gives a candidate file beside the module, and the TResourceModule
// constructor keeps the first one that opens and has a lookup function. Each failure on the way
// leaves the object without a library, in which case Find returns an empty span.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool AllOf(std::string_view text, bool (*accept)(char)) {
  for (const char c : text)
    if (!accept(c)) return false;
  return true;
}

// Both names lead to the same file (a resource name linked to the module itself).
bool SameFile(const String& a, const String& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool IsNamePart(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '_'; }
bool IsTerritoryPart(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

// The locale in force for messages, as the C library would pick it.
std::string_view LocaleFromEnvironment() {
  // A variable set to an empty text counts as unset. The result is a view into the environment,
  // not a copy.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return value;
  return {};
}

}  // namespace

// For de_AT.UTF-8@euro the result is de_AT@euro, de_AT, de@euro, de: the codeset is checked but
// dropped. A malformed part gives an empty list instead of a partial one.
std::vector<String> ResourceLocaleNames() {
  std::string_view name = LocaleFromEnvironment();
  std::string_view modifier;
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
    // The names become part of a file path, so a part holding a slash or a dot is refused.
    if (modifier.empty() || !AllOf(modifier, IsNamePart)) return {};
  }
  if (const auto dot = name.find('.'); dot != std::string_view::npos) {
    const std::string_view codeset = name.substr(dot + 1);
    if (codeset.empty() || !AllOf(codeset, IsNamePart)) return {};
    name = name.substr(0, dot);
  }
  std::string_view language = name;
  std::string_view territory;
  if (const auto underscore = name.find('_'); underscore != std::string_view::npos) {
    language = name.substr(0, underscore);
    territory = name.substr(underscore + 1);
    if (territory.size() < 2 || territory.size() > 3 || !AllOf(territory, IsTerritoryPart))
      return {};
  }
  // Also refuses "C" and "POSIX": no language has a one-letter or five-letter code.
  if (language.size() < 2 || language.size() > 3 || !AllOf(language, IsAsciiLetter)) return {};

  std::vector<String> names;
  auto add = [&names](std::string_view base, std::string_view mod) {
    String candidate(base);
    if (!mod.empty()) candidate.append("@").append(mod);
    // Without a territory the full name equals the language, and each name would otherwise be
    // listed twice.
    for (const auto& known : names)
      if (known == candidate) return;
    names.push_back(std::move(candidate));
  };
  const String full = territory.empty() ? String(language) : String(name);
  if (!modifier.empty()) add(full, modifier);
  add(full, {});
  if (!modifier.empty()) add(language, modifier);
  add(language, {});
  return names;
}

std::vector<String> ResourceModuleFileNames(const String& ModuleFileName) {
  const auto slash = ModuleFileName.rfind('/');
  const std::size_t nameStart = slash == String::npos ? 0 : slash + 1;
  // The search starts after the last slash, so a directory with .so in its name is not cut. For
  // de, /lib/libfoo.so.1 gives /lib/libfoo.de.so, and a name without .so, such as /opt/app, gives
  // /opt/app.de.so.
  const auto so = ModuleFileName.find(".so", nameStart);
  const String stem = ModuleFileName.substr(0, so == String::npos ? String::npos : so);
  std::vector<String> files;
  if (ModuleFileName.size() == nameStart) return files;
  for (const String& locale : ResourceLocaleNames()) files.push_back(stem + "." + locale + ".so");
  return files;
}

TResourceModule::TResourceModule(const String& ModuleFileName) noexcept {
  try {
    for (const String& file : ResourceModuleFileNames(ModuleFileName)) {
      // Such a link would make the module serve as its own resource library.
      if (SameFile(file, ModuleFileName)) continue;
      HMODULE handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) continue;
      void* find =
          packages::OwnSymbol(handle, packages::LinkMapOfHandle(handle), "FindPackageResource");
      // A library without the lookup function is closed again and the next, more general name is
      // tried.
      if (!find) {
        dlclose(handle);
        continue;
      }
      FHandle = handle;
      FFind = packages::AsProc<FindProc>(find);
      FFileName = file;
      return;
    }
  } catch (...) {
    // Out of memory while building the names: go without a resource library.
  }
}

TResourceModule::~TResourceModule() {
  if (FHandle) dlclose(FHandle);
}

// The span covers the memory the library's function pointed to; nothing is copied. An exception
// from that function is turned into an empty result, since leaving a noexcept method would end the
// program.
std::span<const std::uint8_t> TResourceModule::Find(const char* Name, int Kind) const noexcept {
  if (!FFind || !Name) return {};
  try {
    std::size_t size = 0;
    const unsigned char* data = FFind(Name, Kind, &size);
    if (!data || size == 0) return {};
    return {data, size};
  } catch (...) {
    return {};
  }
}

}  // namespace vcl
