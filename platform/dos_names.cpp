#include "platform/dos_names.hpp"

#include <algorithm>

namespace pc {
namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Characters FAT accepts in a short name (after upper-casing). Bytes above
// 127 are left out on purpose: host names are UTF-8, not a DOS code page.
bool IsDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// Splits at the last "." into name and extension.
std::pair<std::string_view, std::string_view> SplitName(std::string_view s) {
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

// One part of a wildcard match; both sides are blank-padded to `width`.
bool MatchPart(std::string_view pattern, std::string_view name, size_t width) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    char p = UpperAscii(pattern[i]);
    if (p == '*') return true;
    if (i >= width) return false;
    char c = i < name.size() ? UpperAscii(name[i]) : ' ';
    if (p != '?' && p != c) return false;
  }
  // The pattern's padding blanks must meet the name's padding.
  return name.size() <= pattern.size();
}

}  // namespace

std::string DosUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool HasPathPart(std::string_view name) { return name.find_first_of("/\\:") != std::string_view::npos; }

bool DosWildcardMatch(std::string_view pattern, std::string_view dos_name) {
  auto [pat_name, pat_ext] = SplitName(pattern);
  auto [name, ext] = SplitName(dos_name);
  return MatchPart(pat_name, name, 8) && MatchPart(pat_ext, ext, 3);
}

bool IsValidDosName(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), IsDosNameChar) && std::all_of(ext.begin(), ext.end(), IsDosNameChar);
}

const std::string* DosNameTable::DosNameOf(const std::string& name) const {
  const auto it = to_dos_.find(name);
  return it == to_dos_.end() ? nullptr : &it->second;
}

const std::string* DosNameTable::NameOf(const std::string& dos) const {
  const auto it = from_dos_.find(dos);
  return it == from_dos_.end() ? nullptr : &it->second;
}

void DosNameTable::Assign(const std::string& name, const std::string& dos) {
  to_dos_.emplace(name, dos);
  from_dos_.emplace(dos, name);
}

void DosNameTable::Add(std::vector<std::string> names) {
  std::erase_if(names, [this](const std::string& name) { return Knows(name); });
  // Byte order, not readdir order, decides who gets a plain name and who gets
  // which number, so the same directory looks the same on every host.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // Names that are already valid keep their own (upper-cased) name first,
  // so an alias never takes a name a real file could have had.
  std::vector<std::string> need_alias;
  for (const std::string& name : names) {
    std::string upper = DosUpper(name);
    if (IsValidDosName(upper) && !from_dos_.contains(upper)) {
      Assign(name, upper);
    } else {
      need_alias.push_back(name);
    }
  }
  for (const std::string& name : need_alias) {
    std::string cleaned;
    for (size_t i = 0; i < name.size();) {
      auto c = static_cast<unsigned char>(name[i++]);
      if (c >= 0x80) {
        // One "_" for a whole UTF-8 character.
        while (i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) ++i;
        cleaned += '_';
      } else if (c == ' ') {
        continue;
      } else if (c == '.' || IsDosNameChar(static_cast<char>(c))) {
        cleaned += UpperAscii(static_cast<char>(c));
      } else {
        cleaned += '_';
      }
    }
    size_t first = cleaned.find_first_not_of('.');
    cleaned.erase(0, first == std::string::npos ? cleaned.size() : first);
    size_t dot = cleaned.find('.');
    std::string base = cleaned.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : cleaned.substr(cleaned.rfind('.') + 1, 3);
    if (base.empty()) base = "_";
    int& next = next_alias_[{base.substr(0, 6), ext}];
    for (int n = std::max(next, 1);; ++n) {
      std::string tag = "~" + std::to_string(n);
      if (tag.size() > 7) break;  // a million aliases of one prefix: leave it unnamed
      std::string alias = base.substr(0, std::min(base.size(), 8 - tag.size())) + tag;
      if (!ext.empty()) alias += "." + ext;
      if (!from_dos_.contains(alias)) {
        Assign(name, alias);
        next = n + 1;
        break;
      }
    }
  }
}

}  // namespace pc
