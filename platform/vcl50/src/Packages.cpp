// Packages: palette registry, module list, package loader, resources,
// description and version record formats.
#include "vcl50/Packages.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "packages/DynamicLibrary.h"

namespace vcl {

namespace {

using FindResourceProc = const unsigned char* (*)(const char* name, int kind, std::size_t* size);
using TableProc = const PackageInfoTable* (*)();
using VoidProc = void (*)();

// One registered class and the page it sits on. Entries stay in the order of registration, which
// is the order the palette functions report.
struct PaletteEntry {
  String Page;
  // Borrowed, and possibly lying inside a loaded library, so the entry has to go before that
  // library is closed.
  const TComponentClass* Class = nullptr;
  // The loader's record of the library that holds the descriptor (nullptr when
  // none does). Kept rather than a package handle, so that a class registered
  // while its library is still being mapped, before LoadPackage lists it, is
  // still known to belong to it.
  const void* LinkMap = nullptr;
};

// A library that has passed the checks of StartNewPackage. Its procedure pointers lead into the
// mapped library, so the record is erased before the last dlclose.
struct LoadedPackage {
  HMODULE Handle = nullptr;
  const void* LinkMap = nullptr;  // the loader's record of the library, to map addresses to it
  // The path the loader reports, or the name given to LoadPackage when it reports none.
  String FileName;
  Integer Count = 0;  // outstanding LoadPackage calls; 0 while finalizing
  VoidProc Initialize = nullptr;
  VoidProc Finalize = nullptr;
  TableProc GetTable = nullptr;
  FindResourceProc FindRes = nullptr;
  TPackageDescription Description;
};

// LoadPackage puts a package into Packages and ModuleList together, and UnloadPackage takes it out
// of both. Palette entries are tied to a package only through the link map, so they can exist
// before the package is listed.
struct PackageState {
  std::vector<PaletteEntry> Palette;
  std::vector<TLibModule> ModuleList;
  std::vector<LoadedPackage> Packages;
};

// Never destroyed: packages may still be unloaded, and classes unregistered,
// from other libraries' static destructors at exit.
PackageState& State() {
  static PackageState* state = new PackageState;
  return *state;
}

// The pointer leads into the vector and is good only until a package is added or removed. Package
// code can do either, so copy what is needed before running it.
LoadedPackage* FindLoaded(HMODULE module) {
  auto& packages = State().Packages;
  const auto it = std::find_if(packages.begin(), packages.end(),
                               [module](const LoadedPackage& p) { return p.Handle == module; });
  return it == packages.end() ? nullptr : &*it;
}

// Count is not looked at, so a package can still reach its unit table and resources while it is
// being finalized.
LoadedPackage& RequireLoaded(HMODULE module) {
  LoadedPackage* package = module ? FindLoaded(module) : nullptr;
  if (!package) throw EPackageError("The module is not a loaded package");
  return *package;
}

using packages::AsProc;
using packages::LinkMapOfAddress;
using packages::LinkMapOfHandle;
using packages::OwnSymbol;

String Quoted(const String& text) { return "'" + text + "'"; }

// Rethrows the exception being handled to learn its type. Call it only inside a catch block,
// because a bare throw with no active exception ends the program. The text returned is a copy and
// does not depend on the exception object.
String CurrentMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

// ---- Component palette ------------------------------------------------------

void RegisterComponents(const String& Page,
                        std::span<const TComponentClass* const> ComponentClasses) {
  // Works in two passes: the first checks every class and the second adds them, so one bad class
  // anywhere in the list leaves the palette as it was.
  auto& palette = State().Palette;
  if (Page.empty()) throw EPackageError("A palette page needs a name");
  for (std::size_t i = 0; i < ComponentClasses.size(); ++i) {
    const TComponentClass* cls = ComponentClasses[i];
    if (!cls) throw EPackageError("Cannot register a null component class on page " + Quoted(Page));
    if (!cls->ClassName || !*cls->ClassName)
      throw EPackageError("Cannot register a component class without a name on page " +
                          Quoted(Page));
    if (!cls->Create)
      throw EPackageError("Component class " + Quoted(cls->ClassName) + " has no factory");
    // A descriptor never clashes with itself, so registering the same class again is allowed. Two
    // different descriptors whose names differ only in case do clash.
    auto clash = [cls](const TComponentClass* other) {
      return other != cls && AnsiSameText(other->ClassName, cls->ClassName);
    };
    // The name must be free on the palette and among the classes before it in this call. For i = 2
    // the second search covers elements 0 and 1.
    const bool taken =
        std::any_of(palette.begin(), palette.end(),
                    [&](const PaletteEntry& e) { return clash(e.Class); }) ||
        std::any_of(ComponentClasses.begin(),
                    ComponentClasses.begin() + static_cast<std::ptrdiff_t>(i), clash);
    if (taken) throw EPackageError("A class named " + Quoted(cls->ClassName) + " already exists");
  }
  for (const TComponentClass* cls : ComponentClasses) {
    // A class that is already known stays on its first page, whatever page is given now. Because
    // the palette is searched anew for each class, a descriptor listed twice in one call is added
    // once.
    const bool known = std::any_of(palette.begin(), palette.end(),
                                   [cls](const PaletteEntry& e) { return e.Class == cls; });
    if (!known) palette.push_back({Page, cls, LinkMapOfAddress(cls)});
  }
}

void RegisterComponents(const String& Page,
                        std::initializer_list<const TComponentClass*> ComponentClasses) {
  RegisterComponents(Page, std::span<const TComponentClass* const>(ComponentClasses.begin(),
                                                                   ComponentClasses.size()));
}

// Pages come in the order in which their first remaining class was registered. A page has no
// record of its own, so it vanishes with its last class.
std::vector<String> PalettePages() {
  std::vector<String> pages;
  for (const auto& entry : State().Palette)
    if (std::find(pages.begin(), pages.end(), entry.Page) == pages.end())
      pages.push_back(entry.Page);
  return pages;
}

std::vector<const TComponentClass*> PaletteClasses(const String& Page) {
  std::vector<const TComponentClass*> classes;
  for (const auto& entry : State().Palette)
    if (entry.Page == Page) classes.push_back(entry.Class);
  return classes;
}

// Ignores case, as the clash check in RegisterComponents does, so at most one entry can match.
const TComponentClass* FindComponentClass(const String& ClassName) {
  for (const auto& entry : State().Palette)
    if (AnsiSameText(entry.Class->ClassName, ClassName)) return entry.Class;
  return nullptr;
}

// An empty result means the class is not registered, since RegisterComponents refuses a page
// without a name.
String ComponentClassPage(const TComponentClass* ComponentClass) {
  for (const auto& entry : State().Palette)
    if (entry.Class == ComponentClass) return entry.Page;
  return {};
}

namespace {

// Takes the classes whose descriptors lie in that library off the palette.
void UnRegisterLibraryClasses(const void* linkMap) {
  // Null marks classes that lie in no library. Without this test they would all match and be taken
  // off together.
  if (!linkMap) return;
  std::erase_if(State().Palette, [linkMap](const PaletteEntry& e) { return e.LinkMap == linkMap; });
}

}  // namespace

// A handle that is not a loaded package changes nothing. It must not fall through to the null
// case, which would strip the program's own classes.
void UnRegisterModuleClasses(HMODULE Module) {
  if (Module) {
    if (const LoadedPackage* package = FindLoaded(Module))
      UnRegisterLibraryClasses(package->LinkMap);
    return;
  }
  // The program's own: every class whose descriptor lies in no loaded package.
  const auto& packages = State().Packages;
  std::erase_if(State().Palette, [&packages](const PaletteEntry& e) {
    return std::none_of(packages.begin(), packages.end(), [&e](const LoadedPackage& p) {
      // A null link map belongs to no package, so it must not count as a match even if a package
      // record held null too.
      return e.LinkMap && p.LinkMap == e.LinkMap;
    });
  });
}

// ---- Module list --------------------------------------------------------------

void RegisterModule(HMODULE Instance, const String& FileName) {
  // The first registration wins: listing the same instance again keeps the old file name.
  auto& list = State().ModuleList;
  const bool listed = std::any_of(
      list.begin(), list.end(), [Instance](const TLibModule& m) { return m.Instance == Instance; });
  if (!listed) list.push_back({Instance, FileName});
}

// Removing an instance that is not listed does nothing. LoadPackage relies on that when a package
// fails before it was listed.
void UnregisterModule(HMODULE Instance) {
  std::erase_if(State().ModuleList,
                [Instance](const TLibModule& m) { return m.Instance == Instance; });
}

// Returns a copy, so the caller can load or unload packages while going through it.
std::vector<TLibModule> Modules() { return State().ModuleList; }

// Goes from the address to the loader's record and from there to the package. An address in the
// program or in a library that is not a listed package gives null. A package is listed before its
// Initialize runs, but not yet while its static constructors run.
HMODULE FindModuleOfAddress(const void* address) {
  const void* map = LinkMapOfAddress(address);
  if (!map) return nullptr;
  for (const auto& package : State().Packages)
    if (package.LinkMap == map) return package.Handle;
  return nullptr;
}

// ---- Loader ----------------------------------------------------------------------

namespace {

// Closes the library on every path out of LoadPackage that does not keep it.
class LibraryGuard {
 public:
  explicit LibraryGuard(HMODULE handle) : FHandle(handle) {}
  ~LibraryGuard() {
    if (FHandle) dlclose(FHandle);
  }
  // A copy would close the same reference twice.
  LibraryGuard(const LibraryGuard&) = delete;
  LibraryGuard& operator=(const LibraryGuard&) = delete;
  // Gives up the dlopen reference, leaving null so that the destructor does nothing. LoadPackage
  // calls it only once a count in the package list stands for that reference.
  HMODULE Release() noexcept { return std::exchange(FHandle, nullptr); }

 private:
  HMODULE FHandle;
};

// Every package contains its own start-up unit; it never counts as a duplicate.
bool IsStartUpUnit(const String& name) { return AnsiSameText(name, "SysInit"); }

// Has to run before the new package is listed, or each of its units would be found to clash with
// itself. Unit names are compared without regard to case.
void CheckForDuplicateUnits(const String& name, const TPackageDescription& description) {
  for (const auto& unit : description.Contains) {
    if (IsStartUpUnit(unit.Name)) continue;
    for (const auto& loaded : State().Packages)
      for (const auto& other : loaded.Description.Contains)
        if (AnsiSameText(other.Name, unit.Name))
          throw EPackageError("Cannot load package " + Quoted(name) + ": it contains unit " +
                              Quoted(unit.Name) + ", which is also contained in package " +
                              Quoted(loaded.FileName));
  }
}

}  // namespace

namespace {

// Runs one of a new package's entry points. What it raises is turned into an
// EPackageError here, while the library that may hold the exception's code is
// still mapped; the original must be gone before the library is closed.
template <typename Call>
auto CallNewPackage(const String& name, const char* what, Call call) {
  try {
    // Returning the call's result also works for a procedure that has none, so the same template
    // serves Initialize and the two lookups.
    return call();
  } catch (...) {
    throw EPackageError("Cannot load package " + Quoted(name) + ": " + what + ": " +
                        CurrentMessage());
  }
}

// The checks and the start-up of a library that is not loaded yet. Raises
// EPackageError only, so the library can be closed behind it.
void StartNewPackage(const String& Name, HMODULE handle, const void* linkMap) {
  // Filled in here and listed only after every check has passed, so a refusal before that point
  // leaves no record behind.
  LoadedPackage package;
  package.Handle = handle;
  package.LinkMap = linkMap;
  package.FileName = Name;
  // The loader's path is preferred to Name, which may be a bare file name that the loader had to
  // search for.
  if (const auto* map = static_cast<const struct link_map*>(linkMap);
      map && map->l_name && *map->l_name)
    package.FileName = map->l_name;
  // Pairs each required export with the variable that receives it. The order of the list below
  // decides which missing export the message names first.
  struct EntryPoint {
    const char* Name;
    void** Symbol;
  };
  void* init = nullptr;
  void* fin = nullptr;
  void* table = nullptr;
  void* resources = nullptr;
  for (const EntryPoint& entry :
       {EntryPoint{"Initialize", &init}, EntryPoint{"Finalize", &fin},
        EntryPoint{"GetPackageInfoTable", &table}, EntryPoint{"FindPackageResource", &resources}}) {
    *entry.Symbol = OwnSymbol(handle, linkMap, entry.Name);
    if (!*entry.Symbol)
      throw EPackageError("Cannot load package " + Quoted(Name) +
                          ": it is not a package (it exports no " + entry.Name + ")");
  }
  package.Initialize = AsProc<VoidProc>(init);
  package.Finalize = AsProc<VoidProc>(fin);
  package.GetTable = AsProc<TableProc>(table);
  package.FindRes = AsProc<FindResourceProc>(resources);

  std::size_t size = 0;
  // This already runs code of the new library, so a failure has to be translated like one from
  // Initialize.
  const unsigned char* info = CallNewPackage(Name, "its description cannot be found", [&] {
    return package.FindRes(PackageInfoResourceName, RT_RCDATA, &size);
  });
  if (!info)
    throw EPackageError("Cannot load package " + Quoted(Name) + ": it has no package description");
  try {
    package.Description = ReadPackageInfo({info, size});
  } catch (const EPackageError& e) {
    // ReadPackageInfo sees only bytes and cannot say which package they came from, so the name is
    // added here.
    throw EPackageError("Cannot load package " + Quoted(Name) + ": " + e.Message());
  }
  // Only the module type bits count here; other flags may have any value.
  if ((package.Description.Flags & pfModuleTypeMask) != pfPackageModule)
    throw EPackageError("Cannot load package " + Quoted(Name) +
                        ": its description is not that of a package module");
  // Only tests that there is a table. The pointer is not kept, and GetPackageInfoTable asks the
  // package again.
  if (!CallNewPackage(Name, "its unit table cannot be had", package.GetTable))
    throw EPackageError("Cannot load package " + Quoted(Name) + ": it has no unit table");
  CheckForDuplicateUnits(Name, package.Description);

  // Listed before Initialize, so the units can already reach their own resources.
  package.Count = 1;
  // Copied first because package is moved into the list. Initialize may also load further packages
  // and so move the list's elements, which rules out working through a reference to the new one.
  const String fileName = package.FileName;
  const VoidProc initialize = package.Initialize;
  State().Packages.push_back(std::move(package));
  RegisterModule(handle, fileName);
  // If this raises, the package is already listed; the handler in LoadPackage takes it out again.
  // Finalize is not called in that case.
  CallNewPackage(Name, "its initialization failed", initialize);
}

}  // namespace

// Each successful call adds one to the package's count and keeps one dlopen reference, and needs
// one UnloadPackage to give both back. Only the first call checks and initializes the package;
// later ones share it.
HMODULE LoadPackage(const String& Name) {
  if (Name.empty()) throw EPackageError("Cannot load a package without a file name");
  // Clears an older error, so that the text read after a failed dlopen belongs to this call.
  dlerror();
  // RTLD_NOW makes a missing symbol fail here instead of at its first use. RTLD_LOCAL keeps the
  // equally named entry points of different packages out of each other's symbol lookup. On a first
  // load the library's static constructors run inside this call.
  HMODULE handle = dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    throw EPackageError("Cannot load package " + Quoted(Name) + ": " +
                        (reason ? reason : "the library cannot be opened"));
  }
  LibraryGuard guard(handle);

  // The same library opened again: share it.
  if (LoadedPackage* loaded = FindLoaded(handle)) {
    // A listed package has a count of 0 only while UnloadPackage is finalizing it. Sharing it now
    // would hand out a library that is about to be dropped.
    if (loaded->Count == 0)
      throw EPackageError("Cannot load package " + Quoted(Name) + " while it is being unloaded");
    ++loaded->Count;
    // The extra dlopen reference is kept, because the matching UnloadPackage will close one.
    return guard.Release();
  }

  const void* linkMap = LinkMapOfHandle(handle);
  try {
    StartNewPackage(Name, handle, linkMap);
  } catch (...) {
    // Nothing of the library may outlive it: neither the classes it put on the
    // palette (also from its static constructors, while it was being mapped)
    // nor its places in the lists.
    UnRegisterLibraryClasses(linkMap);
    // Does nothing if the failure came before RegisterModule; the same holds for erasing the
    // package record.
    UnregisterModule(handle);
    std::erase_if(State().Packages,
                  [handle](const LoadedPackage& p) { return p.Handle == handle; });
    // The guard closes the library while this exception leaves the function, which is after the
    // lists have been cleared of it.
    throw;
  }
  return guard.Release();
}

void UnloadPackage(HMODULE Module) {
  LoadedPackage* package = Module ? FindLoaded(Module) : nullptr;
  // A count of 0 means that finalization is under way, so a package that tries to unload itself
  // from its own Finalize gets this error.
  if (!package || package->Count == 0)
    throw EPackageError("UnloadPackage: the module is not a loaded package");
  // A package loaded twice has a count of 2: the first call drops it to 1 and closes one
  // reference, the second drops it to 0 and goes on to finalize. Lowering the count first also
  // lets LoadPackage and IsPackageLoaded see that the package is on its way out.
  if (--package->Count > 0) {
    dlclose(Module);
    return;
  }
  // Copied because Finalize may change the package list, after which the package pointer is no
  // longer good.
  const String fileName = package->FileName;
  const VoidProc finalize = package->Finalize;
  const void* linkMap = package->LinkMap;
  // Done before Finalize, so the palette offers none of these classes while their units shut down.
  UnRegisterLibraryClasses(linkMap);
  bool failed = false;
  String failure;
  try {
    finalize();
  } catch (...) {
    failed = true;
    failure = CurrentMessage();  // copied before the library goes away
  }
  UnRegisterLibraryClasses(linkMap);  // any that its finalization registered
  UnregisterModule(Module);
  std::erase_if(State().Packages, [Module](const LoadedPackage& p) { return p.Handle == Module; });
  dlclose(Module);
  // Raised only now, so a failing Finalize still leaves the package unlisted and its reference
  // closed. The message is built from copies alone.
  if (failed)
    throw EPackageError("Package " + Quoted(fileName) + " failed to finalize: " + failure);
}

// False as soon as finalization starts, although the package can still be found in the list.
bool IsPackageLoaded(HMODULE Module) {
  const LoadedPackage* package = Module ? FindLoaded(Module) : nullptr;
  return package && package->Count > 0;
}

// Gives 0 both for an unknown module and for a package that is being finalized.
Integer PackageLoadCount(HMODULE Module) {
  const LoadedPackage* package = Module ? FindLoaded(Module) : nullptr;
  return package ? package->Count : 0;
}

void RegisterPackage(HMODULE Module) {
  LoadedPackage& package = RequireLoaded(Module);
  // Looked up only on demand: a package without a Register procedure loads normally and fails only
  // here.
  const auto registerProc = AsProc<VoidProc>(OwnSymbol(Module, package.LinkMap, "Register"));
  if (!registerProc)
    throw EPackageError("Package " + Quoted(package.FileName) + " has no Register procedure");
  // Runs without translation, so what it raises reaches the caller as it is and the package stays
  // loaded. Classes whose descriptors lie in the package carry its link map, which is how
  // UnloadPackage finds them later.
  registerProc();
}

// ---- Unit tables and start-up --------------------------------------------------

void PackageLoad(const PackageInfoTable* Table) {
  // An empty table may have a null UnitInfo; a count above 0 may not.
  if (!Table || Table->UnitCount < 0 || (Table->UnitCount > 0 && !Table->UnitInfo))
    throw EPackageError("PackageLoad: invalid unit table");
  // Counts the units that are through their initialization, so on a failure it is the index of the
  // unit that raised.
  Integer done = 0;
  try {
    for (; done < Table->UnitCount; ++done)
      if (Table->UnitInfo[done].Init) Table->UnitInfo[done].Init();
  } catch (...) {
    // If unit 3 raises, done is 3 and units 2, 1 and 0 are finalized in that order. Unit 3 never
    // finished its start-up and is left out.
    for (Integer i = done - 1; i >= 0; --i) {
      try {
        if (Table->UnitInfo[i].FInit) Table->UnitInfo[i].FInit();
      } catch (...) {
        // The initialization failure is the one to report.
      }
    }
    throw;
  }
}

void PackageUnload(const PackageInfoTable* Table) {
  if (!Table || Table->UnitCount < 0 || (Table->UnitCount > 0 && !Table->UnitInfo))
    throw EPackageError("PackageUnload: invalid unit table");
  // Holds the first failure while the remaining units are still finalized. Later failures are
  // dropped.
  std::exception_ptr first;
  // Runs backwards, so a unit is finalized before the units that were initialized ahead of it.
  for (Integer i = Table->UnitCount - 1; i >= 0; --i) {
    try {
      if (Table->UnitInfo[i].FInit) Table->UnitInfo[i].FInit();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

const PackageInfoTable* GetPackageInfoTable(HMODULE Module) {
  return RequireLoaded(Module).GetTable();
}

// ---- Resources ---------------------------------------------------------------------

std::span<const std::uint8_t> FindResource(HMODULE Module, const String& Name, int Kind) {
  const LoadedPackage& package = RequireLoaded(Module);
  std::size_t size = 0;
  // The bytes are not copied. The span covers what the package returned, so use it only while the
  // package stays loaded.
  const unsigned char* data = package.FindRes(Name.c_str(), Kind, &size);
  // A missing resource and one of size 0 both come back as an empty span.
  if (!data) return {};
  return {data, size};
}

// ---- Package description -------------------------------------------------------

namespace {

// A cursor that only moves forward through the package description. Each read checks the remaining
// bytes before it touches them, and the text passed as what names the item in the error message.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : FData(data) {}

  // Cannot wrap around, because no read moves FPos past the end.
  std::size_t Remaining() const noexcept { return FData.size() - FPos; }

  std::uint8_t Byte(const char* what) {
    Need(1, what);
    return FData[FPos++];
  }
  Cardinal DWord(const char* what) {
    Need(4, what);
    Cardinal value = 0;
    // The lowest byte comes first in the data, so the loop starts at the last one. The bytes 01 02
    // 00 00 give 0x0201, which is 513.
    for (int i = 3; i >= 0; --i) value = value << 8 | FData[FPos + static_cast<std::size_t>(i)];
    FPos += 4;
    return value;
  }
  String Name(const char* what) {
    // The window of 256 bytes holds a name of up to 255 bytes and its closing NUL.
    const std::size_t limit = std::min<std::size_t>(Remaining(), 256);
    const auto begin = FData.begin() + static_cast<std::ptrdiff_t>(FPos);
    const auto end = std::find(begin, begin + static_cast<std::ptrdiff_t>(limit), std::uint8_t{0});
    // No NUL was found. A window shorter than 256 means that the data ended; a full one means that
    // the name is too long.
    if (end == begin + static_cast<std::ptrdiff_t>(limit))
      throw EPackageError(String("invalid package description: ") + what +
                          (limit < 256 ? " is cut short" : " is longer than 255 bytes"));
    if (end == begin)
      throw EPackageError(String("invalid package description: ") + what + " is empty");
    String name(begin, end);
    // The extra 1 steps over the NUL.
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

// Holds a count against the bytes that are left before any loop relies on it. With 10 bytes left,
// 5 passes and 6 is refused. A value with the top bit set turns negative and is refused first.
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

// The layout is the flags, a count of required packages and their entries, then a count of
// contained units and theirs. Numbers take four bytes and names end in a NUL. The first fault
// raises, so a caller never gets a half-filled description.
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
    // Unlike a required package, a unit has a flags byte ahead of its hash.
    entry.Flags = reader.Byte("a contained unit");
    entry.Hash = reader.Byte("a contained unit");
    entry.Name = reader.Name("a contained unit name");
    CheckHash(entry.Name, entry.Hash);
    description.Contains.push_back(std::move(entry));
  }
  // The entries must use up the data exactly; left-over bytes mean that the counts and the content
  // disagree.
  if (reader.Remaining() != 0) throw EPackageError("invalid package description: trailing bytes");
  return description;
}

// Returns a copy, which stays usable after the package is unloaded.
TPackageDescription GetPackageDescription(HMODULE Module) {
  return RequireLoaded(Module).Description;
}

// ---- Version record --------------------------------------------------------------

namespace {

// The block type also decides the unit of the value length: bytes for a binary block, 16-bit units
// for a text block.
constexpr Word kBinaryBlock = 0;
constexpr Word kTextBlock = 1;
// Thirteen fields of four bytes each, 52 in all.
constexpr Word kFixedInfoSize = 13 * 4;

// Converts strictly: a malformed sequence raises instead of being replaced, so no text is changed
// silently on its way into the record.
std::u16string Utf16(const String& text) {
  std::u16string out;
  std::size_t i = 0;
  auto bad = [&text]() {
    return EPackageError("version record: " + Quoted(text) + " is not valid UTF-8");
  };
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07u;
    } else {
      throw bad();
    }
    // The lead byte and its extra bytes must all be there, so at least extra + 1 bytes have to
    // remain.
    if (text.size() - i <= extra) throw bad();
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) throw bad();
      cp = cp << 6 | (next & 0x3Fu);
    }
    // The smallest code point each length may encode, indexed by the number of extra bytes. The
    // bytes C0 80 decode to 0, which is below 0x80, and are refused as an overlong form.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw bad();
    // Code points above 0xFFFF need a surrogate pair. 0x1F600 less 0x10000 is 0xF600, whose upper
    // ten bits give 0xD83D and whose lower ten give 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return out;
}

// The reverse of Utf16. It is just as strict, so a surrogate without its partner raises.
String Utf8(std::u16string_view text) {
  String out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which is 0x1F600. The index then moves on
      // once more, past the second half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      throw EPackageError("version record: a text holds an unpaired surrogate");
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | cp >> 18));
      out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Builds nested blocks in a single buffer. Open writes a header whose length is still 0, the
// content follows, and Close fills in the length. An inner block has to be closed before the one
// around it, or its bytes would be missing from the outer length.
class BlockWriter {
 public:
  std::vector<std::uint8_t> Bytes;

  void Word16(Word value) {
    Bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    Bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void DWord(Cardinal value) {
    Word16(static_cast<Word>(value & 0xFFFF));
    Word16(static_cast<Word>(value >> 16));
  }
  // Adds the closing NUL itself, so a value length that counts it must be one more than the text's
  // size.
  void Text(const std::u16string& text) {
    for (const char16_t unit : text) Word16(static_cast<Word>(unit));
    Word16(0);
  }
  void Align() {
    while (Bytes.size() % 4 != 0) Bytes.push_back(0);
  }
  // Starts a block; returns where it begins, for Close.
  std::size_t Open(const String& key, Word valueLength, Word type) {
    // Comes before start is taken, so this padding counts towards the enclosing block and not
    // towards the new one.
    Align();
    const std::size_t start = Bytes.size();
    // Holds the place of the length, which is known only at Close.
    Word16(0);
    Word16(valueLength);
    Word16(type);
    Text(Utf16(key));
    Align();
    return start;
  }
  void Close(std::size_t start) {
    // Covers the header, the key, the value and the inner blocks, but not the padding that a
    // following block adds.
    const std::size_t length = Bytes.size() - start;
    if (length > 0xFFFF) throw EPackageError("version record: a block is longer than 65535 bytes");
    Bytes[start] = static_cast<std::uint8_t>(length & 0xFF);
    Bytes[start + 1] = static_cast<std::uint8_t>(length >> 8);
  }
};

// Fills the digits from the right and keeps leading zeros, so 0x0409 becomes "0409" and a table
// key always has eight characters.
String Hex4(Word value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  String out(4, '0');
  for (int i = 3; i >= 0; --i, value = static_cast<Word>(value >> 4))
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return out;
}

// Value is a view into the bytes given to ReadBlock, so a block must not outlive them. Key is a
// copy.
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

// The lower byte comes first. The caller must have checked that at + 1 is within the data.
Word Read16(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<Word>(data[at] | data[at + 1] << 8);
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
constexpr std::size_t AlignUp(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Reads one block and, by calling itself, the blocks inside it. Offsets count from the block's own
// start; the writer puts every block on a multiple of 4, so both sides agree on the padding.
Block ReadBlock(std::span<const std::uint8_t> data, int depth) {
  if (depth > 8) throw Malformed("blocks nested too deeply");
  if (data.size() < 6) throw Malformed("a block is cut short");
  const std::size_t length = Read16(data, 0);
  // The header alone takes 6 bytes. A length of 0 would also keep the loop over the children from
  // moving on.
  if (length < 6 || length > data.size()) throw Malformed("a block has an impossible length");
  // Cut to the block's own length, so nothing inside it can read into what follows.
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
  // Steps over the key's NUL and then over the padding in front of the value.
  at = AlignUp(at + 2);
  // A text length of 3 stands for 6 bytes, a binary length of 3 for 3 bytes.
  const std::size_t valueBytes = block.Type == kTextBlock ? std::size_t{block.ValueLength} * 2
                                                          : std::size_t{block.ValueLength};
  if (valueBytes > 0) {
    if (at + valueBytes > length)
      throw Malformed("the value of " + Quoted(block.Key) + " is cut short");
    block.Value = data.subspan(at, valueBytes);
  }
  // May end up beyond length when the last padding is not counted in the block; the loop is then
  // skipped.
  at = AlignUp(at + valueBytes);
  while (at < length) {
    Block child = ReadBlock(data.subspan(at), depth + 1);
    // Uses the child's stored length, which ReadBlock has just accepted, so each round moves on by
    // at least 6 bytes.
    at = AlignUp(at + Read16(data, at));
    block.Children.push_back(std::move(child));
  }
  return block;
}

// Ends at the first NUL or at the end of the value, so a missing NUL is accepted.
String TextValue(const Block& block) {
  std::u16string text;
  for (std::size_t at = 0; at + 1 < block.Value.size(); at += 2) {
    const Word unit = Read16(block.Value, at);
    if (unit == 0) break;
    text.push_back(static_cast<char16_t>(unit));
  }
  return Utf8(text);
}

// Needs four characters from position from onwards; ReadVersionInfo makes sure of that by checking
// for a key of 8. Either case is accepted.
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
    // Each digit moves the earlier ones up by four bits: "0409" runs through 0, 4, 0x40 and 0x409.
    value = static_cast<Word>(value << 4 | digit);
  }
  return value;
}

}  // namespace

// Keys must match exactly, including case. If two tables share a language and code page, the
// search goes on into the second. The pointer leads into this object and is good only while its
// tables stay unchanged.
const String* TVersionInfo::Find(Word Language, Word CodePage, const String& Key) const {
  for (const auto& table : StringTables) {
    if (table.Language != Language || table.CodePage != CodePage) continue;
    for (const auto& entry : table.Strings)
      if (entry.Key == Key) return &entry.Value;
  }
  return nullptr;
}

String VersionText(Cardinal MS, Cardinal LS) {
  return std::to_string(MS >> 16) + "." + std::to_string(MS & 0xFFFF) + "." +
         std::to_string(LS >> 16) + "." + std::to_string(LS & 0xFFFF);
}

namespace {

// The reader ends a key or a value at its first NUL, so a text holding one
// would not come back as written.
String ShownWithNul(const String& text) {
  String shown;
  for (const char c : text) shown += c == '\0' ? String("\\0") : String(1, c);
  return Quoted(shown);
}

// Runs before anything is written and refuses what ReadVersionInfo would reject or cut short.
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

// Writes the tree that ReadVersionInfo takes apart: a root block with the fixed part as its value,
// then the string tables, then the translations. Either of the last two is left out when it is
// empty.
std::vector<std::uint8_t> WriteVersionInfo(const TVersionInfo& Info) {
  CheckWritable(Info);
  BlockWriter out;
  const std::size_t root = out.Open(VersionResourceName, kFixedInfoSize, kBinaryBlock);
  const TFixedFileInfo& f = Info.Fixed;
  // The order is the format: ReadVersionInfo assigns the same thirteen fields by position.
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
        // The value length counts the closing NUL and has to fit in 16 bits. The text "ab" is
        // written with a length of 3.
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
    // Each pair takes 4 bytes. 16384 pairs would make 65536, which the 16-bit length below would
    // turn into 0.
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
  // Bytes is a member, which a plain return would copy.
  return std::move(out.Bytes);
}

// Every string and number is copied into the result, so the data may go away afterwards.
TVersionInfo ReadVersionInfo(std::span<const std::uint8_t> data) {
  const Block root = ReadBlock(data, 0);
  if (root.Key != VersionResourceName)
    throw Malformed("the root block is not " + Quoted(VersionResourceName));
  // Also guards the reads below, which go through all 52 bytes without checking again.
  if (root.Value.size() != kFixedInfoSize) throw Malformed("the fixed part has the wrong size");
  TVersionInfo info;
  Cardinal words[13];
  for (std::size_t i = 0; i < 13; ++i)
    words[i] = static_cast<Cardinal>(Read16(root.Value, i * 4)) |
               static_cast<Cardinal>(Read16(root.Value, i * 4 + 2)) << 16;
  TFixedFileInfo& f = info.Fixed;
  f = {words[0], words[1], words[2], words[3],  words[4],  words[5], words[6],
       words[7], words[8], words[9], words[10], words[11], words[12]};
  if (f.Signature != 0xFEEF04BD) throw Malformed("the fixed part has the wrong signature");
  // Blocks with other keys are passed over without an error.
  for (const Block& child : root.Children) {
    if (child.Key == "StringFileInfo") {
      for (const Block& tableBlock : child.Children) {
        if (tableBlock.Key.size() != 8)
          throw Malformed("string table key " + Quoted(tableBlock.Key) + " is not 8 hex digits");
        TVersionStringTable table;
        // The key "040904E4" gives language 0x0409 and code page 0x04E4, which is 1252.
        table.Language = HexWord(tableBlock.Key, 0);
        table.CodePage = HexWord(tableBlock.Key, 4);
        for (const Block& entry : tableBlock.Children)
          table.Strings.push_back({entry.Key, TextValue(entry)});
        info.StringTables.push_back(std::move(table));
      }
    } else if (child.Key == "VarFileInfo") {
      for (const Block& var : child.Children) {
        if (var.Key != "Translation") continue;
        // Lets the loop below read two 16-bit numbers per step without running past the end.
        if (var.Value.size() % 4 != 0) throw Malformed("the translation list is not made of pairs");
        for (std::size_t at = 0; at < var.Value.size(); at += 4)
          info.Translations.push_back({Read16(var.Value, at), Read16(var.Value, at + 2)});
      }
    }
  }
  return info;
}

TVersionInfo GetPackageVersionInfo(HMODULE Module) {
  const auto bytes = FindResource(Module, VersionResourceName, RT_VERSION);
  // A record that is missing and one that is empty look the same here, and both are reported as
  // missing.
  if (bytes.empty()) throw EPackageError("The package has no version record");
  return ReadVersionInfo(bytes);
}

}  // namespace vcl
