// Compares a generated batch with its expected items, reporting the first
// item that differs (its index, the item expected and the text found in its
// place) instead of a diff of the whole, possibly huge, batch.
//
// Example:
//   EXPECT_TRUE(SameBatch(result, {u"No.1", u"No.2"}, u"\r\n"));
//   -> "item 1 of 2 differs: expected "No.2", found "No.3""
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/generate.h"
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

// Compares long byte strings by their first difference, not as whole strings.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const size_t at = static_cast<size_t>(
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin());
  const size_t from = at < 30 ? 0 : at - 30;
  return ::testing::AssertionFailure() << "first difference at byte " << at << " of " << expected.size() << ": got \""
                                       << actual.substr(from, 60) << "\", expected \"" << expected.substr(from, 60)
                                       << "\"";
}

// The request's batch as the UTF-8 stream gives it, checking that a chunk is
// at most 256 KiB unless it is one longer item.
inline std::string StreamedBatch(const Request& r, size_t longest_item = 0) {
  std::string out;
  EXPECT_FALSE(StreamUtf8(r, [&](std::string_view chunk) {
    EXPECT_LE(chunk.size(), std::max(size_t{256} * 1024, longest_item));
    out += chunk;
    return true;
  }));
  return out;
}

}  // namespace plenwick::testing
