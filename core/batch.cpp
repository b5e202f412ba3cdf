// The window's form read into a Request of one variable; every result comes
// from the one generator (generate.h).
#include "core/batch.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

#include "core/stream_parts.h"

namespace plenwick {
namespace {

constexpr std::u16string_view kNoTemplate = u"没有数据源。";
constexpr std::u16string_view kNoStart = u"请输入初始值。";
constexpr std::u16string_view kNoEnd = u"请输入终值。";
constexpr std::u16string_view kStartOutOfRange = u"初值超出范围";
constexpr std::u16string_view kEndOutOfRange = u"终值超出范围";
constexpr std::u16string_view kTooLarge = u"结果太大，内存不足以容纳。";

GenerationOutcome Refused(std::u16string_view message) {
  GenerationOutcome outcome;
  outcome.status = GenerationOutcome::Status::RefusedWithMessage;
  outcome.message = std::u16string(message);
  return outcome;
}

std::nullopt_t Refuse(GenerationOutcome* refusal, std::u16string_view message) {
  *refusal = Refused(message);
  return std::nullopt;
}

// "初值超出范围（最大为 2147483647）。": the refusal of a bound, with the
// limit it passed. A number below the range names the smallest value.
std::u16string OutOfRange(std::u16string_view which, const GenerationRequest& r, std::u16string_view bound) {
  const bool below = r.kind == ValueKind::Digits && ValueFromText(bound, r.kind) == kMinValue;
  std::u16string limit = TextFromValue(below ? kMinValue : kMaxValue, r.kind);
  if (r.kind == ValueKind::Letters && r.letterCase == LetterCase::Small) limit = ToAsciiLower(limit);
  return std::u16string(which) + (below ? u"（最小为 " : u"（最大为 ") + limit + u"）。";
}

// The form as a request, or the refusal it meets.
std::optional<Request> Resolve(const GenerationRequest& r, GenerationOutcome* refusal) {
  if (r.templateText.empty() && r.templateUtf8.empty()) return Refuse(refusal, kNoTemplate);
  if (r.startText.empty()) return Refuse(refusal, kNoStart);
  if (r.endText.empty()) return Refuse(refusal, kNoEnd);
  if (r.padEnabled && r.widthText.empty()) {
    refusal->status = GenerationOutcome::Status::RefusedSilently;
    return std::nullopt;
  }
  // A bound without a value, or one that reading would clamp, would silently
  // make a different range from the one typed.
  const bool digits = r.kind == ValueKind::Digits;
  const std::optional<int32_t> a = ValueFromText(r.startText, r.kind);
  if (!a || (digits && DigitsClamped(r.startText))) {
    return Refuse(refusal, OutOfRange(kStartOutOfRange, r, r.startText));
  }
  const std::optional<int32_t> b = ValueFromText(r.endText, r.kind);
  if (!b || (digits && DigitsClamped(r.endText))) return Refuse(refusal, OutOfRange(kEndOutOfRange, r, r.endText));

  Request request;
  request.templateText = r.templateText;
  request.templateUtf8 = r.templateUtf8;
  if (digits) {
    Variable v =
        Variable::Numbers(r.variable, *a, *b, 1, r.padEnabled ? std::clamp<int32_t>(r.digitWidth, 0, kMaxWidth) : 0);
    v.zerosBeforeSign = true;
    request.variables.push_back(std::move(v));
  } else {
    request.variables.push_back(Variable::Letters(r.variable, *a, *b, 1, r.letterCase));
  }
  request.separator = r.separatorKind == SeparatorKind::LineBreak ? std::u16string(u"\r\n") : r.separator;
  return request;
}

// Asks the system to provide a large buffer's pages in one go: touching a
// fresh page at a time costs about twice as much overall on the machines
// measured. Only a hint; nothing depends on it succeeding.
void PrefaultForWriting(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr size_t kMinBytes = size_t{16} << 20;
  if (bytes < kMinBytes) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  if (begin < end) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace

size_t ReplaceAll(std::u16string& text, std::u16string_view name, std::u16string_view value) {
  std::u16string out;
  size_t from = 0;
  size_t count = 0;
  detail::ForEachMatch(std::u16string_view(text), name, [&](size_t at) {
    out.append(text, from, at - from);
    out.append(value);
    from = at + name.size();
    ++count;
  });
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
  std::optional<Request> r = Resolve(request, &outcome);
  if (!r) return 0;
  Variable& v = r->variables.front();
  const int32_t first = v.first;
  const int64_t step = first <= v.last ? 1 : -1;
  // The first `count` items of the range.
  auto fitsCount = [&](uint64_t count) {
    v.last = static_cast<int32_t>(first + step * static_cast<int64_t>(count - 1));
    const ResultLengths lengths = LengthsOf(*r);
    return fits(lengths.utf16, lengths.utf8);
  };
  // Lengths grow with the count: the largest count that fits, by bisection.
  uint64_t lo = 0;
  uint64_t hi = ValueCount(v);
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo + 1) / 2;
    if (fitsCount(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

GenerationOutcome GenerateBatch(const GenerationRequest& request) {
  GenerationOutcome outcome;
  const std::optional<Request> r = Resolve(request, &outcome);
  if (!r) return outcome;
  const uint64_t length = LengthsOf(*r).utf16;
  try {
    if (length > outcome.result.max_size()) throw std::bad_alloc();
    outcome.result.reserve(static_cast<size_t>(length));
    PrefaultForWriting(outcome.result.data(), static_cast<size_t>(length) * sizeof(char16_t));
  } catch (const std::bad_alloc&) {
    return Refused(kTooLarge);
  } catch (const std::length_error&) {
    return Refused(kTooLarge);
  }
  (void)StreamUtf16(*r, [&](std::u16string_view chunk) {
    outcome.result += chunk;
    return true;
  });
  return outcome;
}

GenerationOutcome StreamBatch(const GenerationRequest& request, const Utf16Sink& sink) {
  GenerationOutcome outcome;
  const std::optional<Request> r = Resolve(request, &outcome);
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
