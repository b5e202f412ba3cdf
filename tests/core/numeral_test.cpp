/*
 * Checks NumeralText, and NumeralUtf8 by length, for each numeral system against fixed texts and
 * against the separate converters in tests/support, and checks that NumeralNamed maps format names
 * to numerals. The Chinese rows pin where 零 and a bare 十 appear. The Roman rows pin the
 * subtractive pairs and the 1..3999 bound, and the positional rows pin signs and both ends of
 * int32_t. A sweep then compares core and reference over every value each numeral allows.
 */
#include "core/numeral.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/utf.h"
#include "tests/support/reference_numeral.h"

namespace plenwick {
namespace {

// kMin has no positive counterpart in int32_t, so its rows need a magnitude of 2^31, which is
// -80000000 in hex.
constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

struct Row {
  int32_t value;
  const char16_t* everyday;
  const char16_t* financial;
};

// One rule per row: the places of 零, 十 against 一十, the group boundaries,
// signs and the 32-bit ends. Both the core and the test's own converter must
// give each row.
TEST(NumeralTest, ChineseFollowsItsRules) {
  // Worked reading: 2147483647 splits into groups of four digits from the right, 21|4748|3647,
  // written 二十一亿 四千七百四十八万 三千六百四十七. A bare 十 stands only at the head of the whole number: 10 is 十
  // and 100000 is 十万, but 110 ends in 一十. The financial form always keeps 壹 before 拾.
  const Row rows[] = {
      {0, u"零", u"零"},
      {-5, u"负五", u"负伍"},
      {10, u"十", u"壹拾"},
      {11, u"十一", u"壹拾壹"},
      {19, u"十九", u"壹拾玖"},
      {20, u"二十", u"贰拾"},
      {-10, u"负十", u"负壹拾"},
      {100, u"一百", u"壹佰"},
      {101, u"一百零一", u"壹佰零壹"},
      {110, u"一百一十", u"壹佰壹拾"},
      {1001, u"一千零一", u"壹仟零壹"},
      {1010, u"一千零一十", u"壹仟零壹拾"},
      {1100, u"一千一百", u"壹仟壹佰"},
      {9999, u"九千九百九十九", u"玖仟玖佰玖拾玖"},
      {10000, u"一万", u"壹万"},
      {10010, u"一万零一十", u"壹万零壹拾"},
      {10100, u"一万零一百", u"壹万零壹佰"},
      {11000, u"一万一千", u"壹万壹仟"},
      {100000, u"十万", u"壹拾万"},
      {110000, u"十一万", u"壹拾壹万"},
      {1000000, u"一百万", u"壹佰万"},
      {10001000, u"一千万一千", u"壹仟万壹仟"},      // a group from its thousands: no 零
      {10000100, u"一千万零一百", u"壹仟万零壹佰"},  // a group below its thousands: 零
      {100000000, u"一亿", u"壹亿"},
      {100000001, u"一亿零一", u"壹亿零壹"},
      {100001000, u"一亿零一千", u"壹亿零壹仟"},  // a whole group of 0 between: 零
      {100010000, u"一亿零一万", u"壹亿零壹万"},
      {101000000, u"一亿零一百万", u"壹亿零壹佰万"},
      {110000000, u"一亿一千万", u"壹亿壹仟万"},
      {1000000000, u"十亿", u"壹拾亿"},
      {1000000010, u"十亿零一十", u"壹拾亿零壹拾"},
      {kMax, u"二十一亿四千七百四十八万三千六百四十七", u"贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾柒"},
      {kMin, u"负二十一亿四千七百四十八万三千六百四十八", u"负贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾捌"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(NumeralText(kChinese, row.value), row.everyday) << row.value;
    EXPECT_EQ(NumeralText(kChineseFinancial, row.value), row.financial) << row.value;
    EXPECT_EQ(testing::ReferenceChinese(row.value, false), row.everyday) << row.value;
    EXPECT_EQ(testing::ReferenceChinese(row.value, true), row.financial) << row.value;
  }
}

TEST(NumeralTest, RomanFollowsItsRules) {
  const struct {
    int32_t value;
    const char16_t* text;
  } rows[] = {{1, u"I"},           {3, u"III"},        {4, u"IV"},        {9, u"IX"},
              {14, u"XIV"},        {40, u"XL"},        {90, u"XC"},       {400, u"CD"},
              {900, u"CM"},        {1994, u"MCMXCIV"}, {2024, u"MMXXIV"}, {3888, u"MMMDCCCLXXXVIII"},
              {3999, u"MMMCMXCIX"}};
  for (const auto& row : rows) {
    EXPECT_EQ(NumeralText(kRomanCapital, row.value), row.text) << row.value;
    EXPECT_EQ(testing::ReferenceRoman(row.value, false), row.text) << row.value;
  }
  // Lower-case Roman is the capital text mapped letter by letter, with 1994 as M CM XC IV.
  EXPECT_EQ(NumeralText(kRoman, 1994), u"mcmxciv");
  // Outside 1..3999 nothing is written (the generator refuses such bounds).
  EXPECT_EQ(NumeralText(kRomanCapital, 0), u"");
  EXPECT_EQ(NumeralText(kRomanCapital, 4000), u"");
}

// Negative values are a minus sign before the magnitude, not two's complement, so -255 is -ff.
// Letter codes count in bijective base 26: 702 is 26·26+26, ZZ, and 703 starts three letters at
// aaa in the small-letter form.
TEST(NumeralTest, PositionalAndLetterCodes) {
  const struct {
    Numeral numeral;
    int32_t value;
    const char16_t* text;
  } rows[] = {
      {kDecimal, 0, u"0"},
      {kDecimal, kMin, u"-2147483648"},
      {kHex, 255, u"ff"},
      {kHexCapital, 255, u"FF"},
      {kHex, -255, u"-ff"},
      {kHex, kMax, u"7fffffff"},
      {kHexCapital, kMin, u"-80000000"},
      {kOctal, 8, u"10"},
      {kOctal, -8, u"-10"},
      {kBinary, 0, u"0"},
      {kBinary, 5, u"101"},
      {kBinary, kMin, u"-10000000000000000000000000000000"},
      {kLetterCodes, 1, u"A"},
      {kLetterCodes, 702, u"ZZ"},
      {kSmallLetterCodes, 703, u"aaa"},
      {kLetterCodes, kMax, u"FXSHRXW"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(NumeralText(row.numeral, row.value), row.text) << row.value;
    EXPECT_EQ(testing::ReferenceNumeral(row.numeral, row.value), row.text) << row.value;
  }
}

// Every value the small ranges hold, and values spread over the whole 32-bit
// range, in every numeral against the test's own converters.
TEST(NumeralTest, AgreesWithTheReferenceEverywhere) {
  const Numeral numerals[] = {kDecimal,         kHex,   kHexCapital,   kOctal,   kBinary,
                              kLetterCodes,     kRoman, kRomanCapital, kChinese, kChineseFinancial,
                              kSmallLetterCodes};
  for (const Numeral& n : numerals) {
    // Takes int64_t so the loops can reach kMax and step past it without overflow. Values outside
    // n.min()..n.max(), such as 0 for Roman or letter codes, are skipped. A failed ASSERT returns
    // only from this lambda, so the sweep goes on.
    auto check = [&](int64_t v) {
      if (v < n.min() || v > n.max()) return;
      ASSERT_EQ(NumeralText(n, static_cast<int32_t>(v)), testing::ReferenceNumeral(n, v)) << v;
      ASSERT_EQ(NumeralUtf8(n, static_cast<int32_t>(v)).size(), Utf8FromUtf16(testing::ReferenceNumeral(n, v)).size());
    };
    for (int64_t v = -1000; v <= 120000; ++v) check(v);
    // A stride of 999983 from kMin visits about 4295 values over the whole range; it misses kMax,
    // hence the explicit ends below.
    for (int64_t v = kMin; v <= kMax; v += 999983) check(v);
    for (int64_t v : {int64_t{kMin}, int64_t{kMin} + 1, int64_t{kMax} - 1, int64_t{kMax}}) check(v);
  }
}

// Names match exactly: case matters (hex and HEX differ, Hex is refused), and longer spellings or
// a trailing space give no numeral.
TEST(NumeralTest, FormatNames) {
  const struct {
    const char* name;
    std::optional<Numeral> numeral;
  } rows[] = {{"dec", kDecimal},
              {"hex", kHex},
              {"HEX", kHexCapital},
              {"oct", kOctal},
              {"bin", kBinary},
              {"roman", kRoman},
              {"ROMAN", kRomanCapital},
              {"chinese", kChinese},
              {"chinese-financial", kChineseFinancial},
              {"Hex", std::nullopt},
              {"decimal", std::nullopt},
              {"", std::nullopt},
              {"chinese ", std::nullopt}};
  for (const auto& row : rows) EXPECT_EQ(NumeralNamed(row.name), row.numeral) << row.name;
}

}  // namespace
}  // namespace plenwick
