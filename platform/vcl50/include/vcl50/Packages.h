// SPDX-License-Identifier: MIT
// Packages: the component palette that designers read, the module list, the
// package loader, package resources, language resource modules, the package
// description format and the version record format. Each part is a file of
// its own in src/packages/.
//
// A package is a shared library that exports, with C linkage and default
// visibility:
//
//   void Initialize();                      starts the package's units
//   void Finalize();                        stops them, in reverse order
//   const vcl::PackageInfoTable* GetPackageInfoTable();   the unit table
//   const unsigned char* FindPackageResource(const char* name, int kind,
//                                            std::size_t* size);
//
// and, when it has components to offer, `void Register()`, which only a
// designer calls (through RegisterPackage). FindPackageResource returns the
// bytes of the named resource of the given kind, or nullptr; every package
// has a "PACKAGEINFO" resource of kind RT_RCDATA, its description.
//
// Everything here runs on the user-interface thread; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "vcl50/Classes.h"
#include "vcl50/SysUtils.h"
#include "vcl50/Vcl50Export.h"

namespace vcl {

// Raised by the loader, the palette registry and the readers of package
// resources. The message names the package or class concerned.
class VCL50_EXPORT EPackageError : public Exception {
  using Exception::Exception;
};

// A loaded module: the handle the dynamic loader gave for it. nullptr stands
// for the program itself (code linked in rather than loaded).
using HMODULE = void*;

// ---- Component palette ------------------------------------------------------

// What a designer needs of a component class: its name and a way to create an
// instance with an owner. Packages define these as static objects, so a
// descriptor lives exactly as long as its package stays loaded.
struct TComponentClass {
  const char* ClassName;
  TComponent* (*Create)(TComponent* AOwner);
};

// Puts the classes on the palette page, after those already there, in the
// given order. Each class is recorded with the module whose code holds its
// descriptor, so unloading that module takes it off the palette again.
// Registering a descriptor that is already registered changes nothing.
// Raises EPackageError, registering none of the classes, for an empty page
// name, a null descriptor, a descriptor without name or factory, or a class
// name (compared without regard to case) already taken by another descriptor.
VCL50_EXPORT void RegisterComponents(const String& Page,
                                     std::span<const TComponentClass* const> ComponentClasses);
VCL50_EXPORT void RegisterComponents(
    const String& Page, std::initializer_list<const TComponentClass*> ComponentClasses);

// Pages that hold at least one class, in the order they were first used.
VCL50_EXPORT std::vector<String> PalettePages();
// The classes of a page in registration order; empty for an unknown page.
VCL50_EXPORT std::vector<const TComponentClass*> PaletteClasses(const String& Page);
// The registered class of that name (without regard to case), or nullptr.
VCL50_EXPORT const TComponentClass* FindComponentClass(const String& ClassName);
// The page a class is registered on; empty when it is not registered.
VCL50_EXPORT String ComponentClassPage(const TComponentClass* ComponentClass);
// Takes every class whose descriptor lies in Module, a loaded package, off the
// palette; nullptr takes those whose descriptors lie in no loaded package.
VCL50_EXPORT void UnRegisterModuleClasses(HMODULE Module);

// ---- Module list --------------------------------------------------------------

struct TLibModule {
  HMODULE Instance = nullptr;
  String FileName;
};

// Adds a module to the list; a module already listed is not added twice.
VCL50_EXPORT void RegisterModule(HMODULE Instance, const String& FileName);
// Removes it; a module not listed is ignored.
VCL50_EXPORT void UnregisterModule(HMODULE Instance);
// The listed modules, in the order they were registered.
VCL50_EXPORT std::vector<TLibModule> Modules();

// ---- Loader ----------------------------------------------------------------------

// Opens the package library at Name (a path, or a file name the dynamic loader
// searches for), checks that it is a package, adds it to the module list and
// runs its Initialize. Loading a package that is already loaded returns the
// same handle and only counts the use. Raises EPackageError when the library
// cannot be opened, lacks an entry point of its own, has no valid description,
// is not a package module, contains a unit that a loaded package already
// contains, or fails to initialize, and when one of its entry points raises;
// nothing then stays registered or open, not even a class that the library
// registered from a static constructor.
VCL50_EXPORT HMODULE LoadPackage(const String& Name);
// Counts one use off; the last one takes the package's classes off the
// palette, runs Finalize, removes the module from the list and closes the
// library. Raises EPackageError for a handle that is not a loaded package and
// (after completing the unload) when Finalize fails.
VCL50_EXPORT void UnloadPackage(HMODULE Module);
// True when Module is a package loaded by LoadPackage.
VCL50_EXPORT bool IsPackageLoaded(HMODULE Module);
// How many LoadPackage calls the package has not yet seen undone; 0 when not loaded.
VCL50_EXPORT Integer PackageLoadCount(HMODULE Module);
// The designer's step: runs the package's exported Register, which puts its
// classes on the palette. Raises EPackageError when Module is not a loaded
// package or exports no Register of its own. Applications never call this.
VCL50_EXPORT void RegisterPackage(HMODULE Module);

// ---- Unit tables and start-up --------------------------------------------------

// One unit of a package: its initialization and finalization (either may be
// null). Each procedure keeps its own use counter, so a unit that several
// packages share starts with its first user and stops with its last.
struct PackageUnitEntry {
  const char* UnitName;
  void (*Init)();
  void (*FInit)();
};

struct PackageInfoTable {
  Integer UnitCount;
  const PackageUnitEntry* UnitInfo;
};

// Runs the initializations in table order. When one raises, the units already
// initialized are finalized in reverse order and the exception passes on.
VCL50_EXPORT void PackageLoad(const PackageInfoTable* Table);
// Runs the finalizations in reverse table order. Every unit is finalized even
// when one raises; the first exception then passes on.
VCL50_EXPORT void PackageUnload(const PackageInfoTable* Table);
// The unit table of a loaded package.
VCL50_EXPORT const PackageInfoTable* GetPackageInfoTable(HMODULE Module);

// ---- Resources ---------------------------------------------------------------------

constexpr int RT_BITMAP = 2;
constexpr int RT_RCDATA = 10;
constexpr int RT_VERSION = 16;

// Name of the version resource (kind RT_VERSION) and of the description (RT_RCDATA).
constexpr const char* VersionResourceName = "VS_VERSION_INFO";
constexpr const char* PackageInfoResourceName = "PACKAGEINFO";

// The bytes of a resource of a loaded package; empty when it has none of that
// name and kind. The bytes stay valid while the package stays loaded. Raises
// EPackageError when Module is not a loaded package.
VCL50_EXPORT std::span<const std::uint8_t> FindResource(HMODULE Module, const String& Name,
                                                        int Kind);

// ---- Language resource modules ------------------------------------------------------
//
// A package's resources may come in a language of their own from a resource
// library beside the package file, named after the package file's stem and a
// locale name:
//
//   <directory>/<stem>.<locale>.so      e.g. /usr/lib/libHebdorapk.de_DE.so
//
// where <stem> is the file name up to its first ".so" (the whole name when it
// has none). The locale is the first non-empty one of the environment
// variables LC_ALL, LC_MESSAGES and LANG. A name of the form
// language[_TERRITORY][.codeset][@modifier] is tried as
// language_TERRITORY@modifier, language_TERRITORY, language@modifier and
// language, in that order, leaving out the parts it lacks and repeats; the
// codeset plays no part. "C" and "POSIX", and a name of any other form (one
// that could reach outside the directory, say), ask for no resource library.
// A resource library is a shared library that exports, with C linkage, a
// FindPackageResource of the package's signature; it needs nothing else.

// The locale names to try, in order; empty when the locale asks for none.
VCL50_EXPORT std::vector<String> ResourceLocaleNames();
// The resource library files to try for the module file ModuleFileName, in order.
VCL50_EXPORT std::vector<String> ResourceModuleFileNames(const String& ModuleFileName);

// The resource library of a module for the current locale, from the first of
// ResourceModuleFileNames that opens and exports a FindPackageResource of its
// own; none when no candidate does. Freed when destroyed. Never raises: a
// package makes one while it is being attached, where nothing may escape.
class VCL50_EXPORT TResourceModule {
 public:
  explicit TResourceModule(const String& ModuleFileName) noexcept;
  ~TResourceModule();
  TResourceModule(const TResourceModule&) = delete;
  TResourceModule& operator=(const TResourceModule&) = delete;

  // The library's handle and file name; nullptr and empty when there is none.
  HMODULE Handle() const noexcept { return FHandle; }
  const String& FileName() const noexcept { return FFileName; }
  // The bytes of a resource of the library; empty when there is no library,
  // it has no such resource, or its lookup raises.
  std::span<const std::uint8_t> Find(const char* Name, int Kind) const noexcept;

 private:
  using FindProc = const unsigned char* (*)(const char* name, int kind, std::size_t* size);
  HMODULE FHandle = nullptr;
  FindProc FFind = nullptr;
  String FFileName;
};

// ---- Package description (resource PACKAGEINFO) ------------------------------------
//
// Layout, little-endian, no padding:
//   Cardinal Flags; Integer RequiresCount;
//   RequiresCount x { Byte Hash; char Name[]; '\0' }
//   Integer ContainsCount;
//   ContainsCount x { Byte UnitFlags; Byte Hash; char Name[]; '\0' }
// Names are 1 to 255 bytes. Hash is PackageNameHash(Name).

// Package flags.
constexpr Cardinal pfNeverBuild = 0x00000001;
constexpr Cardinal pfDesignOnly = 0x00000002;
constexpr Cardinal pfRunOnly = 0x00000004;
constexpr Cardinal pfIgnoreDupUnits = 0x00000008;
constexpr Cardinal pfModuleTypeMask = 0xC0000000;
constexpr Cardinal pfExeModule = 0x00000000;
constexpr Cardinal pfPackageModule = 0x40000000;
constexpr Cardinal pfLibraryModule = 0x80000000;
constexpr Cardinal pfProducerMask = 0x0C000000;
constexpr Cardinal pfProducerUndefined = 0x04000000;
constexpr Cardinal pfProducerNative = 0x0C000000;  // the class library's own compiler

// Unit flags.
constexpr std::uint8_t ufMainUnit = 0x01;
constexpr std::uint8_t ufPackageUnit = 0x02;
constexpr std::uint8_t ufWeakUnit = 0x04;
constexpr std::uint8_t ufImplicitUnit = 0x10;

// The one-byte hash of a package or unit name: starting from 0, for each byte
// of the name with ASCII letters upper-cased, rotate the 8-bit hash left by 3
// and exclusive-or the byte into it. "Hebdora" and "HEBDORA" hash alike.
constexpr std::uint8_t PackageNameHash(std::string_view name) noexcept {
  std::uint8_t hash = 0;
  for (const char ch : name) {
    auto byte = static_cast<std::uint8_t>(ch);
    if (byte >= 'a' && byte <= 'z') byte = static_cast<std::uint8_t>(byte - 'a' + 'A');
    hash = static_cast<std::uint8_t>(static_cast<std::uint8_t>(hash << 3 | hash >> 5) ^ byte);
  }
  return hash;
}

struct TPackageName {
  String Name;
  std::uint8_t Hash = 0;
};
struct TUnitName {
  String Name;
  std::uint8_t Flags = 0;
  std::uint8_t Hash = 0;
};
struct TPackageDescription {
  Cardinal Flags = 0;
  std::vector<TPackageName> Requires;
  std::vector<TUnitName> Contains;
};

// Reads a description. Raises EPackageError for data that is cut short, has
// trailing bytes, a negative count, a name that is empty, unterminated or
// longer than 255 bytes, or a hash that does not match its name.
VCL50_EXPORT TPackageDescription ReadPackageInfo(std::span<const std::uint8_t> data);
// The description of a loaded package.
VCL50_EXPORT TPackageDescription GetPackageDescription(HMODULE Module);

// ---- Version record (resource VS_VERSION_INFO) --------------------------------------
//
// The standard version-resource layout: nested blocks of
// { Word Length; Word ValueLength; Word Type; UTF-16 key, NUL-terminated;
//   padding to 4 bytes; value; padding to 4 bytes; child blocks }, the root
// "VS_VERSION_INFO" holding the fixed part, then "StringFileInfo" with one
// block per string table (key: language and code page as 8 hex digits) and
// "VarFileInfo" with "Translation" (pairs of language and code page).

struct TFixedFileInfo {
  Cardinal Signature = 0xFEEF04BD;
  Cardinal StrucVersion = 0x00010000;
  Cardinal FileVersionMS = 0;  // major << 16 | minor
  Cardinal FileVersionLS = 0;  // release << 16 | build
  Cardinal ProductVersionMS = 0;
  Cardinal ProductVersionLS = 0;
  Cardinal FileFlagsMask = 0x3F;
  Cardinal FileFlags = 0;
  Cardinal FileOS = 0;
  Cardinal FileType = 0;
  Cardinal FileSubtype = 0;
  Cardinal FileDateMS = 0;
  Cardinal FileDateLS = 0;
  friend bool operator==(const TFixedFileInfo&, const TFixedFileInfo&) = default;
};

struct TVersionString {
  String Key;
  String Value;
  friend bool operator==(const TVersionString&, const TVersionString&) = default;
};

struct TVersionStringTable {
  Word Language = 0;
  Word CodePage = 0;
  std::vector<TVersionString> Strings;  // in stored order
  friend bool operator==(const TVersionStringTable&, const TVersionStringTable&) = default;
};

struct TVersionTranslation {
  Word Language = 0;
  Word CodePage = 0;
  friend bool operator==(const TVersionTranslation&, const TVersionTranslation&) = default;
};

struct VCL50_EXPORT TVersionInfo {
  TFixedFileInfo Fixed;
  std::vector<TVersionStringTable> StringTables;
  std::vector<TVersionTranslation> Translations;

  // The value of Key in the table of that language and code page; nullptr
  // when the table or the key is missing. Keys compare exactly.
  const String* Find(Word Language, Word CodePage, const String& Key) const;
  friend bool operator==(const TVersionInfo&, const TVersionInfo&) = default;
};

// "major.minor.release.build" of a pair of version words.
VCL50_EXPORT String VersionText(Cardinal MS, Cardinal LS);

// Writes and reads the version-resource layout. Texts are UTF-8 here and
// UTF-16 in the bytes. WriteVersionInfo writes only what ReadVersionInfo gives
// back unchanged: it raises EPackageError for a key or value that is not valid
// UTF-8 or holds a NUL character, a fixed part whose signature is not
// 0xFEEF04BD, and a block (a value, a table, the whole record) longer than
// 65535 bytes. ReadVersionInfo raises EPackageError for bytes that are not a
// well-formed version record.
VCL50_EXPORT std::vector<std::uint8_t> WriteVersionInfo(const TVersionInfo& Info);
VCL50_EXPORT TVersionInfo ReadVersionInfo(std::span<const std::uint8_t> data);
// The version record of a loaded package; EPackageError when it has none.
VCL50_EXPORT TVersionInfo GetPackageVersionInfo(HMODULE Module);

}  // namespace vcl
