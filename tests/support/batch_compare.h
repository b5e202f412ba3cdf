// Compares a generated batch with its expected items, reporting the first
// item that differs (its index, the item expected and the text found in its
// place) instead of a diff of the whole, possibly huge, batch.
//
// Example:
//   EXPECT_TRUE(SameBatch(result, {u"No.1", u"No.2"}, u"\r\n"));
//   -> "item 1 of 2 differs: expected "No.2", found "No.3""
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/utf.h"

namespace plenwick::testing {

namespace internal {

inline std::string Shown(std::u16string_view text) {
  constexpr size_t kMax = 200;
  return Utf8FromUtf16(text.substr(0, kMax)) + (text.size() > kMax ? "…" : "");
}
inline std::string Shown(std::string_view text) {
  constexpr size_t kMax = 200;
  return std::string(text.substr(0, kMax)) + (text.size() > kMax ? "…" : "");
}

inline std::u16string As(std::u16string_view text, const std::u16string*) { return std::u16string(text); }
inline std::string As(std::u16string_view text, const std::string*) { return Utf8FromUtf16(text); }

}  // namespace internal

// `actual` is UTF-16 or UTF-8; the items and separator are compared in its form.
template <typename CharT>
::testing::AssertionResult SameBatch(std::basic_string_view<CharT> actual, const std::vector<std::u16string>& items,
                                     std::u16string_view separator) {
  using String = std::basic_string<CharT>;
  const String sep = internal::As(separator, static_cast<const String*>(nullptr));
  size_t at = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    String expected = internal::As(items[i], static_cast<const String*>(nullptr));
    if (i != 0) expected = sep + expected;
    const std::basic_string_view<CharT> found = actual.substr(std::min(at, actual.size()), expected.size());
    if (found != expected) {
      return ::testing::AssertionFailure() << "item " << i << " of " << items.size() << " differs: expected \""
                                           << internal::Shown(std::basic_string_view<CharT>(expected)) << "\", found \""
                                           << internal::Shown(found) << "\"";
    }
    at += expected.size();
  }
  if (at != actual.size()) {
    return ::testing::AssertionFailure() << (actual.size() - at) << " units more than the " << items.size()
                                         << " items: \"" << internal::Shown(actual.substr(at)) << "\"";
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SameBatch(const std::u16string& actual, const std::vector<std::u16string>& items,
                                            std::u16string_view separator) {
  return SameBatch(std::u16string_view(actual), items, separator);
}
inline ::testing::AssertionResult SameBatch(const std::string& actual, const std::vector<std::u16string>& items,
                                            std::u16string_view separator) {
  return SameBatch(std::string_view(actual), items, separator);
}

}  // namespace plenwick::testing
