// Batch generation: one copy of a template per value of a range, the variable
// replaced by the value, the copies joined by a separator.
//
// Rules a caller relies on:
//   - Refusals, first match wins: empty template "没有数据源。"; empty start
//     "请输入初始值。"; empty end "请输入终值。"; padding on with an empty
//     width text: refused silently. Only emptiness is tested.
//   - A letter bound that is not a code of value 1..2147483647, or a number
//     outside -2147483648..2147483647, is refused with "初值超出范围" (start)
//     or "终值超出范围" (end) followed by the limit and "。": the largest value
//     of the kind, "（最大为 2147483647）" or "（最大为 FXSHRXW）" (small letters
//     for LetterCase::Small), or for a number below the range the smallest,
//     "（最小为 -2147483648）".
//   - The values run from start to end, up or down, both ends included; a run
//     ending at 2147483647 or -2147483648 stops there.
//   - Letters are written in capitals, or small letters for LetterCase::Small.
//     Digits are padded with leading zeros to digitWidth when padEnabled;
//     the width is held to 0..50.
//   - The variable is replaced left to right, case-sensitively, without
//     overlaps; an empty or absent variable leaves every copy unchanged.
//     Matches fall on whole characters only, and finding them takes time
//     linear in the template's length whatever the variable.
//   - An unpaired surrogate in the template, the variable or the separator
//     is read as U+FFFD before anything else, in every form of the result,
//     so no pair can form where a separator meets an item: GenerateBatch,
//     StreamBatch and StreamBatchUtf8 give the same text.
//   - Items are joined by CR LF (SeparatorKind::LineBreak) or by `separator`
//     exactly as given; nothing follows the last item.
//
// Example:
//   GenerationRequest r;
//   r.templateText = u"No.{n}"; r.variable = u"{n}";
//   r.startText = u"1"; r.endText = u"3"; r.kind = ValueKind::Digits;
//   GenerateBatch(r).result == u"No.1\r\nNo.2\r\nNo.3"
//
// The form is read into a Request of one variable (generate.h) and handed to
// the one generator; the same generation is offered as a stream (StreamBatch,
// StreamBatchUtf8) that hands the output to a sink in chunks, in constant
// memory, and its exact length can be known before anything is built
// (ResultLength).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/generate.h"
#include "core/sequence.h"

namespace plenwick {

enum class SeparatorKind : int { LineBreak = 0, Custom = 1 };

inline constexpr int32_t kMaxDigitWidth = 50;

struct GenerationRequest {
  std::u16string templateText;  // the template; line breaks as CR LF
  // The template as UTF-8 bytes instead of templateText, for templates read
  // from files: used in place, without a UTF-16 copy. When not empty,
  // templateText is not read. The bytes must be well-formed UTF-8 and must
  // outlive every call that gets the request.
  std::string_view templateUtf8;
  std::u16string variable;  // may be empty: no substitution
  std::u16string startText;
  std::u16string endText;
  ValueKind kind = ValueKind::Digits;
  LetterCase letterCase = LetterCase::Capitals;  // letters only
  bool padEnabled = false;                       // digits only
  std::u16string widthText;                      // consulted only when padEnabled
  int32_t digitWidth = 1;
  SeparatorKind separatorKind = SeparatorKind::LineBreak;
  std::u16string separator;  // used only for SeparatorKind::Custom
};

struct GenerationOutcome {
  enum class Status { Done, RefusedWithMessage, RefusedSilently };
  Status status = Status::Done;
  std::u16string message;  // RefusedWithMessage only
  std::u16string result;   // Done only

  [[nodiscard]] bool done() const { return status == Status::Done; }
};

// Replaces every occurrence of `name` in `text` by `value`, scanning left to
// right and resuming after each inserted value, so occurrences never overlap
// and inserted text is never searched. Returns the number of replacements.
// An empty name replaces nothing.
// Example: text u"aaa", name u"aa", value u"X" -> u"Xa", returns 1.
size_t ReplaceAll(std::u16string& text, std::u16string_view name, std::u16string_view value);

// Builds the whole result in memory, allocated once at its exact length.
// A result that cannot be allocated is refused with a message.
[[nodiscard]] GenerationOutcome GenerateBatch(const GenerationRequest& request);

// The outcome of the checks alone: Done (with an empty result) when the
// request would generate, otherwise the refusal GenerateBatch would give.
[[nodiscard]] GenerationOutcome CheckRequest(const GenerationRequest& request);

// Exact length of the result in UTF-16 units, computed without building it;
// 0 for a refused request. Saturates at UINT64_MAX.
[[nodiscard]] uint64_t ResultLength(const GenerationRequest& request);
// The same in UTF-8 bytes, for the output of StreamBatchUtf8.
[[nodiscard]] uint64_t ResultLengthUtf8(const GenerationRequest& request);

// Number of items the request yields; 0 for a refused request.
[[nodiscard]] uint64_t ItemCount(const GenerationRequest& request);

// The largest count of items, from the start toward the end, whose result
// passes `fits` (lengths in UTF-16 units and UTF-8 bytes); `fits` must hold
// for every shorter result wherever it holds for a longer one. At most the
// request's own count; 0 for a refused request or when one item does not
// fit. Takes a logarithmic number of length computations.
// Example: "No.{n}", 1..100, fits = units <= 22 -> 4 ("No.1\r\nNo.2\r\nNo.3\r\nNo.4").
using LengthsFit = std::function<bool(uint64_t units, uint64_t utf8Bytes)>;
[[nodiscard]] uint64_t LargestFittingCount(const GenerationRequest& request, const LengthsFit& fits);

// Stream forms. The sink receives the result in order, in chunks of at most
// 64 KiB that each end at a character boundary (no pair or UTF-8 sequence is
// split between chunks), in memory that does not grow with the range; a
// templateUtf8 is used in place, not copied. A sink returns false to stop
// early; the stream then returns with the Done status it had reached. On
// refusal nothing is handed to the sink.
[[nodiscard]] GenerationOutcome StreamBatch(const GenerationRequest& request, const Utf16Sink& sink);
// UTF-8 output. Unpaired surrogates in the request's texts become U+FFFD.
[[nodiscard]] GenerationOutcome StreamBatchUtf8(const GenerationRequest& request, const Utf8Sink& sink);

}  // namespace plenwick
