// SPDX-License-Identifier: MIT
// Which language resource library a module file has: the locale names from
// the environment and the file names they give.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/vcl50/packages/PackageTesting.h"

namespace {

using ::testing::ElementsAreArray;
using vcl::packages_test::ScopedLocale;

TEST(ResourceLocaleNames, FollowTheLocaleVariablesFromFullNameToLanguage) {
  struct Case {
    const char *All, *Messages, *Lang;
    std::vector<std::string> Names;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "fr_FR", "it_IT", {"de_DE", "de"}},
      {"", "fr_CA", "de_DE", {"fr_CA", "fr"}},
      {nullptr, nullptr, "de_DE", {"de_DE", "de"}},
      {nullptr, nullptr, "sr_RS.UTF-8@latin", {"sr_RS@latin", "sr_RS", "sr@latin", "sr"}},
      {nullptr, nullptr, "de@euro", {"de@euro", "de"}},
      {nullptr, nullptr, "ast", {"ast"}},
      {nullptr, nullptr, "es_419", {"es_419", "es"}},
      // No resource library for the C locale, nor for nothing set.
      {nullptr, nullptr, nullptr, {}},
      {"C", nullptr, "de_DE", {}},
      {"POSIX", nullptr, nullptr, {}},
      {"C.UTF-8", nullptr, nullptr, {}},
      // Nor for a name that is not a locale name: none could leave the directory.
      {"../de", nullptr, nullptr, {}},
      {"de/../de", nullptr, nullptr, {}},
      {"de_DE/..", nullptr, nullptr, {}},
      {"de_DE.UTF-8/x", nullptr, nullptr, {}},
      {"de_DE@/x", nullptr, nullptr, {}},
      {"de_", nullptr, nullptr, {}},
      {"de_DE.", nullptr, nullptr, {}},
      {"deutsch", nullptr, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.All ? c.All : "-") + " " + (c.Messages ? c.Messages : "-") + " " +
                 (c.Lang ? c.Lang : "-"));
    ScopedLocale locale(c.All, c.Messages, c.Lang);
    EXPECT_THAT(vcl::ResourceLocaleNames(), ElementsAreArray(c.Names));
  }
}

TEST(ResourceLocaleNames, NameFilesBesideTheModule) {
  ScopedLocale locale(nullptr, nullptr, "de_DE.UTF-8");
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"/opt/lib/libHebdorapk.so.1",
       {"/opt/lib/libHebdorapk.de_DE.so", "/opt/lib/libHebdorapk.de.so"}},
      {"/opt/lib/libHebdorapk.so.1.0.0.0",
       {"/opt/lib/libHebdorapk.de_DE.so", "/opt/lib/libHebdorapk.de.so"}},
      {"libHebdorapk.so", {"libHebdorapk.de_DE.so", "libHebdorapk.de.so"}},
      {"/a.so.d/package", {"/a.so.d/package.de_DE.so", "/a.so.d/package.de.so"}},
      {"/opt/lib/", {}},
      {"", {}},
  };
  for (const auto& [module, files] : cases) {
    SCOPED_TRACE(module);
    EXPECT_THAT(vcl::ResourceModuleFileNames(module), ElementsAreArray(files));
  }
}

}  // namespace
