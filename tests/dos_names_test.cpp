// The alias table on names alone, with no directory behind it.
#include "platform/dos_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using pc::DosNameTable;

std::string DosOf(const DosNameTable& table, const std::string& name) {
  const std::string* dos = table.DosNameOf(name);
  return dos == nullptr ? "(none)" : *dos;
}

TEST(DosNameTable, NamesOneDirectory) {
  const std::pair<const char*, const char*> cases[] = {
      {"README.TXT", "README.TXT"},  // sorts first by bytes: keeps the name
      {"readme.txt", "README~1.TXT"},
      {"noext", "NOEXT"},
      {"my.long.file.txt", "MY~1.TXT"},
      {"Long File Name.ansi", "LONGFI~1.ANS"},
      {"Long File Name2.ansi", "LONGFI~2.ANS"},
      {"Long File Name.rip", "LONGFI~1.RIP"},  // numbered per extension
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"x+y[1].txt", "X_Y_1_~1.TXT"},
      {"caf\xC3\xA9.ans", "CAF_~1.ANS"},
      {"...", "_~1"},
      {".hidden", "HIDDEN~1"},
      // Sorts after the long name, yet keeps its own valid name.
      {"abcdefghij.txt", "ABCDEF~2.TXT"},
      {"abcdef~1.txt", "ABCDEF~1.TXT"},
  };
  std::vector<std::string> names;
  // Given in reverse: the order given must not matter.
  for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) names.push_back(it->first);
  DosNameTable table;
  table.Add(names);
  for (const auto& [name, dos] : cases) {
    EXPECT_EQ(DosOf(table, name), dos) << name;
    const std::string* back = table.NameOf(dos);
    ASSERT_NE(back, nullptr) << dos;
    EXPECT_EQ(*back, name);
  }
  EXPECT_EQ(table.NameOf("NOSUCH.TXT"), nullptr);
}

TEST(DosNameTable, NamesStayWithTheirEntries) {
  DosNameTable table;
  table.Add({"Long File A.ans", "Long File C.ans", "readme.txt"});
  // Later arrivals take the next free number or an alias, and nothing that
  // was named is renamed, whatever sorts before it.
  table.Add({"Long File B.ans", "README.TXT", "Long File A.ans"});
  const std::pair<const char*, const char*> cases[] = {
      {"Long File A.ans", "LONGFI~1.ANS"}, {"Long File C.ans", "LONGFI~2.ANS"}, {"Long File B.ans", "LONGFI~3.ANS"},
      {"readme.txt", "README.TXT"},        {"README.TXT", "README~1.TXT"},
  };
  for (const auto& [name, dos] : cases) EXPECT_EQ(DosOf(table, name), dos) << name;
}

}  // namespace
