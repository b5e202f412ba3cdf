// Range values: conversion between the text of a range bound and the signed
// 32-bit value the generator counts over.
//
// Two kinds of value exist:
//   - Digits: decimal numbers. Reading follows the C library's wide-string to
//     long conversion in base 10: leading white space is skipped, an optional
//     sign is accepted, reading stops at the first non-digit, a text without a
//     number gives 0, and magnitudes beyond 32 bits clamp to 2147483647 or
//     -2147483648. "007" gives 7.
//   - Letters: bijective base 26 with 'A' = 1 ... 'Z' = 26 and no zero digit:
//     A=1, Z=26, AA=27, AZ=52, BA=53, ZZ=702, AAA=703. Small letters read as
//     capitals. Codes are always written in capitals; the caller applies case.
//
// Only ASCII letters and digits have meaning; all tests are ASCII-only.
//
// Example:
//   ValueFromText(u"ab", ValueKind::Letters)  -> 28
//   TextFromValue(28, ValueKind::Letters)     -> u"AB"
//   std::u16string t = u"7"; PadWithZeros(t, 3);  // t == u"007"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plenwick {

// The numbers are the indices of the window's radio groups and case list.
enum class ValueKind : int { Letters = 0, Digits = 1 };
enum class LetterCase : int { Capitals = 0, Small = 1 };

inline constexpr int32_t kMaxValue = 2147483647;
inline constexpr int32_t kMinValue = -kMaxValue - 1;

// Digits: always a value (clamped as described above).
// Letters: the value of a code made only of ASCII letters, or nullopt when the
// text is empty, holds any other character, or its value exceeds 2147483647
// (every code of up to six letters fits, and seven-letter codes up to
// "FXSHRXW"). Refusing is what keeps callers from counting with an undefined
// value.
[[nodiscard]] std::optional<int32_t> ValueFromText(std::u16string_view text, ValueKind kind);

// Whether reading `text` as digits clamps it: its number lies outside
// -2147483648..2147483647.
[[nodiscard]] bool DigitsClamped(std::u16string_view text);

// Digits: "%d" formatting ("-12", "0"). Letters: the capital code of a value
// of 1 or more; values below 1 have no code and give an empty text.
[[nodiscard]] std::u16string TextFromValue(int32_t value, ValueKind kind);

// Inserts '0' at the front until text has `width` units. Never shortens;
// a width of 0 or one not above the current length changes nothing.
void PadWithZeros(std::u16string& text, int32_t width);

// ASCII-only case mapping; every other unit is left as it is.
[[nodiscard]] std::u16string ToAsciiUpper(std::u16string_view text);
[[nodiscard]] std::u16string ToAsciiLower(std::u16string_view text);

}  // namespace plenwick
