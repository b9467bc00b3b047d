// The naming rules of the DOS file services, apart from any file system:
// upper-casing, wildcard matching, 8.3 validity and the ~N aliases a
// directory's names are given. Pure functions and one table, so that each
// rule can be checked on names alone.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pc {

// ASCII letters upper-cased; every other byte as it is.
std::string DosUpper(std::string_view s);

// A name with a drive or directory part ("/", "\" or ":"); programs get no
// way to name anything outside the current directory.
bool HasPathPart(std::string_view name);

// DOS wildcard matching on 8.3 names: name and extension are split at the
// last "." and compared separately, blank-padded to 8 and 3; "?" matches any
// character or the padding, "*" ends its part with success. Case-insensitive.
bool DosWildcardMatch(std::string_view pattern, std::string_view dos_name);

// True for "NAME" or "NAME.EXT" with 1-8 and 1-3 characters that FAT allows
// in a short name (letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~).
// Lower-case letters count as valid (they are upper-cased on the way in).
bool IsValidDosName(std::string_view name);

// The DOS names of one directory's entries. A name, once given, stays with
// its entry for as long as the table lives, so that an alias means the same
// file every time it is seen, whatever comes and goes beside it.
class DosNameTable {
 public:
  // Gives DOS names to the names among `names` that have none yet. Byte
  // order among the new names, not the order given, decides who gets a
  // plain name and who gets which number. A valid 8.3 name keeps its own
  // name (upper-cased) when that is free; any other gets "PREFIX~N.EXT",
  // numbered per 6-character prefix and extension, never reusing a number.
  // A name that would need an alias past ~999999 stays unnamed.
  void Add(std::vector<std::string> names);

  // The DOS name of `name`, or null when it has none.
  const std::string* DosNameOf(const std::string& name) const;
  // The name behind the upper-case DOS name `dos`, or null.
  const std::string* NameOf(const std::string& dos) const;
  bool Knows(const std::string& name) const { return to_dos_.contains(name); }

 private:
  void Assign(const std::string& name, const std::string& dos);
  std::unordered_map<std::string, std::string> to_dos_;
  std::unordered_map<std::string, std::string> from_dos_;
  // Next alias number to try per (prefix, extension).
  std::map<std::pair<std::string, std::string>, int> next_alias_;
};

}  // namespace pc
