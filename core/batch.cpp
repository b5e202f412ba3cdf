/*
 * Turns the window's form into generator calls: each entry point first runs Resolve, which reads
 * the form with RequestFromForm and, on a Refusal, fills the outcome through Outcome with the
 * window's message or a silent refusal. The count and length queries return 0 for a refused form.
 * GenerateBatch can also be refused by the generator itself, mapped by the same Outcome. The
 * stream entry points hand items to the sink and report only the form's refusal.
 */
#include "core/batch.h"

#include <optional>

#include "core/stream_parts.h"

namespace plenwick {
namespace {

GenerationOutcome Outcome(const Refusal& refusal, const GenerationRequest& r) {
  using Reason = Refusal::Reason;
  GenerationOutcome outcome;
  outcome.status = GenerationOutcome::Status::RefusedWithMessage;
  auto limit = [&] {
    // The limit is spelled in the request's kind, lowercased for small letters; a negative limit
    // picks the minimum wording. Example: limit 2147483647 with Digits gives "（最大为 2147483647）。".
    std::u16string text = TextFromValue(static_cast<int32_t>(refusal.limit), r.kind);
    if (r.kind == ValueKind::Letters && r.letterCase == LetterCase::Small) text = ToAsciiLower(text);
    return (refusal.limit < 0 ? u"（最小为 " : u"（最大为 ") + text + u"）。";
  };
  switch (refusal.reason) {
    case Reason::NoTemplate: outcome.message = u"没有数据源。"; break;
    case Reason::NoStart: outcome.message = u"请输入初始值。"; break;
    case Reason::NoEnd: outcome.message = u"请输入终值。"; break;
    // No message is set, so the window shows nothing.
    case Reason::NoWidth: outcome.status = GenerationOutcome::Status::RefusedSilently; break;
    case Reason::StartOutOfRange: outcome.message = u"初值超出范围" + limit(); break;
    case Reason::EndOutOfRange: outcome.message = u"终值超出范围" + limit(); break;
    // The default covers TooLarge and any reason not listed above.
    default: outcome.message = u"结果太大，内存不足以容纳。"; break;  // TooLarge: a form meets no other
  }
  return outcome;
}

// The form as a request, or its refusal in `outcome`.
std::optional<Request> Resolve(const GenerationRequest& r, GenerationOutcome* outcome) {
  std::variant<Request, Refusal> read = RequestFromForm(r);
  if (const Refusal* refusal = std::get_if<Refusal>(&read)) {
    *outcome = Outcome(*refusal, r);
    return std::nullopt;
  }
  return std::get<Request>(std::move(read));
}

}  // namespace

size_t ReplaceAll(std::u16string& text, std::u16string_view name, std::u16string_view value) {
  std::u16string out;
  size_t from = 0;
  size_t count = 0;
  // Text between matches is copied from `from`, then the value; `from` moves past the name, so
  // inserted text is never searched.
  detail::ForEachMatch(std::u16string_view(text), name, [&](size_t at) {
    out.append(text, from, at - from);
    out.append(value);
    from = at + name.size();
    ++count;
  });
  // With no match, `text` is left untouched and not copied. Example: u"aaa", u"aa", u"X": match at
  // 0 gives "X", from 2, tail "a", so "Xa".
  if (count == 0) return 0;
  out.append(text, from);
  text = std::move(out);
  return count;
}

GenerationOutcome CheckRequest(const GenerationRequest& request) {
  GenerationOutcome outcome;
  (void)Resolve(request, &outcome);
  return outcome;
}

uint64_t ItemCount(const GenerationRequest& request) {
  GenerationOutcome outcome;
  const std::optional<Request> r = Resolve(request, &outcome);
  return r ? ItemCount(*r) : 0;
}

uint64_t ResultLength(const GenerationRequest& request) {
  GenerationOutcome outcome;
  const std::optional<Request> r = Resolve(request, &outcome);
  return r ? LengthsOf(*r).utf16 : 0;
}

uint64_t ResultLengthUtf8(const GenerationRequest& request) {
  GenerationOutcome outcome;
  const std::optional<Request> r = Resolve(request, &outcome);
  return r ? LengthsOf(*r).utf8 : 0;
}

uint64_t LargestFittingCount(const GenerationRequest& request, const LengthsFit& fits) {
  GenerationOutcome outcome;
  const std::optional<Request> r = Resolve(request, &outcome);
  return r ? LargestFittingCount(*r, fits) : 0;
}

GenerationOutcome GenerateBatch(const GenerationRequest& request) {
  GenerationOutcome outcome;
  const std::optional<Request> r = Resolve(request, &outcome);
  if (!r) return outcome;
  std::variant<std::u16string, Refusal> result = GenerateUtf16(*r);
  if (const Refusal* refusal = std::get_if<Refusal>(&result)) return Outcome(*refusal, request);
  outcome.result = std::get<std::u16string>(std::move(result));
  return outcome;
}

GenerationOutcome StreamBatch(const GenerationRequest& request, const Utf16Sink& sink) {
  GenerationOutcome outcome;
  const std::optional<Request> r = Resolve(request, &outcome);
  // StreamUtf16's result is dropped; the outcome's result stays empty, as the items go to the
  // sink.
  if (r) (void)StreamUtf16(*r, sink);
  return outcome;
}

GenerationOutcome StreamBatchUtf8(const GenerationRequest& request, const Utf8Sink& sink) {
  GenerationOutcome outcome;
  const std::optional<Request> r = Resolve(request, &outcome);
  if (r) (void)StreamUtf8(*r, sink);
  return outcome;
}

}  // namespace plenwick
