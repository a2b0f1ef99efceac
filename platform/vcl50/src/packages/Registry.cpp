// SPDX-License-Identifier: MIT
// The component palette that designers read: pages, classes and the library
// each class's descriptor lies in.
#include <algorithm>

#include "packages/DynamicLibrary.h"
#include "packages/Quoting.h"
#include "packages/State.h"

namespace vcl {

using namespace packages;

// Keeps the component palette as one list of page, class descriptor and library record, in order
// of registration. RegisterComponents checks a whole batch before it adds anything, and the
// lookups scan the list from the front, so registration order decides the order of pages and
// classes. Removal goes by the library record stored with each entry, whatever page the class is
// on.
void RegisterComponents(const String& Page,
                        std::span<const TComponentClass* const> ComponentClasses) {
  auto& palette = State().Palette;
  if (Page.empty()) throw EPackageError("A palette page needs a name");
  // This pass only checks and changes nothing, so a batch with one bad class leaves the palette as
  // it was.
  for (std::size_t i = 0; i < ComponentClasses.size(); ++i) {
    const TComponentClass* cls = ComponentClasses[i];
    if (!cls) throw EPackageError("Cannot register a null component class on page " + Quoted(Page));
    if (!cls->ClassName || !*cls->ClassName)
      throw EPackageError("Cannot register a component class without a name on page " +
                          Quoted(Page));
    if (!cls->Create)
      throw EPackageError("Component class " + Quoted(cls->ClassName) + " has no factory");
    // Registering the same descriptor again is no clash; a different descriptor whose name differs
    // at most in case is.
    auto clash = [cls](const TComponentClass* other) {
      return other != cls && AnsiSameText(other->ClassName, cls->ClassName);
    };
    // The batch is also compared with its own earlier members: with TFoo and tfoo in one call, the
    // second fails at i = 1 although the palette holds neither yet.
    const bool taken =
        std::any_of(palette.begin(), palette.end(),
                    [&](const PaletteEntry& e) { return clash(e.Class); }) ||
        std::any_of(ComponentClasses.begin(),
                    ComponentClasses.begin() + static_cast<std::ptrdiff_t>(i), clash);
    if (taken) throw EPackageError("A class named " + Quoted(cls->ClassName) + " already exists");
  }
  for (const TComponentClass* cls : ComponentClasses) {
    // A class already listed keeps its first page, even when Page is another one now. The palette
    // grows during this loop, so a descriptor given twice in one batch is also added once.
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

// Pages come in the order of their first class: entries on A, B, A give A, B. The comparison is
// exact, so names differing in case are separate pages.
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

// Ignores case, as the clash check does; that check is why the first match is enough.
const TComponentClass* FindComponentClass(const String& ClassName) {
  for (const auto& entry : State().Palette)
    if (AnsiSameText(entry.Class->ClassName, ClassName)) return entry.Class;
  return nullptr;
}

String ComponentClassPage(const TComponentClass* ComponentClass) {
  for (const auto& entry : State().Palette)
    if (entry.Class == ComponentClass) return entry.Page;
  return {};
}

void packages::UnRegisterLibraryClasses(const void* linkMap) {
  // Entries of no known library carry a null record, and a null argument would match them all.
  if (!linkMap) return;
  std::erase_if(State().Palette, [linkMap](const PaletteEntry& e) { return e.LinkMap == linkMap; });
}

void UnRegisterModuleClasses(HMODULE Module) {
  if (Module) {
    // A handle that is not a loaded package removes nothing.
    if (const LoadedPackage* package = FindLoaded(Module))
      UnRegisterLibraryClasses(package->LinkMap);
    return;
  }
  // The program's own: every class whose descriptor lies in no loaded package.
  const auto& packages = State().Packages;
  // An entry stays only if its record equals that of a listed package; one with a null record can
  // match none and goes.
  std::erase_if(State().Palette, [&packages](const PaletteEntry& e) {
    return std::none_of(packages.begin(), packages.end(), [&e](const LoadedPackage& p) {
      return e.LinkMap && p.LinkMap == e.LinkMap;
    });
  });
}

}  // namespace vcl
