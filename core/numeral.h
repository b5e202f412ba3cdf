// Numerals: how a signed 32-bit value is written. A numeral is a small
// description, not code: the generator's one counter and one renderer read it.
//
//   name               notation    digits                     values
//   dec                positional  0-9                        any
//   hex / HEX          positional  0-9 a-f / 0-9 A-F          any
//   oct                positional  0-7                        any
//   bin                positional  0-1                        any
//   (letter codes)     bijective   A-Z or a-z, no zero digit  1 .. 2147483647
//   roman / ROMAN      Roman       i v x l c d m / I V X ...  1 .. 3999
//   chinese            Chinese     零 一 二 … 九, 十 百 千 万 亿  any
//   chinese-financial  Chinese     零 壹 贰 … 玖, 拾 佰 仟 万 亿  any
//
// Positional numerals write a negative value with '-' before the digits
// (hex -255 is "-ff"); letter codes and Roman numerals have no negative or
// zero value. Padding (zeros to a width) belongs to positional numerals only
// and is applied by the generator, not here.
//
// Letter codes: bijective base 26, A = 1 … Z = 26, AA = 27, ZZ = 702,
// AAA = 703 (see sequence.h).
//
// Roman numerals: the subtractive forms, largest first: M CM D CD C XC L XL X
// IX V IV I. 4 = IV, 9 = IX, 14 = XIV, 40 = XL, 90 = XC, 400 = CD, 1994 =
// MCMXCIV, 3999 = MMMCMXCIX. There is no Roman 0 and nothing above 3999.
//
// Chinese numerals (both forms follow the same rules; 二 is used throughout,
// never 两):
//   - The value is cut into groups of four digits from the right; the groups
//     take the units 亿 and 万 (the highest group of a 32-bit value is at
//     most 21: 二十一亿四千七百四十八万三千六百四十七). A group of 0 is not
//     written, nor its unit.
//   - Within a group the digits take 千 百 十 (仟 佰 拾). A run of zeros
//     between two written digits is one 零; zeros at the end of a group are
//     not written: 101 一百零一, 1001 一千零一, 1010 一千零一十, 110
//     一百一十, 1100 一千一百.
//   - A group after a written one starts with 零 when its thousands digit is
//     0, or when a whole group of 0 lies between them: 10010 一万零一十,
//     100000001 一亿零一, 100001000 一亿零一千, but 10001000 一千万一千.
//   - 一十 vs 十: in everyday form a 1 in the tens place is left out only
//     when it is the first digit written: 10 十, 11 十一, 19 十九, 100000 十万
//     (and 十亿), but 110 一百一十, 10010 一万零一十. The financial form always
//     writes it: 壹拾, 壹拾壹, 壹拾万.
//   - 0 is 零; a negative value is 负 before its magnitude: -5 负五 (负伍).
// Examples (everyday / financial): 20 二十 / 贰拾; 101 一百零一 / 壹佰零壹;
//   10010 一万零一十 / 壹万零壹拾; 100000 十万 / 壹拾万; -2147483648
//   负二十一亿四千七百四十八万三千六百四十八.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plenwick {

// The digits of a positional or bijective numeral, as data: characters in
// order of value, the first worth 0 (positional) or 1 (bijective), and the
// value of each character, looked up rather than computed. Every digit is one
// ASCII character (so a value's text has as many UTF-16 units as bytes), no
// character repeats, and there are 2 to 64 of them; an alphabet that breaks
// these rules does not compile as a constant.
// Example: inline constexpr Alphabet kBase36Digits("0123456789abcdefghijklmnopqrstuvwxyz");
class Alphabet {
 public:
  constexpr explicit Alphabet(std::string_view characters) : characters_(characters) {
    if (characters.size() < 2 || characters.size() > 64) throw "an alphabet has 2 to 64 digits";
    for (int8_t& value : values_) value = -1;
    for (size_t i = 0; i < characters.size(); ++i) {
      const auto c = static_cast<unsigned char>(characters[i]);
      if (c >= 0x80 || values_[c] != -1) throw "digits are distinct ASCII characters";
      values_[c] = static_cast<int8_t>(i);
    }
  }
  Alphabet(const Alphabet&) = delete;  // numerals refer to the one constant
  Alphabet& operator=(const Alphabet&) = delete;

  [[nodiscard]] constexpr std::string_view characters() const { return characters_; }
  [[nodiscard]] constexpr int radix() const { return static_cast<int>(characters_.size()); }
  // The value of a digit character's place in the alphabet; -1 for any other.
  [[nodiscard]] constexpr int ValueOf(char c) const { return values_[static_cast<unsigned char>(c)]; }
  // The table ValueOf reads, for loops that keep it at hand.
  [[nodiscard]] constexpr const int8_t* values() const { return values_; }

 private:
  std::string_view characters_;
  int8_t values_[256] = {};
};

inline constexpr Alphabet kDecimalDigits("0123456789");
inline constexpr Alphabet kHexDigits("0123456789abcdef");
inline constexpr Alphabet kHexCapitalDigits("0123456789ABCDEF");
inline constexpr Alphabet kOctalDigits("01234567");
inline constexpr Alphabet kBinaryDigits("01");
inline constexpr Alphabet kLetterDigits("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
inline constexpr Alphabet kSmallLetterDigits("abcdefghijklmnopqrstuvwxyz");

struct Numeral {
  enum class Notation : uint8_t { Positional, Bijective, Roman, Chinese };

  Notation notation = Notation::Positional;
  uint8_t radix = 10;      // positional and bijective: digits->radix()
  bool small = false;      // letters in small letters (hex digits, letter codes, Roman)
  bool financial = false;  // Chinese: the financial characters
  // Positional and bijective: the digits, which are all the generator reads
  // of them (radix and small describe them for the reader).
  const Alphabet* digits = &kDecimalDigits;

  friend bool operator==(const Numeral&, const Numeral&) = default;

  [[nodiscard]] bool positional() const { return notation == Notation::Positional; }
  // Whether the text of a step's neighbour differs only in its last units, as
  // an odometer's does (positional and bijective numerals).
  [[nodiscard]] bool counts() const { return notation == Notation::Positional || notation == Notation::Bijective; }
  [[nodiscard]] int64_t min() const {
    return notation == Notation::Bijective || notation == Notation::Roman ? 1 : INT32_MIN;
  }
  [[nodiscard]] int64_t max() const { return notation == Notation::Roman ? 3999 : INT32_MAX; }
};

inline constexpr Numeral kDecimal{};
inline constexpr Numeral kHex{Numeral::Notation::Positional, 16, true, false, &kHexDigits};
inline constexpr Numeral kHexCapital{Numeral::Notation::Positional, 16, false, false, &kHexCapitalDigits};
inline constexpr Numeral kOctal{Numeral::Notation::Positional, 8, false, false, &kOctalDigits};
inline constexpr Numeral kBinary{Numeral::Notation::Positional, 2, false, false, &kBinaryDigits};
inline constexpr Numeral kLetterCodes{Numeral::Notation::Bijective, 26, false, false, &kLetterDigits};
inline constexpr Numeral kSmallLetterCodes{Numeral::Notation::Bijective, 26, true, false, &kSmallLetterDigits};
inline constexpr Numeral kRoman{Numeral::Notation::Roman, 0, true};
inline constexpr Numeral kRomanCapital{Numeral::Notation::Roman, 0, false};
inline constexpr Numeral kChinese{Numeral::Notation::Chinese, 0};
inline constexpr Numeral kChineseFinancial{Numeral::Notation::Chinese, 0, false, true};

// The numerals a user names (the command line's --format), in the order
// they are listed: the one list that reading a name, the messages, --help,
// the manual page and the completion follow. A numeral is one row here; its
// notation and digits are data in the Numeral.
struct NamedNumeral {
  std::string_view name;
  Numeral numeral;
  std::string_view summary;  // a few words for --help, after the name
};
inline constexpr NamedNumeral kNamedNumerals[] = {
    {"dec", kDecimal, "(the default)"},
    {"hex", kHex, ""},
    {"HEX", kHexCapital, "(capital digits)"},
    {"oct", kOctal, ""},
    {"bin", kBinary, ""},
    {"roman", kRoman, ""},
    {"ROMAN", kRomanCapital, "(1..3999)"},
    {"chinese", kChinese, "(零 一 … 十 百 千 万 亿, negatives with 负)"},
    {"chinese-financial", kChineseFinancial, "(壹 贰 … 拾 佰 仟 万 亿)"},
};

// The numeral of a name of kNamedNumerals; nullopt for any other text.
[[nodiscard]] std::optional<Numeral> NumeralNamed(std::string_view name);

// The names of kNamedNumerals whose numerals pass `keep` (all when none is
// given), joined by `joint`, with `last_joint` before the last.
// Example: NumeralNames(&Numeral::positional, ", ", " and ") gives
// "dec, hex, HEX, oct and bin".
[[nodiscard]] std::string NumeralNames(bool (Numeral::*keep)() const, std::string_view joint,
                                       std::string_view last_joint);

// The name of `numeral` in kNamedNumerals; letter codes, which have none,
// are "letter codes".
[[nodiscard]] std::string_view NameOfNumeral(const Numeral& numeral);

// The longest text WriteNumeral writes, in bytes, and the room it needs at
// `out`: it moves its pieces in fixed sizes, past the text's end.
inline constexpr size_t kMaxNumeralBytes = 60;
inline constexpr size_t kNumeralRoom = kMaxNumeralBytes + 24;

// Writes `value` (within min()..max()) at `out`, which has kNumeralRoom
// bytes, as UTF-8 without padding; returns the length of the text, at most
// kMaxNumeralBytes.
size_t WriteNumeral(const Numeral& numeral, int32_t value, char* out);

// Chinese numerals of the same sign and the same |value| / 10000 (other than
// 0) share their text up to the last group of four digits: 一万|二千 and
// 一万|零五, 负三亿|零二. Writes the rest of `value`'s text at `out` (room as
// for WriteNumeral) and returns its length; the head is WriteNumeral's text
// less that many bytes. A counter stepping within such a run rewrites only
// the rest.
inline constexpr int32_t kChineseRun = 10000;
size_t WriteNumeralRest(const Numeral& numeral, int32_t value, char* out);

// The same as a string, UTF-8 and UTF-16.
[[nodiscard]] std::string NumeralUtf8(const Numeral& numeral, int32_t value);
[[nodiscard]] std::u16string NumeralText(const Numeral& numeral, int32_t value);

// The digit characters of a positional or bijective numeral, in order:
// "0123456789abcdef", "ABCDEFGHIJKLMNOPQRSTUVWXYZ".
[[nodiscard]] std::string_view NumeralDigits(const Numeral& numeral);

}  // namespace plenwick
