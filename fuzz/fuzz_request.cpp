// libFuzzer target: the generator on arbitrary requests of one to four
// variables in every numeral, both ways of padding, and repeats, compared
// byte for byte with a reference that formats every item from scratch, with
// the item count and the lengths computed ahead, with the UTF-16 stream, and
// with a sink that stops early.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/generate.h"
#include "core/utf.h"
#include "tests/support/reference_generate.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads the input front to back; an exhausted input reads as zeros.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  template <typename T>
  T Take() {
    T value{};
    const size_t n = std::min(sizeof(T), size_ - at_);
    std::memcpy(&value, data_ + at_, n);
    at_ += n;
    return value;
  }

  // UTF-16 units up to a 0 unit or the end; any unit, surrogates included.
  std::u16string Text() {
    std::u16string text;
    while (at_ + 1 < size_) {
      const auto unit = static_cast<char16_t>(data_[at_] | (data_[at_ + 1] << 8));
      at_ += 2;
      if (unit == 0) break;
      text.push_back(unit);
    }
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A first bound spread over the numeral's values, often near their ends.
int32_t First(Reader& in, int64_t low, int64_t high) {
  const auto raw = in.Take<int32_t>();
  switch (in.Take<uint8_t>() % 4) {
    case 0: return static_cast<int32_t>(low + (raw & 0xFF));
    case 1: return static_cast<int32_t>(std::max<int64_t>(low, high - (raw & 0xFF)));
    case 2: return static_cast<int32_t>(std::clamp<int64_t>(raw % 20000, low, high));
    default: return static_cast<int32_t>(std::clamp<int64_t>(raw, low, high));
  }
}

constexpr plenwick::Numeral kNumerals[] = {plenwick::kDecimal,      plenwick::kHex,     plenwick::kHexCapital,
                                           plenwick::kOctal,        plenwick::kBinary,  plenwick::kRoman,
                                           plenwick::kRomanCapital, plenwick::kChinese, plenwick::kChineseFinancial};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using plenwick::Variable;
  Reader in(data, size);
  plenwick::Request r;
  const auto flags = in.Take<uint8_t>();
  r.combination = (flags & 1) ? plenwick::Combination::Zip : plenwick::Combination::Product;
  const int variables = 1 + (flags >> 1) % 4;
  r.repeat = (flags & 0x80) ? 1 + in.Take<uint8_t>() % 4 : 1;
  for (int i = 0; i < variables; ++i) {
    const auto kind = in.Take<uint8_t>();
    Variable v;
    if (kind % 3 == 2) {
      plenwick::ValueList list;
      for (int k = in.Take<uint8_t>() % 8; k > 0; --k) list.Add(in.Text());
      v = Variable::List(u"", std::move(list));
    } else {
      const bool letters = kind % 3 == 1;
      const auto shape = in.Take<uint8_t>();
      const plenwick::Numeral numeral =
          letters ? ((kind & 4) ? plenwick::kSmallLetterCodes : plenwick::kLetterCodes) : kNumerals[shape % 9];
      const int32_t first = First(in, numeral.min(), numeral.max());
      const int64_t delta = (kind & 16) ? in.Take<int16_t>() : in.Take<int8_t>();
      const int64_t last = std::clamp<int64_t>(int64_t{first} + delta, numeral.min(), numeral.max());
      const uint32_t step = (kind & 8) ? in.Take<uint32_t>() : 1u + in.Take<uint8_t>() % 40;
      const auto width = in.Take<uint8_t>();
      v = Variable::Numbers(u"", first, static_cast<int32_t>(last), step, (width & 0x80) ? width % 53 : width % 4,
                            numeral);
      v.zerosBeforeSign = (shape & 0x80) != 0;
    }
    v.name = in.Text();
    if (v.name.empty()) v.name = {u'<', static_cast<char16_t>(u'a' + i), u'>'};  // refusals have their unit tests
    r.variables.push_back(std::move(v));
  }
  r.separator = in.Text();
  // Units 1..4 in the template stand for the names of the variables, so that
  // names occur, next to each other and inside each other.
  std::u16string text = in.Text();
  if (text.empty()) text = u"\x01 \x02 \x03 \x04";
  for (const char16_t unit : text) {
    if (unit >= 1 && unit <= r.variables.size()) {
      r.templateText += r.variables[unit - 1].name;
    } else {
      r.templateText.push_back(unit);
    }
  }

  const std::optional<plenwick::Refusal> refusal = plenwick::Check(r);
  const uint64_t count = plenwick::ItemCount(r);
  if (refusal) {
    Check(count == 0);
    Check(plenwick::StreamUtf8(r, [](std::string_view) { return false; }).has_value());
    return 0;
  }
  const std::vector<size_t> occurrences = plenwick::OccurrenceCounts(r);
  Check(occurrences.size() == r.variables.size());
  if (count > 4000 || count * (r.templateText.size() + 40) > (size_t{1} << 20)) return 0;

  std::string streamed;
  size_t chunks = 0;
  Check(!plenwick::StreamUtf8(r, [&](std::string_view chunk) {
    Check(!chunk.empty() && chunk.size() <= 256 * 1024 && plenwick::IsUtf8(chunk));
    streamed += chunk;
    ++chunks;
    return true;
  }));
  Check(streamed == plenwick::testing::ReferenceGenerate(r));
  const std::u16string units = *plenwick::Utf16FromUtf8(streamed);
  const plenwick::ResultLengths lengths = plenwick::LengthsOf(r);
  Check(lengths.utf8 == streamed.size() && lengths.utf16 == units.size());
  std::u16string streamed16;
  Check(!plenwick::StreamUtf16(r, [&](std::u16string_view chunk) {
    Check(!chunk.empty() && chunk.size() <= 32 * 1024 && !(chunk.back() >= 0xD800 && chunk.back() <= 0xDBFF));
    streamed16 += chunk;
    return true;
  }));
  Check(streamed16 == units);

  // A first list given as the lines of a text read in pieces (as the command
  // line streams a list file) gives the same batch, where it may stream.
  const plenwick::Variable& head = r.variables.front();
  if (head.kind == Variable::Kind::List && (r.combination == plenwick::Combination::Zip || r.variables.size() == 1)) {
    std::string lines;
    bool as_lines = true;
    plenwick::ValueList::Reader values(head.values);
    for (size_t k = 0; k < head.values.size(); ++k) {
      const std::string_view value = values.Next();
      as_lines = as_lines && value.find('\n') == std::string_view::npos && !value.ends_with('\r');
      lines.append(value).push_back('\n');
    }
    if (as_lines) {
      const size_t piece = 1 + in.Take<uint8_t>() % 16;
      plenwick::Request from_lines = r;
      from_lines.variables.front().values =
          plenwick::ValueList::Streamed([lines, piece, at = size_t{0}](char* buffer, size_t capacity) mutable {
            const size_t n = std::min({piece, capacity, lines.size() - at});
            std::memcpy(buffer, lines.data() + at, n);
            at += n;
            return static_cast<int64_t>(n);
          });
      std::string read;
      Check(!plenwick::StreamUtf8(from_lines, [&](std::string_view chunk) {
        read += chunk;
        return true;
      }));
      Check(read == streamed);
    }
  }

  // A sink that stops after its first chunk sees a prefix and nothing more.
  if (chunks > 1) {
    std::string first;
    size_t calls = 0;
    (void)plenwick::StreamUtf8(r, [&](std::string_view chunk) {
      ++calls;
      first = chunk;
      return false;
    });
    Check(calls == 1 && streamed.starts_with(first));
  }
  return 0;
}
