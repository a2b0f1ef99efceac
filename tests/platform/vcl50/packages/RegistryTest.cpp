// SPDX-License-Identifier: MIT
// The palette registry, without a library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vcl50/Packages.h"

namespace {

using ::testing::ElementsAre;

// Exercises the palette registry with hand-made class records instead of a loaded library.
// RegisterComponents puts records on named pages, and the lookups return the same record pointers,
// so the records are constants that outlive every test. This factory serves all the usable ones.
vcl::TComponent* CreatePlain(vcl::TComponent* owner) { return new vcl::TComponent(owner); }

const vcl::TComponentClass kAlpha{"TAlpha", &CreatePlain};
const vcl::TComponentClass kBeta{"TBeta", &CreatePlain};
const vcl::TComponentClass kAlphaAgain{"talpha", &CreatePlain};
const vcl::TComponentClass kNoName{"", &CreatePlain};
const vcl::TComponentClass kNoFactory{"TNoFactory", nullptr};

// Classes registered here belong to the program (module nullptr).
class Palette : public ::testing::Test {
 protected:
  // The registry outlives a single test, so classes left in it would clash with the next test's
  // registrations.
  void TearDown() override { vcl::UnRegisterModuleClasses(nullptr); }
};

TEST_F(Palette, KeepsPagesAndClassesInRegistrationOrder) {
  vcl::RegisterComponents("Second", {&kBeta});
  vcl::RegisterComponents("First", {&kAlpha});
  vcl::RegisterComponents("First", {&kAlpha});  // again: no change
  EXPECT_THAT(vcl::PalettePages(), ElementsAre("Second", "First"));
  EXPECT_THAT(vcl::PaletteClasses("First"), ElementsAre(&kAlpha));
  EXPECT_TRUE(vcl::PaletteClasses("Third").empty());
  EXPECT_EQ(vcl::FindComponentClass("tbeta"), &kBeta);
  EXPECT_EQ(vcl::ComponentClassPage(&kBeta), "Second");
  // The page is looked up by record, not by name: this one was never registered, though its name
  // matches TAlpha when case is ignored.
  EXPECT_EQ(vcl::ComponentClassPage(&kAlphaAgain), "");

  vcl::TComponent owner(nullptr);
  vcl::TComponent* made = vcl::FindComponentClass("TAlpha")->Create(&owner);
  EXPECT_EQ(made->Owner(), &owner);

  vcl::UnRegisterModuleClasses(nullptr);
  // Pages exist only through their classes, so they go when the last class does.
  EXPECT_TRUE(vcl::PalettePages().empty());
}

TEST_F(Palette, RefusesBadRegistrationsWhole) {
  struct Case {
    const char* Label;
    const char* Page;
    std::vector<const vcl::TComponentClass*> Classes;
  };
  vcl::RegisterComponents("Page", {&kAlpha});
  // Every list starts with the valid kBeta, so a registration that stopped halfway would leave it,
  // or the page "Other", behind for the checks below to find.
  const Case cases[] = {
      {"empty page", "", {&kBeta}},
      {"null class", "Page", {&kBeta, nullptr}},
      {"class without a name", "Page", {&kBeta, &kNoName}},
      {"class without a factory", "Page", {&kBeta, &kNoFactory}},
      {"name taken, other case", "Other", {&kBeta, &kAlphaAgain}},
      {"name taken within the call", "Other", {&kBeta, &kBeta, &kAlphaAgain}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_THROW(vcl::RegisterComponents(c.Page, c.Classes), vcl::EPackageError);
    EXPECT_THAT(vcl::PalettePages(), ElementsAre("Page"));
    EXPECT_THAT(vcl::PaletteClasses("Page"), ElementsAre(&kAlpha));
  }
}

}  // namespace
