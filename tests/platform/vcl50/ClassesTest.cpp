// SPDX-License-Identifier: MIT
// Component ownership and the string list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vcl50/Classes.h"
#include "vcl50/SysUtils.h"

namespace {

using vcl::TComponent;
using vcl::TObject;
using vcl::TStringList;

// Logs its name when destroyed.
class Tracked : public TComponent {
 public:
  Tracked(TComponent* owner, const char* name, std::vector<std::string>& log)
      : TComponent(owner), FLog(log) {
    SetName(name);
  }
  ~Tracked() override { FLog.push_back(Name()); }

 private:
  std::vector<std::string>& FLog;
};

TEST(TComponent, OwnerDestroysWhatItOwnsAndAnEarlyDeleteLeavesTheList) {
  std::vector<std::string> log;
  auto* owner = new Tracked(nullptr, "owner", log);
  auto* a = new Tracked(owner, "a", log);
  auto* b = new Tracked(owner, "b", log);
  auto* grandchild = new Tracked(b, "b.1", log);
  auto* c = new Tracked(owner, "c", log);
  ASSERT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(owner->Components(2), c);
  EXPECT_EQ(grandchild->Owner(), b);

  delete a;  // leaves the owner's list, which is not touched again
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), b);
  EXPECT_EQ(owner->Components(1), c);

  // Each component exactly once, last owned first, each after its own
  // destructor body (so "b" before the "b.1" it owns).
  delete owner;
  EXPECT_EQ(log, (std::vector<std::string>{"a", "owner", "c", "b", "b.1"}));
}

TEST(TComponent, ComponentsRaisesListErrorForABadIndex) {
  TComponent owner(nullptr);
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_THROW(owner.Components(0), vcl::EListError);
  EXPECT_THROW(owner.Components(-1), vcl::EListError);
}

class Record : public TObject {
 public:
  explicit Record(int v) : Value(v) {}
  int Value;
};

TEST(TStringList, KeepsEntriesInTheOrderAdded) {
  TStringList list;
  EXPECT_EQ(list.Count(), 0);
  auto r = std::make_shared<Record>(7);
  EXPECT_EQ(list.Add("2"), 0);
  EXPECT_EQ(list.AddObject("0", r), 1);
  EXPECT_EQ(list.Add("1"), 2);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(0), "2");
  EXPECT_EQ(list.Strings(1), "0");
  EXPECT_EQ(list.Strings(2), "1");
  EXPECT_EQ(list.Objects(0), nullptr);
  EXPECT_EQ(list.Objects(1), r);
  EXPECT_EQ(list.Entries().size(), 3u);
}

TEST(TStringList, IndexOfFindsTheFirstMatchWithoutRegardToCase) {
  TStringList list;
  for (const char* text : {"bob", "Ann", "ann", "\xC3\x84rger", "2"}) list.Add(text);
  EXPECT_EQ(list.IndexOf("ann"), 1);
  EXPECT_EQ(list.IndexOf("ANN"), 1);
  EXPECT_EQ(list.IndexOf("\xC3\xA4rger"), 3);
  EXPECT_EQ(list.IndexOf("2"), 4);
  EXPECT_EQ(list.IndexOf("an"), -1);
  EXPECT_EQ(list.IndexOf(""), -1);
}

TEST(TStringList, ClearReleasesObjectsWithoutDestroyingSharedOnes) {
  TStringList list;
  auto kept = std::make_shared<Record>(1);
  std::weak_ptr<Record> dropped;
  {
    auto temp = std::make_shared<Record>(2);
    dropped = temp;
    list.AddObject("kept", kept);
    list.AddObject("dropped", temp);
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(kept.use_count(), 1);  // still alive, the list no longer holds it
  EXPECT_EQ(kept->Value, 1);
  EXPECT_TRUE(dropped.expired());  // the list held the last reference
}

TEST(TStringList, AssignCopiesTextsAndSharesObjects) {
  TStringList source, target;
  auto r = std::make_shared<Record>(3);
  source.AddObject("a", r);
  source.Add("b");
  target.Add("old");
  target.Assign(source);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.Strings(0), "a");
  EXPECT_EQ(target.Objects(0), r);
  EXPECT_EQ(target.Strings(1), "b");
  EXPECT_EQ(r.use_count(), 3);

  target.Assign(target);  // assigning to itself keeps the entries
  EXPECT_EQ(target.Count(), 2);
  source.Clear();
  EXPECT_EQ(target.Objects(0).use_count(), 2);
}

TEST(TStringList, BadIndexRaisesListErrorNamingTheIndex) {
  TStringList list;
  list.Add("x");
  for (vcl::Integer index : {-1, 1, 2147483647}) {
    try {
      list.Strings(index);
      ADD_FAILURE() << index;
    } catch (const vcl::EListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + vcl::IntToStr(index) + ")");
    }
    EXPECT_THROW(list.Objects(index), vcl::EListError);
  }
}

}  // namespace
