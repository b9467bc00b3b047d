// A string with a declared maximum length, kept in a fixed buffer as the
// programs' strings are: a longer value is cut to the maximum.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

template <size_t Max>
class ShortString {
 public:
  static_assert(Max > 0 && Max <= 255, "a short string holds 1 to 255 characters");
  static constexpr size_t kMax = Max;

  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: cut like an assignment

  void Assign(std::string_view text) {
    length_ = std::min(text.size(), Max);
    std::copy_n(text.data(), length_, data_.data());
  }
  ShortString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  void Clear() { length_ = 0; }
  bool Empty() const { return length_ == 0; }
  size_t Length() const { return length_; }
  // The characters themselves, e.g. for an editor that fills the buffer.
  char* Data() { return data_.data(); }
  void SetLength(size_t length) { length_ = std::min(length, Max); }
  std::string_view View() const { return {data_.data(), length_}; }
  operator std::string_view() const { return View(); }  // NOLINT: read as text anywhere
  friend bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }

 private:
  std::array<char, Max> data_{};
  size_t length_ = 0;
};
