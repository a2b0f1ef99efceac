// SPDX-License-Identifier: MIT
// Components, notification events and the string list.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vcl50/System.h"
#include "vcl50/Vcl50Export.h"

namespace vcl {

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component may have an owner. The owner destroys the components it owns
// when it is destroyed; a component destroyed first leaves its owner's list.
class VCL50_EXPORT TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const noexcept { return FOwner; }
  Integer ComponentCount() const noexcept;
  TComponent* Components(Integer index) const;  // EListError when out of range
  const String& Name() const noexcept { return FName; }
  void SetName(const String& value) { FName = value; }

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
  String FName;
};

// An ordered list of (text, object) entries, never sorted. Objects are shared:
// a list never frees them, the last holder of a reference does.
class VCL50_EXPORT TStringList : public TObject {
 public:
  struct Entry {
    String Text;
    std::shared_ptr<TObject> Object;
  };

  Integer Count() const noexcept;
  Integer Add(const String& text);  // returns the new index
  Integer AddObject(const String& text, std::shared_ptr<TObject> object);
  const String& Strings(Integer index) const;                    // EListError when out of range
  const std::shared_ptr<TObject>& Objects(Integer index) const;  // EListError when out of range
  // Removes all entries; the objects are only released, never touched.
  void Clear() noexcept;
  // First entry whose text equals text without regard to case (AnsiSameText); -1 if none.
  Integer IndexOf(const String& text) const;
  // Replaces this list's entries with copies of source's (same texts, same object references).
  void Assign(const TStringList& source);

  const std::vector<Entry>& Entries() const noexcept { return FEntries; }

 private:
  std::vector<Entry> FEntries;
};

}  // namespace vcl
