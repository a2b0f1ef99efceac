// SPDX-License-Identifier: MIT
// The package loader: LoadPackage, UnloadPackage and the entry points of a
// loaded package.
#include <algorithm>
#include <utility>

#include "packages/DynamicLibrary.h"
#include "packages/Quoting.h"
#include "packages/State.h"

namespace vcl {

using namespace packages;

namespace {

// Closes the library on every path out of LoadPackage that does not keep it.
class LibraryGuard {
 public:
  explicit LibraryGuard(HMODULE handle) : FHandle(handle) {}
  ~LibraryGuard() {
    if (FHandle) dlclose(FHandle);
  }
  LibraryGuard(const LibraryGuard&) = delete;
  LibraryGuard& operator=(const LibraryGuard&) = delete;
  HMODULE Release() noexcept { return std::exchange(FHandle, nullptr); }

 private:
  HMODULE FHandle;
};

// Every package contains its own start-up unit; it never counts as a duplicate.
bool IsStartUpUnit(const String& name) { return AnsiSameText(name, "SysInit"); }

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

// Runs one of a new package's entry points. What it raises is turned into an
// EPackageError here, while the library that may hold the exception's code is
// still mapped; the original must be gone before the library is closed.
template <typename Call>
auto CallNewPackage(const String& name, const char* what, Call call) {
  try {
    return call();
  } catch (...) {
    throw EPackageError("Cannot load package " + Quoted(name) + ": " + what + ": " +
                        CurrentMessage());
  }
}

// The checks and the start-up of a library that is not loaded yet. Raises
// EPackageError only, so the library can be closed behind it.
void StartNewPackage(const String& Name, HMODULE handle, const void* linkMap) {
  LoadedPackage package;
  package.Handle = handle;
  package.LinkMap = linkMap;
  package.FileName = Name;
  if (const auto* map = static_cast<const struct link_map*>(linkMap);
      map && map->l_name && *map->l_name)
    package.FileName = map->l_name;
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
  const unsigned char* info = CallNewPackage(Name, "its description cannot be found", [&] {
    return package.FindRes(PackageInfoResourceName, RT_RCDATA, &size);
  });
  if (!info)
    throw EPackageError("Cannot load package " + Quoted(Name) + ": it has no package description");
  try {
    package.Description = ReadPackageInfo({info, size});
  } catch (const EPackageError& e) {
    throw EPackageError("Cannot load package " + Quoted(Name) + ": " + e.Message());
  }
  if ((package.Description.Flags & pfModuleTypeMask) != pfPackageModule)
    throw EPackageError("Cannot load package " + Quoted(Name) +
                        ": its description is not that of a package module");
  if (!CallNewPackage(Name, "its unit table cannot be had", package.GetTable))
    throw EPackageError("Cannot load package " + Quoted(Name) + ": it has no unit table");
  CheckForDuplicateUnits(Name, package.Description);

  // Listed before Initialize, so the units can already reach their own resources.
  package.Count = 1;
  const String fileName = package.FileName;
  const VoidProc initialize = package.Initialize;
  State().Packages.push_back(std::move(package));
  RegisterModule(handle, fileName);
  CallNewPackage(Name, "its initialization failed", initialize);
}

}  // namespace

HMODULE LoadPackage(const String& Name) {
  if (Name.empty()) throw EPackageError("Cannot load a package without a file name");
  dlerror();
  HMODULE handle = dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    throw EPackageError("Cannot load package " + Quoted(Name) + ": " +
                        (reason ? reason : "the library cannot be opened"));
  }
  LibraryGuard guard(handle);

  // The same library opened again: share it.
  if (LoadedPackage* loaded = FindLoaded(handle)) {
    if (loaded->Count == 0)
      throw EPackageError("Cannot load package " + Quoted(Name) + " while it is being unloaded");
    ++loaded->Count;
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
    UnregisterModule(handle);
    std::erase_if(State().Packages,
                  [handle](const LoadedPackage& p) { return p.Handle == handle; });
    throw;
  }
  return guard.Release();
}

void UnloadPackage(HMODULE Module) {
  LoadedPackage* package = Module ? FindLoaded(Module) : nullptr;
  if (!package || package->Count == 0)
    throw EPackageError("UnloadPackage: the module is not a loaded package");
  if (--package->Count > 0) {
    dlclose(Module);
    return;
  }
  const String fileName = package->FileName;
  const VoidProc finalize = package->Finalize;
  const void* linkMap = package->LinkMap;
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
  if (failed)
    throw EPackageError("Package " + Quoted(fileName) + " failed to finalize: " + failure);
}

bool IsPackageLoaded(HMODULE Module) {
  const LoadedPackage* package = Module ? FindLoaded(Module) : nullptr;
  return package && package->Count > 0;
}

Integer PackageLoadCount(HMODULE Module) {
  const LoadedPackage* package = Module ? FindLoaded(Module) : nullptr;
  return package ? package->Count : 0;
}

void RegisterPackage(HMODULE Module) {
  LoadedPackage& package = RequireLoaded(Module);
  const auto registerProc = AsProc<VoidProc>(OwnSymbol(Module, package.LinkMap, "Register"));
  if (!registerProc)
    throw EPackageError("Package " + Quoted(package.FileName) + " has no Register procedure");
  registerProc();
}

const PackageInfoTable* GetPackageInfoTable(HMODULE Module) {
  return RequireLoaded(Module).GetTable();
}

}  // namespace vcl
