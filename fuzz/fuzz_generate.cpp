// libFuzzer target: value reading and batch generation on arbitrary requests.
// Checks that every form of the result agrees with the length computed ahead
// and, for small ranges, with the batch built the obvious way.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch.h"
#include "reference_batch.h"

namespace {

// Reads the bytes as UTF-16LE units, low byte first, and drops an odd last byte; each 0 unit
// starts a new field. Example: 41 00 00 00 42 00 gives "A" and "B". The resize then pads to six
// fields with empty ones or drops extras.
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

// Aborting makes libFuzzer record the input as a crash.
void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  // Read as signed, so digitWidth gets -128..127.
  const int8_t width = static_cast<int8_t>(data[1]);
  std::vector<std::u16string> f = SplitFields(data + 2, size - 2);

  using plenwick::ValueKind;
  for (ValueKind kind : {ValueKind::Letters, ValueKind::Digits}) {
    const std::optional<int32_t> value = plenwick::ValueFromText(f[2], kind);
    // A value read as letters must write back as its text in ASCII capitals.
    if (kind == ValueKind::Letters && value) {
      Check(plenwick::TextFromValue(*value, kind) == plenwick::ToAsciiUpper(f[2]));
    }
  }

  plenwick::GenerationRequest r;
  r.templateText = f[0];
  r.variable = f[1];
  r.startText = f[2];
  r.endText = f[3];
  r.separator = f[4];
  r.widthText = f[5];
  // Bits 0 to 3 of the flags byte choose kind, case, padding and separator kind.
  r.kind = (flags & 1) ? ValueKind::Letters : ValueKind::Digits;
  r.letterCase = (flags & 2) ? plenwick::LetterCase::Small : plenwick::LetterCase::Capitals;
  r.padEnabled = flags & 4;
  r.separatorKind = (flags & 8) ? plenwick::SeparatorKind::Custom : plenwick::SeparatorKind::LineBreak;
  r.digitWidth = width;

  const uint64_t length = plenwick::ResultLength(r);
  if (length > (1u << 20)) return 0;  // keep each run small; the length itself was computed
  const plenwick::GenerationOutcome outcome = plenwick::GenerateBatch(r);
  // The batch's status must equal the status of checking the request alone.
  Check(outcome.status == plenwick::CheckRequest(r).status);
  if (!outcome.done()) return 0;
  Check(outcome.result.size() == length);
  // The reference builds every item, so only small counts are compared.
  if (plenwick::ItemCount(r) <= 5000) Check(outcome.result == plenwick::testing::ReferenceBatch(r));
  std::u16string streamed;
  (void)plenwick::StreamBatch(r, [&](std::u16string_view chunk) {
    streamed += chunk;
    return true;
  });
  Check(streamed == outcome.result);
  uint64_t bytes = 0;
  (void)plenwick::StreamBatchUtf8(r, [&](std::string_view chunk) {
    bytes += chunk.size();
    return true;
  });
  // The UTF-8 stream is checked only by its total byte count.
  Check(bytes == plenwick::ResultLengthUtf8(r));
  return 0;
}
