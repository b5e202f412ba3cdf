/*
 * Checks the conversions between values and text: letter codes both ways, digits read by C-library
 * rules with saturation, the report of that saturation, digits written like %d, zero padding and
 * ASCII-only case mapping.
 */
#include "core/sequence.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

struct LetterCase_ {
  const char16_t* text;
  int32_t value;
};

// Letter codes count in bijective base 26 with no zero digit: AA is 1·26+1 = 27 and ZZ is 26·26+26
// = 702. Each length starts one past the last code of the length before. FXSHRXW, 2147483647, is
// the largest code.
const LetterCase_ kLetterCodes[] = {
    {u"A", 1},
    {u"Z", 26},
    {u"AA", 27},
    {u"AZ", 52},
    {u"BA", 53},
    {u"ZZ", 702},
    {u"AAA", 703},
    {u"ZZZ", 18278},
    {u"AAAA", 18279},
    {u"ZZZZZZ", 321272406},
    {u"AAAAAAA", 321272407},
    {u"FXSHRXW", 2147483647},
};

TEST(SequenceTest, LetterCodesConvertBothWays) {
  for (const auto& c : kLetterCodes) {
    // Narrows each UTF-16 unit to a char for the trace, which leaves these ASCII texts unchanged.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(ValueFromText(c.text, ValueKind::Letters), c.value);
    // Reading ignores case, so the lower-case text must give the same value.
    EXPECT_EQ(ValueFromText(ToAsciiLower(c.text), ValueKind::Letters), c.value);
    EXPECT_EQ(TextFromValue(c.value, ValueKind::Letters), c.text);
  }
}

TEST(SequenceTest, LetterRoundTripOverFirstTwentyThousand) {
  // 20000 lies past 18278 (ZZZ), so the round trip crosses two changes of length.
  for (int32_t v = 1; v <= 20000; ++v) {
    ASSERT_EQ(ValueFromText(TextFromValue(v, ValueKind::Letters), ValueKind::Letters), v) << v;
  }
}

// @ and [ are the ASCII characters just before A and just after Z, so they test both edges of the
// letter range.
TEST(SequenceTest, LetterTextsWithoutAValueAreRefused) {
  const char16_t* const refused[] = {
      u"",          // nothing to read
      u"FXSHRXX",   // 2147483648
      u"ZZZZZZZ",   // seven letters above the range
      u"AAAAAAAA",  // eight letters
      u"A1",       u"A B", u"Ä", u"@", u"[",
  };
  for (const char16_t* text : refused) {
    EXPECT_EQ(ValueFromText(text, ValueKind::Letters), std::nullopt)
        << std::string(text, text + std::char_traits<char16_t>::length(text));
  }
}

// Reading skips leading ASCII white space, takes one sign and stops at the first non-digit. Text
// with no digits reads as 0, and values beyond int32_t saturate at its ends, so 2147483648 reads
// as 2147483647.
TEST(SequenceTest, DigitsReadLikeTheCLibrary) {
  const struct {
    const char16_t* text;
    int32_t value;
  } cases[] = {
      {u"0", 0},
      {u"007", 7},
      {u"42", 42},
      {u"  \t12", 12},
      {u"+5", 5},
      {u"-5", -5},
      {u"12a", 12},
      {u"abc", 0},
      {u"", 0},
      {u"-", 0},
      {u"2147483647", 2147483647},
      {u"2147483648", 2147483647},
      {u"99999999999999999999999", 2147483647},
      {u"-2147483648", -2147483647 - 1},
      {u"-99999999999", -2147483647 - 1},
      {u"\u00A012", 0},  // only ASCII white space is skipped
      {u"\uFF11", 0},    // a full-width digit is not a digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueFromText(c.text, ValueKind::Digits), c.value)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

// Leading zeros do not count toward overflow, so 0002147483647 is not clamped while -2147483649
// is. Text that reads as 0 for lack of digits, like the empty string, is not clamped.
TEST(SequenceTest, ClampedDigitsAreReported) {
  const struct {
    const char16_t* text;
    bool clamped;
  } cases[] = {
      {u"2147483647", false}, {u"0002147483647", false},       {u"2147483648", true}, {u"-2147483648", false},
      {u"-2147483649", true}, {u"99999999999999999999", true}, {u"12a", false},       {u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DigitsClamped(c.text), c.clamped)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

TEST(SequenceTest, DigitsFormatLikePercentD) {
  EXPECT_EQ(TextFromValue(7, ValueKind::Digits), u"7");
  EXPECT_EQ(TextFromValue(0, ValueKind::Digits), u"0");
  EXPECT_EQ(TextFromValue(-12, ValueKind::Digits), u"-12");
  EXPECT_EQ(TextFromValue(2147483647, ValueKind::Digits), u"2147483647");
  EXPECT_EQ(TextFromValue(-2147483647 - 1, ValueKind::Digits), u"-2147483648");
}

TEST(SequenceTest, LettersHaveNoCodeBelowOne) {
  EXPECT_EQ(TextFromValue(0, ValueKind::Letters), u"");
  EXPECT_EQ(TextFromValue(-5, ValueKind::Letters), u"");
  EXPECT_EQ(TextFromValue(-2147483647 - 1, ValueKind::Letters), u"");
}

// Zeros go before the whole text, sign included, so -5 at width 4 is 00-5. A width at or below the
// length, zero or negative, leaves the text as it is.
TEST(SequenceTest, PaddingOnlyLengthens) {
  const struct {
    const char16_t* text;
    int32_t width;
    const char16_t* padded;
  } cases[] = {
      {u"7", 3, u"007"}, {u"1234", 2, u"1234"}, {u"12", 0, u"12"},   {u"12", 1, u"12"},
      {u"", 2, u"00"},   {u"5", -3, u"5"},      {u"-5", 4, u"00-5"},
  };
  for (const auto& c : cases) {
    std::u16string text = c.text;
    PadWithZeros(text, c.width);
    EXPECT_EQ(text, c.padded) << c.width;
  }
}

// Only A-Z and a-z change; é and É, outside ASCII, stay.
TEST(SequenceTest, CaseMappingIsAsciiOnly) {
  EXPECT_EQ(ToAsciiUpper(u"abZ9é"), u"ABZ9é");
  EXPECT_EQ(ToAsciiLower(u"ABz9É"), u"abz9É");
}

}  // namespace
}  // namespace plenwick
