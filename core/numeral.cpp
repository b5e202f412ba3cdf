/*
 * Turns a Numeral description and a 32-bit value into UTF-8 text. WriteNumeral checks the value
 * against the numeral's range, then hands it to a positional, bijective, Roman or Chinese writer,
 * which writes straight into the caller's buffer and returns a byte count. Chinese text is put
 * together from per-form tables of every four-digit group, each built once on first use. Those
 * pieces are copied as fixed 24-byte moves, which is why callers give kNumeralRoom bytes. The name
 * lookups scan kNamedNumerals in order.
 */
#include "core/numeral.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <vector>

#include "core/utf.h"

namespace plenwick {
namespace {

size_t Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

// Digits come out least significant first into tmp and are then copied reversed; the do-while
// writes "0" for 0. Example: hex -255 gives tmp "ff", then "-ff".
size_t WritePositional(const Numeral& n, int32_t value, char* out) {
  const std::string_view digits = NumeralDigits(n);
  const auto radix = static_cast<uint32_t>(digits.size());
  char tmp[40];
  size_t len = 0;
  // Negating in unsigned arithmetic keeps INT32_MIN representable: -2147483648 becomes 2147483648,
  // whose 32 binary digits fit tmp.
  uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    tmp[len++] = digits[m % radix];
    m /= radix;
  } while (m != 0);
  size_t at = 0;
  if (value < 0) out[at++] = '-';
  while (len != 0) out[at++] = tmp[--len];
  return at;
}

size_t WriteBijective(const Numeral& n, int32_t value, char* out) {
  const std::string_view digits = NumeralDigits(n);
  const auto radix = static_cast<uint32_t>(digits.size());
  char tmp[32];
  size_t len = 0;
  // Each step takes digit (v-1) % radix and moves to (v-1) / radix, so no digit is worth 0.
  // Example: 27 gives digit 0 ('A') with v = 1, then 'A' again, so "AA".
  for (uint32_t v = static_cast<uint32_t>(value); v > 0; v = (v - 1) / radix) tmp[len++] = digits[(v - 1) % radix];
  for (size_t i = 0; i < len; ++i) out[i] = tmp[len - 1 - i];
  return len;
}

size_t WriteRoman(const Numeral& n, int32_t value, char* out) {
  static constexpr std::array<int, 13> kValues = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
  static constexpr std::array<std::string_view, 13> kCapital = {"M",  "CM", "D",  "CD", "C",  "XC", "L",
                                                                "XL", "X",  "IX", "V",  "IV", "I"};
  static constexpr std::array<std::string_view, 13> kSmall = {"m",  "cm", "d",  "cd", "c",  "xc", "l",
                                                              "xl", "x",  "ix", "v",  "iv", "i"};
  size_t at = 0;
  for (size_t i = 0; i < kValues.size(); ++i) {
    // Greedy, largest value first: 1994 gives M, CM (94 left), XC, IV, so "MCMXCIV".
    for (; value >= kValues[i]; value -= kValues[i]) at += Put(out + at, n.small ? kSmall[i] : kCapital[i]);
  }
  return at;
}

// The written forms of a group of four digits, 0..9999: "lead" where the
// group is the first thing written, "follow" after a written group (with its
// 零 when the thousands digit is 0, and always 一十).
class ChineseGroups {
 public:
  // Entry 0 of each form stays empty. `zeros` is set by a 0 that follows a written digit, so the
  // next nonzero digit writes one 零 and trailing zeros write none. Example: lead 1010 gives 一千, 零,
  // 一十.
  explicit ChineseGroups(bool financial) {
    static constexpr std::array<std::string_view, 10> kEveryday = {"零", "一", "二", "三", "四",
                                                                   "五", "六", "七", "八", "九"};
    static constexpr std::array<std::string_view, 10> kFinancial = {"零", "壹", "贰", "叁", "肆",
                                                                    "伍", "陆", "柒", "捌", "玖"};
    static constexpr std::array<std::string_view, 3> kEverydayUnits = {"十", "百", "千"};
    static constexpr std::array<std::string_view, 3> kFinancialUnits = {"拾", "佰", "仟"};
    const auto& digits = financial ? kFinancial : kEveryday;
    const auto& units = financial ? kFinancialUnits : kEverydayUnits;
    for (int form = 0; form < 2; ++form) {
      const bool lead = form == 0;
      for (int g = 1; g < 10000; ++g) {
        Entry& e = entries_[form][g];
        // The follow form of a group below 1000 opens with 零: follow 10 is 零一十.
        if (!lead && g < 1000) e.length += static_cast<uint8_t>(Put(e.text + e.length, digits[0]));
        bool started = false;
        bool zeros = false;
        int divisor = 1000;
        for (int place = 3; place >= 0; --place, divisor /= 10) {
          const int d = g / divisor % 10;
          if (d == 0) {
            zeros = started;
            continue;
          }
          if (zeros) e.length += static_cast<uint8_t>(Put(e.text + e.length, digits[0]));
          zeros = false;
          // The tens 1 is dropped only as the first digit of a lead group in everyday form: lead
          // 10 is 十, follow 10 keeps 一十.
          const bool bare_ten = place == 1 && d == 1 && lead && !started && !financial;
          if (!bare_ten) e.length += static_cast<uint8_t>(Put(e.text + e.length, digits[d]));
          if (place > 0) e.length += static_cast<uint8_t>(Put(e.text + e.length, units[place - 1]));
          started = true;
        }
      }
    }
  }

  std::string_view Lead(uint32_t g) const { return View(entries_[0][g]); }
  std::string_view Follow(uint32_t g) const { return View(entries_[1][g]); }

 private:
  struct Entry {
    char text[24] = {};  // read as 24 bytes whatever the length
    uint8_t length = 0;
  };
  static std::string_view View(const Entry& e) { return std::string_view(e.text, e.length); }

  // Indexed [form][group]: 0 is lead, 1 is follow. At 25 bytes an entry, each table holds 500,000
  // bytes.
  Entry entries_[2][10000];
};

// Each table is built on the first call that asks for its form.
const ChineseGroups& GroupsOf(bool financial) {
  static const ChineseGroups everyday(false);
  static const ChineseGroups money(true);
  return financial ? money : everyday;
}

// Copies a text of at most 24 bytes as one fixed-size move; `out` has room
// for 24 bytes past it.
inline size_t PutShort(char* out, const char* text, size_t length) {
  std::memcpy(out, text, 24);
  return length;
}

uint32_t Magnitude(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// Characters read as 24-byte moves.
constexpr char kZero[25] = "零";
// Each array is 25 bytes so the 24-byte move from it stays inside it; 3 is the UTF-8 length of one
// such character.
constexpr char kMinus[25] = "负";
constexpr char kYi[25] = "亿";
constexpr char kWan[25] = "万";

// The text of the last group of four digits of a magnitude m (with its 零
// after a written group), empty when that group is 0.
size_t WriteChineseLow(const ChineseGroups& groups, uint32_t m, char* out) {
  const uint32_t g = m % 10000;
  if (g == 0) return 0;
  // Below 10000 nothing is written before this group, so the lead form is used: 10 gives 十.
  if (m < 10000) {
    const std::string_view text = groups.Lead(g);
    return PutShort(out, text.data(), text.size());
  }
  size_t at = 0;
  // After a whole group of 0 (一亿零一千); below 1000, Follow brings its own 零.
  if (m / 10000 % 10000 == 0 && g >= 1000) at += PutShort(out, kZero, 3);
  const std::string_view text = groups.Follow(g);
  return at + PutShort(out + at, text.data(), text.size());
}

size_t WriteChinese(const Numeral& n, int32_t value, char* out) {
  if (value == 0) return Put(out, "零");
  const ChineseGroups& groups = GroupsOf(n.financial);
  size_t at = 0;
  if (value < 0) at += PutShort(out, kMinus, 3);
  const uint32_t m = Magnitude(value);
  // high is at most 21 for a 32-bit magnitude. Example: 100010 has high 0, middle 10 (十万) and low
  // 10 (Follow gives 零一十), so 十万零一十.
  const uint32_t high = m / 100000000;
  const uint32_t middle = m / 10000 % 10000;
  if (high != 0) {
    const std::string_view text = groups.Lead(high);
    at += PutShort(out + at, text.data(), text.size());
    at += PutShort(out + at, kYi, 3);
  }
  if (middle != 0) {
    // After 亿 the follow form supplies 零 when the thousands digit is 0: 101000000 gives 一亿零一百万.
    const std::string_view text = high != 0 ? groups.Follow(middle) : groups.Lead(middle);
    at += PutShort(out + at, text.data(), text.size());
    at += PutShort(out + at, kWan, 3);
  }
  return at + WriteChineseLow(groups, m, out + at);
}

}  // namespace

// Compares exactly, so "hex" and "HEX" name different numerals.
std::optional<Numeral> NumeralNamed(std::string_view name) {
  for (const NamedNumeral& named : kNamedNumerals) {
    if (named.name == name) return named.numeral;
  }
  return std::nullopt;
}

std::string NumeralNames(bool (Numeral::*keep)() const, std::string_view joint, std::string_view last_joint) {
  std::vector<std::string_view> names;
  for (const NamedNumeral& named : kNamedNumerals) {
    if (keep == nullptr || (named.numeral.*keep)()) names.push_back(named.name);
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // last_joint goes only before the final name; a single name gets no joint.
    if (i != 0) text += i + 1 == names.size() ? last_joint : joint;
    text += names[i];
  }
  return text;
}

std::string_view NameOfNumeral(const Numeral& numeral) {
  for (const NamedNumeral& named : kNamedNumerals) {
    if (named.numeral == numeral) return named.name;
  }
  // Any numeral missing from the list, not only letter codes, gets this text.
  return "letter codes";
}

std::string_view NumeralDigits(const Numeral& n) { return n.digits->characters(); }

size_t WriteNumeral(const Numeral& n, int32_t value, char* out) {
  // Out of range, nothing is written and the length is 0: Roman 0 or 4000, or a letter code of 0
  // or less.
  if (value < n.min() || value > n.max()) return 0;
  switch (n.notation) {
    case Numeral::Notation::Positional: return WritePositional(n, value, out);
    case Numeral::Notation::Bijective: return WriteBijective(n, value, out);
    case Numeral::Notation::Roman: return WriteRoman(n, value, out);
    case Numeral::Notation::Chinese: return WriteChinese(n, value, out);
  }
  // Reached only for a notation value outside the four enumerators.
  return 0;
}

size_t WriteNumeralRest(const Numeral& n, int32_t value, char* out) {
  assert(n.notation == Numeral::Notation::Chinese && value != 0);
  // Reuses the low-group writer, so the result is exactly the bytes after the head shared by the
  // run.
  return WriteChineseLow(GroupsOf(n.financial), Magnitude(value), out);
}

std::string NumeralUtf8(const Numeral& n, int32_t value) {
  char buf[kNumeralRoom];
  // Only the returned length of buf is copied, so any bytes the fixed-size moves leave past the
  // text are dropped.
  return std::string(buf, WriteNumeral(n, value, buf));
}

std::u16string NumeralText(const Numeral& n, int32_t value) { return *Utf16FromUtf8(NumeralUtf8(n, value)); }

}  // namespace plenwick
