// SPDX-License-Identifier: MIT
#include "vcl50/Classes.h"

#include <algorithm>
#include <limits>

#include "vcl50/SysUtils.h"

namespace vcl {

namespace {

[[noreturn]] void RaiseListIndex(Integer index) {
  throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

// Valid indexes run from 0 to size - 1, so an empty list rejects every index. The sign is tested
// before the cast, which would turn -1 into a huge unsigned number.
template <typename Vector>
void CheckIndex(const Vector& items, Integer index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) RaiseListIndex(index);
}

// A size above 2147483647 is reported as that maximum instead of wrapping to a negative Integer.
template <typename Vector>
Integer CountOf(const Vector& items) noexcept {
  return static_cast<Integer>(std::min<std::size_t>(
      items.size(), static_cast<std::size_t>(std::numeric_limits<Integer>::max())));
}

}  // namespace

// ---- TComponent ---------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  // The owner keeps a plain pointer and later calls delete on it, so an owned component must come
  // from new unless it is destroyed before its owner.
  if (FOwner != nullptr) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go last-first; each is detached before it is deleted so
  // it does not search this list from its own destructor.
  while (!FComponents.empty()) {
    TComponent* child = FComponents.back();
    FComponents.pop_back();
    child->FOwner = nullptr;
    delete child;
  }
  // Reached with an owner only when the component is deleted directly; the loop above clears
  // FOwner first. Erasing the entry keeps the owner from deleting it a second time.
  if (FOwner != nullptr) {
    auto& siblings = FOwner->FComponents;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end()) siblings.erase(it);
  }
}

Integer TComponent::ComponentCount() const noexcept { return CountOf(FComponents); }

TComponent* TComponent::Components(Integer index) const {
  CheckIndex(FComponents, index);
  return FComponents[static_cast<std::size_t>(index)];
}

// ---- TStringList --------------------------------------------------------------

Integer TStringList::Count() const noexcept { return CountOf(FEntries); }

Integer TStringList::Add(const String& text) { return AddObject(text, nullptr); }

Integer TStringList::AddObject(const String& text, std::shared_ptr<TObject> object) {
  // Testing before the push keeps the returned index, size - 1, within Integer; the first entry
  // gets 0.
  if (FEntries.size() >= static_cast<std::size_t>(std::numeric_limits<Integer>::max())) {
    throw EListError("List capacity out of bounds (" + IntToStr(Count()) + ")");
  }
  FEntries.push_back(Entry{text, std::move(object)});
  return static_cast<Integer>(FEntries.size() - 1);
}

const String& TStringList::Strings(Integer index) const {
  CheckIndex(FEntries, index);
  return FEntries[static_cast<std::size_t>(index)].Text;
}

const std::shared_ptr<TObject>& TStringList::Objects(Integer index) const {
  CheckIndex(FEntries, index);
  return FEntries[static_cast<std::size_t>(index)].Object;
}

void TStringList::Clear() noexcept { FEntries.clear(); }

// Searches from the front without regard to case, so of the duplicates "Ann" and "ANN" the lower
// index is returned; -1 means no match.
Integer TStringList::IndexOf(const String& text) const {
  for (std::size_t i = 0; i < FEntries.size(); ++i) {
    if (AnsiSameText(FEntries[i].Text, text)) return static_cast<Integer>(i);
  }
  return -1;
}

void TStringList::Assign(const TStringList& source) {
  if (&source == this) return;
  // Copies the texts but shares the objects, since copying a shared_ptr only adds a reference.
  FEntries = source.FEntries;
}

}  // namespace vcl
