#include "frontends/headless/key_script.hpp"

#include <cctype>
#include <charconv>

#include "platform/cp437.hpp"
#include "platform/keys.hpp"

namespace frontends {
namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool ValidSnapName(std::string_view name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

// The code page 437 byte of one UTF-8 character, or -1.
int Cp437Of(const std::string& text, size_t& pos) {
  const char32_t ch = pc::DecodeUtf8(text, pos);
  if (ch < 32 || ch == 127) return -1;  // controls have names of their own
  return pc::UnicodeToCp437(ch);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
  }
  return true;
}

}  // namespace

std::optional<KeyScript> ParseKeyScript(std::string_view text, std::string* error) {
  KeyScript script;
  int64_t pending_wait = -1;
  auto fail = [&](std::string message) -> std::optional<KeyScript> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  auto add_key = [&](ScriptStep step) {
    step.wait_ms = pending_wait;
    pending_wait = -1;
    script.push_back(std::move(step));
  };

  size_t i = 0;
  while (i < text.size()) {
    if (IsSpace(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == '"') {
      // A quoted string: its characters, spaces included, typed one by one.
      std::string chars;
      size_t j = i + 1;
      bool closed = false;
      for (; j < text.size(); ++j) {
        if (text[j] == '\\' && j + 1 < text.size() && (text[j + 1] == '"' || text[j + 1] == '\\')) {
          chars += text[++j];
        } else if (text[j] == '"') {
          closed = true;
          break;
        } else {
          chars += text[j];
        }
      }
      if (!closed) return fail("unterminated string starting at offset " + std::to_string(i));
      if (j + 1 < text.size() && !IsSpace(text[j + 1])) {
        return fail("a string must be followed by a space: " + std::string(text.substr(i, j + 2 - i)));
      }
      for (size_t pos = 0; pos < chars.size();) {
        const int code = Cp437Of(chars, pos);
        if (code < 0) return fail("the string \"" + chars + "\" holds a character the keyboard cannot type");
        add_key(ScriptStep{ScriptStep::Kind::Key,
                           static_cast<uint8_t>(code),
                           pc::ScanCodeForCharacter(static_cast<uint8_t>(code)),
                           -1,
                           {}});
      }
      i = j + 1;
      continue;
    }

    size_t j = i;
    while (j < text.size() && !IsSpace(text[j])) ++j;
    const std::string token(text.substr(i, j - i));
    i = j;

    if (token.starts_with("wait=")) {
      const std::string_view digits = std::string_view(token).substr(5);
      int64_t ms = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || ms < 0 ||
          ms > 24LL * 3600 * 1000) {
        return fail("bad wait time in '" + token + "' (milliseconds, 0 to 86400000)");
      }
      pending_wait = (pending_wait < 0 ? 0 : pending_wait) + ms;
      continue;
    }
    if (token.starts_with("snap=")) {
      const std::string name = token.substr(5);
      if (!ValidSnapName(name)) {
        return fail("bad snapshot name in '" + token + "' (letters, digits, '_', '-', '.')");
      }
      script.push_back(ScriptStep{ScriptStep::Kind::Snap, 0, 0, -1, name});
      continue;
    }
    if (EqualsIgnoringCase(token, "ctrl+break")) {
      add_key(ScriptStep{ScriptStep::Kind::Break, 0, 0, -1, {}});
      continue;
    }
    if (auto key = pc::NamedKey(token)) {
      add_key(ScriptStep{ScriptStep::Kind::Key, key->character, key->scan_code, -1, {}});
      continue;
    }
    // One printable character, typed as itself.
    size_t pos = 0;
    const int code = Cp437Of(token, pos);
    if (pos == token.size() && code >= 0 && token != "\"") {
      add_key(ScriptStep{ScriptStep::Kind::Key,
                         static_cast<uint8_t>(code),
                         pc::ScanCodeForCharacter(static_cast<uint8_t>(code)),
                         -1,
                         {}});
      continue;
    }
    return fail("unknown key '" + token + "'");
  }
  // A wait at the very end lets that much time pass before the script ends.
  if (pending_wait >= 0) script.push_back(ScriptStep{ScriptStep::Kind::Pause, 0, 0, pending_wait, {}});
  return script;
}

}  // namespace frontends
