// The window's entry points, as names for the form reading (form.h) and the
// one generator (generate.h), with the window's messages for its refusals:
// "没有数据源。", "请输入初始值。", "请输入终值。", "初值超出范围" or
// "终值超出范围" followed by the limit and "。" ("（最大为 2147483647）",
// "（最大为 FXSHRXW）" in the letter case asked, "（最小为 -2147483648）"),
// "结果太大，内存不足以容纳。"; an empty width with padding on is refused
// without a message.
//
// Example:
//   GenerationRequest r;
//   r.templateText = u"No.{n}"; r.variable = u"{n}";
//   r.startText = u"1"; r.endText = u"3"; r.kind = ValueKind::Digits;
//   GenerateBatch(r).result == u"No.1\r\nNo.2\r\nNo.3"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/form.h"
#include "core/generate.h"

namespace plenwick {

using GenerationRequest = FormFields;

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

[[nodiscard]] GenerationOutcome GenerateBatch(const GenerationRequest& request);
// Done with an empty result when the request would generate.
[[nodiscard]] GenerationOutcome CheckRequest(const GenerationRequest& request);
// Lengths in UTF-16 units and UTF-8 bytes, and the item count; 0 when refused.
[[nodiscard]] uint64_t ResultLength(const GenerationRequest& request);
[[nodiscard]] uint64_t ResultLengthUtf8(const GenerationRequest& request);
[[nodiscard]] uint64_t ItemCount(const GenerationRequest& request);
[[nodiscard]] uint64_t LargestFittingCount(const GenerationRequest& request, const LengthsFit& fits);
[[nodiscard]] GenerationOutcome StreamBatch(const GenerationRequest& request, const Utf16Sink& sink);
[[nodiscard]] GenerationOutcome StreamBatchUtf8(const GenerationRequest& request, const Utf8Sink& sink);

}  // namespace plenwick
