// ASCII character classes, for any code unit type (char, char16_t, char32_t).
// Only ASCII has meaning in range bounds, widths and names: a full-width digit,
// an accented letter or a no-break space is none of these.
#pragma once

namespace plenwick {

template <typename Unit>
constexpr bool IsAsciiDigit(Unit c) {
  return c >= Unit('0') && c <= Unit('9');
}

template <typename Unit>
constexpr bool IsAsciiUpper(Unit c) {
  return c >= Unit('A') && c <= Unit('Z');
}

template <typename Unit>
constexpr bool IsAsciiLower(Unit c) {
  return c >= Unit('a') && c <= Unit('z');
}

template <typename Unit>
constexpr bool IsAsciiLetter(Unit c) {
  return IsAsciiUpper(c) || IsAsciiLower(c);
}

// Space, tab, line feed, vertical tab, form feed, carriage return.
template <typename Unit>
constexpr bool IsAsciiSpace(Unit c) {
  return c == Unit(' ') || (c >= Unit('\t') && c <= Unit('\r'));
}

}  // namespace plenwick
