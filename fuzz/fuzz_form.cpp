// libFuzzer target: value reading, the UTF-8 decoder and the window's form
// through the generator on arbitrary fields. Every form of the result
// (GenerateUtf16, StreamUtf16, StreamUtf8, the UTF-8 template form) of the
// request the form reads into must give the bytes of the engine's reference,
// in chunks within their bounds that end at character boundaries, and a sink
// that stops early must get a prefix.
//
// Input: flags, width, template repeat (2^(n % 16) copies, so items outgrow a
// chunk), chunks to take before stopping (0: all), then UTF-16LE fields split
// at U+0000: template, variable, start, end, separator, width text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/generate.h"
#include "core/utf.h"
#include "tests/support/reference_generate.h"
#include "ui/form/form.h"

namespace {

using plenwick::FormFields;
using plenwick::ValueKind;

// The largest chunk of each stream: 256 KiB of UTF-8, 32 Ki UTF-16 units.
template <typename CharT>
constexpr size_t kChunkBytes = sizeof(CharT) == 1 ? 256 * 1024 : 64 * 1024;
constexpr uint64_t kMaxLength = uint64_t{1} << 18;  // units: a few chunks of either stream

std::vector<std::u16string> SplitFields(const uint8_t* data, size_t size) {
  std::vector<std::u16string> fields(1);
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) {
      fields.emplace_back();
    } else {
      fields.back().push_back(unit);
    }
  }
  fields.resize(6);
  return fields;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// Arbitrary bytes through the decoder: strict and lossy decoding and the
// validity test agree, and well-formed text survives the round trip.
void CheckDecoder(std::string_view bytes) {
  const std::optional<std::u16string> strict = plenwick::Utf16FromUtf8(bytes);
  Check(strict.has_value() == plenwick::IsUtf8(bytes));
  std::u16string lossy;
  plenwick::AppendUtf16FromUtf8(lossy, bytes);
  if (strict) {
    Check(lossy == *strict);
    Check(plenwick::Utf8FromUtf16(*strict) == bytes);
  } else {
    Check(plenwick::IsUtf8(plenwick::Utf8FromUtf16(lossy)));
  }
}

// Streams into one string, checking each chunk; stops after `stop_after`
// chunks when that is not 0.
template <typename CharT, typename StreamFn>
std::basic_string<CharT> Collect(StreamFn stream, size_t stop_after, size_t* calls) {
  std::basic_string<CharT> out;
  *calls = 0;
  (void)stream([&](std::basic_string_view<CharT> chunk) {
    Check(!chunk.empty() && chunk.size() * sizeof(CharT) <= kChunkBytes<CharT>);
    if constexpr (sizeof(CharT) == 1) {
      Check(plenwick::IsUtf8(chunk));
    } else {
      Check(!(chunk.back() >= 0xD800 && chunk.back() <= 0xDBFF));
    }
    out += chunk;
    return ++*calls != stop_after;
  });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckDecoder(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size < 4) return 0;
  const uint8_t flags = data[0];
  const int8_t width = static_cast<int8_t>(data[1]);
  const size_t repeat = size_t{1} << (data[2] % 16);
  const size_t stop_after = data[3] % 8;
  std::vector<std::u16string> f = SplitFields(data + 4, size - 4);

  for (ValueKind kind : {ValueKind::Letters, ValueKind::Digits}) {
    const std::optional<int32_t> value = plenwick::ValueFromText(f[2], kind);
    if (kind == ValueKind::Letters && value) {
      Check(plenwick::TextFromValue(*value, kind) == plenwick::ToAsciiUpper(f[2]));
    }
  }

  FormFields r;
  if (f[0].size() * repeat > kMaxLength) return 0;
  for (size_t i = 0; i < repeat; ++i) r.templateText += f[0];
  r.variable = f[1];
  r.startText = f[2];
  r.endText = f[3];
  r.separator = f[4];
  r.widthText = f[5];
  r.kind = (flags & 1) ? ValueKind::Letters : ValueKind::Digits;
  r.letterCase = (flags & 2) ? plenwick::LetterCase::Small : plenwick::LetterCase::Capitals;
  r.padEnabled = flags & 4;
  r.separatorKind = (flags & 8) ? plenwick::SeparatorKind::Custom : plenwick::SeparatorKind::LineBreak;
  r.digitWidth = width;

  std::variant<plenwick::Request, plenwick::FormRefusal> read = plenwick::RequestFromForm(r);
  if (std::holds_alternative<plenwick::FormRefusal>(read)) return 0;
  const plenwick::Request request = std::get<plenwick::Request>(std::move(read));
  const plenwick::ResultLengths lengths = plenwick::LengthsOf(request);
  const uint64_t length = lengths.utf16;
  if (length > kMaxLength || plenwick::ItemCount(request) > 5000) return 0;  // the length itself was computed
  std::variant<std::u16string, plenwick::Refusal> whole = plenwick::GenerateUtf16(request);
  Check(std::holds_alternative<std::u16string>(whole));
  const std::u16string& result = std::get<std::u16string>(whole);

  const std::string expected8 = plenwick::testing::ReferenceGenerate(request);
  const std::u16string expected = *plenwick::Utf16FromUtf8(expected8);
  Check(result == expected);
  Check(length == expected.size());
  Check(lengths.utf8 == expected8.size());

  size_t calls = 0;
  const std::u16string streamed = Collect<char16_t>(
      [&](const plenwick::Utf16Sink& sink) { return plenwick::StreamUtf16(request, sink); }, 0, &calls);
  Check(streamed == expected);
  const std::string streamed8 =
      Collect<char>([&](const plenwick::Utf8Sink& sink) { return plenwick::StreamUtf8(request, sink); }, 0, &calls);
  Check(streamed8 == expected8);
  const size_t all_calls = calls;

  const std::string template8 = plenwick::Utf8FromUtf16(r.templateText);
  plenwick::Request from_utf8 = request;
  from_utf8.templateText.clear();
  from_utf8.templateUtf8 = template8;
  Check(Collect<char>([&](const plenwick::Utf8Sink& sink) { return plenwick::StreamUtf8(from_utf8, sink); }, 0,
                      &calls) == expected8);

  if (stop_after != 0) {
    const std::string prefix = Collect<char>(
        [&](const plenwick::Utf8Sink& sink) { return plenwick::StreamUtf8(request, sink); }, stop_after, &calls);
    Check(calls == std::min(stop_after, all_calls));
    Check(expected8.compare(0, prefix.size(), prefix) == 0);
  }
  return 0;
}
