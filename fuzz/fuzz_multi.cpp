// libFuzzer target: the several-variable generator on arbitrary requests,
// compared byte for byte with a reference that formats every item from
// scratch, with the item count computed ahead, and with a sink that stops
// early.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/multi_batch.h"
#include "tests/support/reference_multi_batch.h"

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

// A first bound spread over the whole range, often near its ends.
int32_t First(Reader& in, bool letters) {
  const auto raw = in.Take<int32_t>();
  const int64_t low = letters ? 1 : int64_t{INT32_MIN};
  switch (in.Take<uint8_t>() % 4) {
    case 0: return static_cast<int32_t>(low + (raw & 0xFF));
    case 1: return INT32_MAX - (raw & 0xFF);
    case 2: return static_cast<int32_t>(std::max<int64_t>(low, raw % 20000));
    default: return static_cast<int32_t>(std::max<int64_t>(low, raw));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using plenwick::Variable;
  Reader in(data, size);
  plenwick::MultiRequest r;
  const auto flags = in.Take<uint8_t>();
  r.combination = (flags & 1) ? plenwick::Combination::Zip : plenwick::Combination::Product;
  const int variables = 1 + (flags >> 1) % 4;
  for (int i = 0; i < variables; ++i) {
    const auto kind = in.Take<uint8_t>();
    Variable v;
    if (kind % 3 == 2) {
      plenwick::ValueList list;
      for (int k = in.Take<uint8_t>() % 8; k > 0; --k) list.Add(in.Text());
      v = Variable::List(u"", std::move(list));
    } else {
      const bool letters = kind % 3 == 1;
      const int32_t first = First(in, letters);
      const int64_t delta = (kind & 16) ? in.Take<int16_t>() : in.Take<int8_t>();
      const int64_t last = std::clamp<int64_t>(int64_t{first} + delta, letters ? 1 : INT32_MIN, INT32_MAX);
      const uint32_t step = (kind & 8) ? in.Take<uint32_t>() : 1u + in.Take<uint8_t>() % 40;
      if (letters) {
        v = Variable::Letters(u"", first, static_cast<int32_t>(last), step,
                              (kind & 4) ? plenwick::LetterCase::Small : plenwick::LetterCase::Capitals);
      } else {
        const auto width = in.Take<uint8_t>();
        v = Variable::Numbers(u"", first, static_cast<int32_t>(last), step, (width & 0x80) ? width % 53 : width % 4);
      }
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

  const std::optional<plenwick::MultiRefusal> refusal = plenwick::CheckMultiRequest(r);
  const uint64_t count = plenwick::MultiItemCount(r);
  if (refusal) {
    Check(count == 0);
    Check(plenwick::StreamMultiBatchUtf8(r, [](std::string_view) { return false; }).has_value());
    return 0;
  }
  const std::vector<size_t> occurrences = plenwick::OccurrenceCounts(r);
  Check(occurrences.size() == r.variables.size());
  if (count > 4000 || count * (r.templateText.size() + 40) > (size_t{1} << 20)) return 0;

  std::string streamed;
  size_t chunks = 0;
  Check(!plenwick::StreamMultiBatchUtf8(r, [&](std::string_view chunk) {
    Check(!chunk.empty());
    streamed += chunk;
    ++chunks;
    return true;
  }));
  Check(streamed == plenwick::testing::ReferenceMultiBatch(r));

  // A sink that stops after its first chunk sees a prefix and nothing more.
  if (chunks > 1) {
    std::string first;
    size_t calls = 0;
    (void)plenwick::StreamMultiBatchUtf8(r, [&](std::string_view chunk) {
      ++calls;
      first = chunk;
      return false;
    });
    Check(calls == 1 && streamed.starts_with(first));
  }
  return 0;
}
