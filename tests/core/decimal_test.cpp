/*
 * Checks ScanDecimal on byte strings and on UTF-16 strings against one table of expected value,
 * digit count and end offset, then the 32-bit fit and clamp of a scan. It also checks that only
 * ASCII characters count as digits or blanks, and that each ASCII class predicate stops exactly at
 * its borders.
 */
#include "core/decimal.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ascii.h"

namespace plenwick {
namespace {

// The expected result of scanning text: digits counts the digit characters read, and end is the
// offset just past the last character consumed.
struct ScanCase {
  const char* name;
  std::string text;  // ASCII; read both as bytes and as UTF-16
  int64_t value;
  size_t digits;
  size_t end;
};

// When no digit follows, nothing is consumed: value, digits and end all stay 0, even after blanks
// or a sign.
const ScanCase kScans[] = {
    {"plain", "12", 12, 2, 2},
    {"blanks and sign", " \t\r\n\v\f-7", -7, 1, 8},
    {"plus", "+3", 3, 1, 2},
    {"leading zeros", "007", 7, 3, 3},
    {"stops at the first non-digit", "60abc", 60, 2, 2},
    {"no blank after the sign", "- 5", 0, 0, 0},
    {"two signs", "+-5", 0, 0, 0},
    {"empty", "", 0, 0, 0},
    {"sign alone", "-", 0, 0, 0},
    {"blanks alone", "   ", 0, 0, 0},
    {"letters", "abc", 0, 0, 0},
    {"largest", "2147483647", 2147483647, 10, 10},
    {"smallest", "-2147483648", -2147483648LL, 10, 11},
    // Past the 32-bit range the magnitude stops growing but stays outside it.
    {"one above", "2147483648", 2147483648LL, 10, 10},
    {"one below", "-2147483649", -2147483649LL, 10, 11},
    {"forty digits", "9999999999999999999999999999999999999999", 2147483649LL, 40, 40},
    {"forty digits negative", "-9999999999999999999999999999999999999999", -2147483649LL, 40, 41},
};

TEST(DecimalTest, ScansAsTheCLibraryDoes) {
  for (const ScanCase& c : kScans) {
    // Widening each char to one UTF-16 unit is exact only because every text is ASCII, so both
    // overloads must give the same scan.
    const std::u16string wide(c.text.begin(), c.text.end());
    for (const DecimalScan scan : {ScanDecimal(c.text), ScanDecimal(wide)}) {
      EXPECT_EQ(scan.value, c.value) << c.name;
      EXPECT_EQ(scan.digits, c.digits) << c.name;
      EXPECT_EQ(scan.end, c.end) << c.name;
    }
  }
}

TEST(DecimalTest, ClampsToThirtyTwoBits) {
  const struct {
    const char* text;
    bool fits;
    // The smallest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // an int, so -2147483648 would have a wider type.
    int32_t clamped;
  } cases[] = {
      {"2147483647", true, 2147483647},       {"2147483648", false, 2147483647},
      {"-2147483648", true, -2147483647 - 1}, {"-2147483649", false, -2147483647 - 1},
      {"99999999999999", false, 2147483647},  {"", true, 0},
  };
  for (const auto& c : cases) {
    const DecimalScan scan = ScanDecimal(c.text);
    EXPECT_EQ(scan.Fits32(), c.fits) << c.text;
    EXPECT_EQ(scan.Clamped(), c.clamped) << c.text;
  }
}

TEST(DecimalTest, OnlyAsciiCounts) {
  // A full-width digit, a no-break space and an ideographic space.
  EXPECT_EQ(ScanDecimal(u"\uFF11").digits, 0U);
  // A no-break space is not skipped as a blank, so the scan stops before the 12 and reads nothing.
  EXPECT_EQ(ScanDecimal(u"\u00A012").digits, 0U);
  EXPECT_EQ(ScanDecimal(u"\u300012").digits, 0U);
  // Units whose low byte is an ASCII digit or blank are neither.
  EXPECT_EQ(ScanDecimal(u"\u0131").digits, 0U);
  EXPECT_FALSE(IsAsciiSpace(u'\u0120'));
}

// Each row sits on or just beside a class border, for example '/' and ':' around the digits, plus
// \x0E just past the blanks and two non-ASCII letters.
TEST(AsciiTest, ClassesEndAtTheirBorders) {
  const struct {
    char32_t c;
    bool digit, upper, lower, space;
  } cases[] = {
      {U'/', false, false, false, false},      {U'0', true, false, false, false},
      {U'9', true, false, false, false},       {U':', false, false, false, false},
      {U'@', false, false, false, false},      {U'A', false, true, false, false},
      {U'Z', false, true, false, false},       {U'[', false, false, false, false},
      {U'`', false, false, false, false},      {U'a', false, false, true, false},
      {U'z', false, false, true, false},       {U'{', false, false, false, false},
      {U'\t', false, false, false, true},      {U'\r', false, false, false, true},
      {U'\x0E', false, false, false, false},   {U' ', false, false, false, true},
      {U'\u00C0', false, false, false, false}, {U'\uFF21', false, false, false, false},
  };
  for (const auto& c : cases) {
    const auto code = static_cast<uint32_t>(c.c);
    EXPECT_EQ(IsAsciiDigit(c.c), c.digit) << code;
    EXPECT_EQ(IsAsciiUpper(c.c), c.upper) << code;
    EXPECT_EQ(IsAsciiLower(c.c), c.lower) << code;
    EXPECT_EQ(IsAsciiLetter(c.c), c.upper || c.lower) << code;
    EXPECT_EQ(IsAsciiSpace(c.c), c.space) << code;
    // The char overload is checked only below 0x80, where the cast keeps the same code.
    if (code < 0x80) {
      EXPECT_EQ(IsAsciiLetter(static_cast<char>(code)), c.upper || c.lower) << code;
    }
  }
}

}  // namespace
}  // namespace plenwick
