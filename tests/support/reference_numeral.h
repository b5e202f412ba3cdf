// Numerals written the slow, obvious way from their rules, sharing nothing
// with the core's numeral code but the digits a numeral's description holds:
// positional digits by repeated division, bijective ones (letter codes) by
// bijective division, Roman numerals from a table per
// decimal place, Chinese numerals digit by digit over the decimal text.
// Tests and the fuzz targets compare the generator against them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/numeral.h"

namespace plenwick::testing {

inline std::u16string ReferencePositional(int64_t v, std::string_view digits) {
  std::u16string text;
  for (uint64_t m = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v); text.empty() || m != 0;
       m /= digits.size()) {
    text.insert(text.begin(), static_cast<char16_t>(digits[m % digits.size()]));
  }
  return v < 0 ? u"-" + text : text;
}

inline std::u16string ReferenceBijective(int64_t v, std::string_view digits) {
  const auto radix = static_cast<int64_t>(digits.size());
  std::u16string code;
  for (; v > 0; v = (v - 1) / radix) code.insert(code.begin(), static_cast<char16_t>(digits[(v - 1) % radix]));
  return code;
}

inline std::u16string ReferenceRoman(int64_t v, bool small) {
  static const char16_t* const kOnes[] = {u"", u"I", u"II", u"III", u"IV", u"V", u"VI", u"VII", u"VIII", u"IX"};
  static const char16_t* const kTens[] = {u"", u"X", u"XX", u"XXX", u"XL", u"L", u"LX", u"LXX", u"LXXX", u"XC"};
  static const char16_t* const kHundreds[] = {u"", u"C", u"CC", u"CCC", u"CD", u"D", u"DC", u"DCC", u"DCCC", u"CM"};
  static const char16_t* const kThousands[] = {u"", u"M", u"MM", u"MMM"};
  std::u16string text =
      std::u16string(kThousands[v / 1000]) + kHundreds[v / 100 % 10] + kTens[v / 10 % 10] + kOnes[v % 10];
  if (small) {
    for (char16_t& c : text) c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

// Digit by digit over the decimal text, from the highest place: a run of
// zeros after a written digit becomes one 零 before the next written digit,
// unless a group unit (万, 亿) was written in between; a group without a
// written digit gets no unit; a 1 in the tens place loses its 一 only when it
// is the first digit written (everyday form).
inline std::u16string ReferenceChinese(int64_t v, bool financial) {
  const std::u16string digits = financial ? u"零壹贰叁肆伍陆柒捌玖" : u"零一二三四五六七八九";
  const std::u16string places = financial ? u"拾佰仟" : u"十百千";
  if (v == 0) return u"零";
  std::string decimal = std::to_string(v < 0 ? -v : v);
  std::u16string out = v < 0 ? u"负" : u"";
  bool written = false;
  bool zero_pending = false;
  bool group_written = false;
  for (size_t i = 0; i < decimal.size(); ++i) {
    const size_t place = decimal.size() - 1 - i;
    const int d = decimal[i] - '0';
    if (d == 0) {
      zero_pending = written;
    } else {
      if (zero_pending) out += u'零';
      zero_pending = false;
      if (!(place % 4 == 1 && d == 1 && !written && !financial)) out += digits[static_cast<size_t>(d)];
      if (place % 4 != 0) out += places[place % 4 - 1];
      written = true;
      group_written = true;
    }
    if (place % 4 == 0 && place != 0) {
      if (group_written) {
        out += place == 4 ? u'万' : u'亿';
        zero_pending = false;
      }
      group_written = false;
    }
  }
  return out;
}

// Any numeral, without padding.
inline std::u16string ReferenceNumeral(const Numeral& n, int64_t v) {
  switch (n.notation) {
    case Numeral::Notation::Positional: return ReferencePositional(v, n.digits->characters());
    case Numeral::Notation::Bijective: return ReferenceBijective(v, n.digits->characters());
    case Numeral::Notation::Roman: return ReferenceRoman(v, n.small);
    case Numeral::Notation::Chinese: return ReferenceChinese(v, n.financial);
  }
  return {};
}

// Zeros (the digit `zero`) to `width` units: after the sign, or in front of it.
inline std::u16string ReferencePadded(std::u16string text, int64_t width, bool zeros_before_sign,
                                      char16_t zero = u'0') {
  const size_t sign = !zeros_before_sign && !text.empty() && text[0] == u'-' ? 1 : 0;
  if (width > 0 && text.size() < static_cast<size_t>(width))
    text.insert(sign, static_cast<size_t>(width) - text.size(), zero);
  return text;
}

}  // namespace plenwick::testing
