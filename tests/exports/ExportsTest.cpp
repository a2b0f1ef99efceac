// SPDX-License-Identifier: MIT
// The dynamic symbols of each library: its public API and nothing else.
//
// The build writes, for every shared library and the Designer plugin, a line
// "<name>\t<file>\t<header>;<header>..." (the headers the library installs) to
// the file named by HEBDORA_EXPORTS_LIST. Each exported symbol must lie in the
// library's own namespace under a name that its headers declare, or be one of
// its documented C entry points; no standard-library instance, no internal
// helper and no GNU-unique object (which would keep the library mapped
// forever) may be exported.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Symbol {
  char type;         // nm's letter: T, D, B, R, V, W, u ...
  std::string name;  // demangled
};

// Runs nm on a library: its defined dynamic symbols, demangled.
std::vector<Symbol> DynamicSymbols(const std::string& library) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execlp(HEBDORA_NM, HEBDORA_NM, "-D", "--defined-only", "-C", library.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nm failed on " << library;

  std::vector<Symbol> symbols;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // "<address> <type> <name>"
    const auto first = line.find(' ');
    if (first == std::string::npos || first + 3 > line.size()) continue;
    symbols.push_back({line[first + 1], line.substr(first + 3)});
  }
  return symbols;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Library {
  std::string file;
  std::vector<std::string> headers;
};

// The build's list of libraries, by target name.
std::map<std::string, Library> Libraries() {
  std::map<std::string, Library> libraries;
  std::ifstream in(HEBDORA_EXPORTS_LIST);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name, file, headers;
    std::getline(fields, name, '\t');
    std::getline(fields, file, '\t');
    std::getline(fields, headers);
    if (name.empty()) continue;
    Library library{file, {}};
    std::istringstream list(headers);
    for (std::string header; std::getline(list, header, ';');)
      if (!header.empty()) library.headers.push_back(header);
    libraries[name] = library;
  }
  return libraries;
}

// Symbols the linker defines in every library.
const std::set<std::string> kLinkerSymbols = {"_edata", "_end", "__bss_start", "_init", "_fini"};

// The demangled forms a C++ entity's symbols take besides its own name.
const std::vector<std::string> kDecorations = {
    "typeinfo for ",         "typeinfo name for ", "vtable for ",        "VTT for ",
    "non-virtual thunk to ", "virtual thunk to ",  "guard variable for "};

struct Expected {
  const char* library;
  std::vector<std::string> namespaces;  // where its C++ symbols must lie
  std::vector<std::string> cSymbols;    // its documented C entry points
  std::vector<std::string> required;    // symbols that must be exported
};

const std::vector<Expected> kExpected = {
    {"Tarvek", {"tarvek"}, {}, {}},
    {"vcl50",
     {"vcl"},
     {},
     // Exceptions cross library boundaries and are caught by type.
     {"typeinfo for vcl::Exception", "typeinfo for vcl::EConvertError",
      "typeinfo for vcl::EListError", "typeinfo for vcl::EMathError",
      "typeinfo for vcl::EZeroDivide", "typeinfo for vcl::EInvalidOp",
      "typeinfo for vcl::EOverflow", "typeinfo for vcl::EPackageError", "typeinfo for vcl::TObject",
      "vtable for vcl::TPaintBox"}},
    {"Hebdorapk",
     {"hebdora"},
     // The package loader looks these up by name.
     {"Initialize", "Finalize", "GetPackageInfoTable", "FindPackageResource", "Register",
      "Hebdora_Initialization", "Hebdora_Finalization"},
     {"Initialize", "Finalize", "GetPackageInfoTable", "FindPackageResource", "Register",
      "typeinfo for hebdora::THebdora", "typeinfo for hebdora::TApptTimes"}},
    // Its errors are caught by type in programs.
    {"HebdoraICal",
     {"hebdora::ical"},
     {},
     {"typeinfo for hebdora::ical::Error", "hebdora::ical::CalendarSet::CalendarSet()"}},
    {"HebdoraAgenda",
     {"hebdora::agenda"},
     {},
     {"hebdora::agenda::layoutRange(std::span<hebdora::agenda::Event const, "
      "18446744073709551615ul>, hebdora::agenda::DayRange const&, "
      "hebdora::agenda::LayoutOptions const&)"}},
    {"vcl50qt",
     {"vclqt"},
     {},
     {"vclqt::ControlWidget::staticMetaObject", "typeinfo for vclqt::QtRasterDevice"}},
    {"HebdoraQt", {"hebdora"}, {}, {"hebdora::THebdoraWidget::staticMetaObject"}},
    {"HebdoraQtICal", {"hebdora"}, {}, {"hebdora::CalendarFeed::staticMetaObject"}},
    {"HebdoraWeekView",
     {"hebdora"},
     {},
     {"hebdora::WeekView::staticMetaObject", "hebdora::EventDelegate::staticMetaObject"}},
    {"HebdoraQtCalDav", {"hebdora"}, {}, {"hebdora::CalDavClient::staticMetaObject"}},
    // Qt needs exactly these two of a plugin.
    {"hebdoradesigner",
     {},
     {"qt_plugin_instance", "qt_plugin_query_metadata", "qt_plugin_query_metadata_v2"},
     {"qt_plugin_instance"}},
};

// Why an exported symbol is not part of the library's API; empty when it is.
std::string Fault(const Symbol& symbol, const Expected& expected, const std::string& headerText) {
  if (symbol.type == 'u') return "GNU-unique object";
  if (kLinkerSymbols.count(symbol.name)) return "";
  for (const auto& c : expected.cSymbols)
    if (symbol.name == c) return "";
  std::string entity = symbol.name;
  for (const auto& decoration : kDecorations)
    if (entity.rfind(decoration, 0) == 0) entity = entity.substr(decoration.size());
  // A class's private implementation is declared, but only by name, in its
  // public header; nothing of it is API.
  static const std::regex privateClass("::Private(::|\\b)");
  if (std::regex_search(entity, privateClass)) return "part of a private implementation class";
  for (const auto& ns : expected.namespaces) {
    const std::string prefix = ns + "::";
    if (entity.rfind(prefix, 0) != 0) continue;
    static const std::regex identifier("^[A-Za-z_][A-Za-z0-9_]*");
    std::smatch match;
    const std::string rest = entity.substr(prefix.size());
    if (!std::regex_search(rest, match, identifier)) return "not a named entity of " + ns;
    const std::regex declared("\\b" + match.str() + "\\b");
    if (!std::regex_search(headerText, declared))
      return match.str() + " is not declared in the public headers";
    return "";
  }
  return "outside the library's namespaces and entry points";
}

TEST(Exports, EachLibraryExportsItsPublicApiAndNothingElse) {
  const auto libraries = Libraries();
  ASSERT_FALSE(libraries.empty()) << "no library list at " << HEBDORA_EXPORTS_LIST;
  for (const auto& expected : kExpected) {
    const auto found = libraries.find(expected.library);
    if (found == libraries.end()) continue;  // not built in this configuration
    SCOPED_TRACE(expected.library);
    const Library& library = found->second;
    std::string headerText;
    for (const auto& header : library.headers) headerText += ReadFile(header);
    if (!expected.namespaces.empty()) {
      EXPECT_FALSE(headerText.empty()) << "no public headers listed";
    }

    const auto symbols = DynamicSymbols(library.file);
    EXPECT_FALSE(symbols.empty()) << library.file;
    std::set<std::string> names;
    for (const auto& symbol : symbols) {
      names.insert(symbol.name);
      const std::string fault = Fault(symbol, expected, headerText);
      EXPECT_TRUE(fault.empty()) << symbol.type << ' ' << symbol.name << ": " << fault;
    }
    for (const auto& name : expected.required)
      EXPECT_TRUE(names.count(name)) << "not exported: " << name;
  }
}

// Every library of the build is covered by the table above.
TEST(Exports, EveryBuiltLibraryIsChecked) {
  for (const auto& [name, library] : Libraries()) {
    bool known = false;
    for (const auto& expected : kExpected) known = known || name == expected.library;
    EXPECT_TRUE(known) << name << " (" << library.file << ") has no expected exports";
  }
}

}  // namespace
