// The window's form through the generator: every way the window takes a
// result (whole, as UTF-16 and UTF-8 streams, lengths ahead, the largest
// count that fits) and its refusals with their messages.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/generate.h"
#include "core/utf.h"
#include "tests/support/batch_compare.h"
#include "tests/support/reference_generate.h"
#include "ui/form/form.h"

namespace plenwick {
namespace {

// Converts to UTF-8 so that failure messages and the message comparison in the refusal test print
// as readable text instead of UTF-16 code units.
std::string Narrow(std::u16string_view text) { return Utf8FromUtf16(text); }

// What the window makes of its form: a result, or a refusal with its message
// (none for the silent one).
struct FormOutcome {
  // The two refusal statuses are told apart only by whether the form's message is empty; a refusal
  // never leaves the status at Done.
  enum class Status { Done, RefusedWithMessage, RefusedSilently };
  // Starts as Done, so a helper that reads the form successfully and never touches the outcome
  // reports success.
  Status status = Status::Done;
  std::u16string message;
  std::u16string result;
  [[nodiscard]] bool done() const { return status == Status::Done; }
};

// Builds a refusal outcome; the status is chosen from the text that FormMessage gives for this
// refusal and form, so the test for a silent refusal relies on that text being empty.
FormOutcome Refused(const FormRefusal& refusal, const FormFields& form) {
  FormOutcome outcome;
  outcome.message = FormMessage(refusal, form);
  outcome.status =
      outcome.message.empty() ? FormOutcome::Status::RefusedSilently : FormOutcome::Status::RefusedWithMessage;
  return outcome;
}

// The form's request, or the outcome of its refusal.
std::optional<Request> Read(const FormFields& form, FormOutcome* outcome) {
  // RequestFromForm yields either a request or the reason the form was refused; the refusal path
  // writes the outcome and returns nothing, so callers check the optional before using a request.
  std::variant<Request, FormRefusal> read = RequestFromForm(form);
  if (const FormRefusal* refusal = std::get_if<FormRefusal>(&read)) {
    *outcome = Refused(*refusal, form);
    return std::nullopt;
  }
  // Moves the request out of the variant, which is discarded right after.
  return std::get<Request>(std::move(read));
}

// Runs only the form check and discards the request, so the refusal test can compare its status
// with GenerateFromForm's without generating anything.
FormOutcome CheckForm(const FormFields& form) {
  FormOutcome outcome;
  (void)Read(form, &outcome);
  return outcome;
}

// Builds the whole result in memory; the form's own refusals come from Read, and any refusal from
// the generator is reported as the form's TooLarge refusal.
FormOutcome GenerateFromForm(const FormFields& form) {
  FormOutcome outcome;
  const std::optional<Request> r = Read(form, &outcome);
  if (!r) return outcome;
  std::variant<std::u16string, Refusal> result = GenerateUtf16(*r);
  // The generator's Refusal carries no reason that is used here; it is mapped to
  // FormRefusal::TooLarge and the message comes from FormMessage for that reason.
  if (std::holds_alternative<Refusal>(result)) return Refused(FormRefusal{FormRefusal::Reason::TooLarge}, form);
  outcome.result = std::get<std::u16string>(std::move(result));
  return outcome;
}

// Shared by both stream helpers: a refused form returns its outcome before any stream starts, so
// the sink is not called for a refusal.
template <typename Sink>
FormOutcome Stream(const FormFields& form, const Sink& sink) {
  FormOutcome outcome;
  const std::optional<Request> r = Read(form, &outcome);
  if (!r) return outcome;
  // The sink's signature picks the encoding: a sink callable with a UTF-16 view goes to
  // StreamUtf16, any other to StreamUtf8. The stream's return is expected false both when the sink
  // takes everything and when it stops early, so stopping is not reported as a failure.
  if constexpr (std::is_invocable_v<Sink, std::u16string_view>) {
    EXPECT_FALSE(StreamUtf16(*r, sink));
  } else {
    EXPECT_FALSE(StreamUtf8(*r, sink));
  }
  // The outcome is still Done after an early stop, which the early-stop test checks through
  // done().
  return outcome;
}
FormOutcome StreamForm(const FormFields& form, const Utf16Sink& sink) { return Stream(form, sink); }
FormOutcome StreamFormUtf8(const FormFields& form, const Utf8Sink& sink) { return Stream(form, sink); }

// Lengths are computed from the request without building the result; a refused form gives a
// value-initialized ResultLengths, whose utf16 field the refusal test expects to be 0.
ResultLengths Lengths(const FormFields& form) {
  FormOutcome outcome;
  const std::optional<Request> r = Read(form, &outcome);
  return r ? LengthsOf(*r) : ResultLengths{};
}
uint64_t ResultLength(const FormFields& form) { return Lengths(form).utf16; }
uint64_t ResultLengthUtf8(const FormFields& form) { return Lengths(form).utf8; }

// Calls the request overload of ItemCount; a refused form counts 0 items.
uint64_t ItemCount(const FormFields& form) {
  FormOutcome outcome;
  const std::optional<Request> r = Read(form, &outcome);
  return r ? ItemCount(*r) : 0;
}

// Delegates to the request overload with the caller's fits predicate; a refused form gives 0, as
// the "refused" case expects.
uint64_t LargestFittingCount(const FormFields& form, const LengthsFit& fits) {
  FormOutcome outcome;
  const std::optional<Request> r = Read(form, &outcome);
  return r ? LargestFittingCount(*r, fits) : 0;
}

// Fills only the fields the tests vary; everything else, including padding and separator choice,
// keeps its default, which yields the line-break separator in the documented results.
FormFields Digits(std::u16string tmpl, std::u16string var, std::u16string start, std::u16string end) {
  FormFields r;
  r.templateText = std::move(tmpl);
  r.variable = std::move(var);
  r.startText = std::move(start);
  r.endText = std::move(end);
  r.kind = ValueKind::Digits;
  return r;
}

FormFields Letters(std::u16string start, std::u16string end, LetterCase letter_case = LetterCase::Capitals) {
  // Template and variable are both "{c}", so each item is exactly the letter code and nothing
  // else.
  FormFields r = Digits(u"{c}", u"{c}", std::move(start), std::move(end));
  r.kind = ValueKind::Letters;
  r.letterCase = letter_case;
  return r;
}

// Takes the form by value and returns the padded copy. The width text is filled as well as the
// number, because a padded form with empty width text is refused silently, as one refusal case
// shows.
FormFields Padded(FormFields r, int32_t width) {
  r.padEnabled = true;
  r.digitWidth = width;
  // A negative width becomes text such as "-3", which the form accepts and pads with nothing.
  r.widthText = TextFromValue(width, ValueKind::Digits);
  return r;
}

FormFields Joined(FormFields r, std::u16string separator) {
  // Choosing the custom kind is required: a typed separator with the default line-break choice is
  // ignored, as the "typed separator unused" case shows.
  r.separatorKind = SeparatorKind::Custom;
  r.separator = std::move(separator);
  return r;
}

// Every way of producing the result must agree: in memory, both streams, and
// the lengths computed in advance.
void ExpectAllFormsGive(const FormFields& r, const std::vector<std::u16string>& items, std::u16string_view separator) {
  using testing::SameBatch;
  // The in-memory result must succeed before the other forms are compared; a refusal stops this
  // helper and prints the message.
  const FormOutcome outcome = GenerateFromForm(r);
  ASSERT_TRUE(outcome.done()) << Narrow(outcome.message);
  EXPECT_TRUE(SameBatch(outcome.result, items, separator)) << "GenerateFromForm";
  // The UTF-16 length computed in advance must equal the size of the text actually built, unit for
  // unit.
  EXPECT_EQ(ResultLength(r), outcome.result.size());

  std::u16string streamed;
  // The sink takes every chunk, so the concatenation must equal the whole result.
  EXPECT_TRUE(StreamForm(r, [&](std::u16string_view chunk) {
                streamed += chunk;
                return true;
              }).done());
  EXPECT_TRUE(SameBatch(streamed, items, separator)) << "StreamForm";

  std::string streamed8;
  EXPECT_TRUE(StreamFormUtf8(r, [&](std::string_view chunk) {
                streamed8 += chunk;
                return true;
              }).done());
  // The UTF-8 stream is compared against the same items; the predicted UTF-8 length is then
  // checked against the bytes actually streamed.
  EXPECT_TRUE(SameBatch(streamed8, items, separator)) << "StreamFormUtf8";
  EXPECT_EQ(ResultLengthUtf8(r), streamed8.size());
}

// Wraps the expected text as a single item with an empty separator, so the whole result is
// compared against that one text.
void ExpectAllFormsGive(const FormFields& r, const std::u16string& expected) { ExpectAllFormsGive(r, {expected}, u""); }

// Against the engine's reference for the request the form reads into; the
// reading itself is pinned down by the documented results.
void ExpectAllFormsMatchReference(const FormFields& form) {
  FormOutcome outcome;
  // The form must read; the reference output for its request is UTF-8, converted to UTF-16 before
  // comparing, and the dereference assumes it decodes.
  const std::optional<Request> request = Read(form, &outcome);
  ASSERT_TRUE(request) << Narrow(outcome.message);
  ExpectAllFormsGive(form, *Utf16FromUtf8(testing::ReferenceGenerate(*request)));
}

struct FormCase {
  const char* name;
  FormFields request;
  std::u16string expected;
};

TEST(FormTest, ProducesTheDocumentedResults) {
  // Declared outside the array so the case below can use it by name.
  FormFields multi_line = Digits(u"line {n}\r\nsecond {n}", u"{n}", u"1", u"2");
  // Examples: padding to 4 puts zeros before the sign, giving 00-7; a width of 60 stops at 50
  // characters, 49 zeros and the 7; "aaa" with variable "aa" replaces the first two letters only,
  // giving 1a.
  const FormCase cases[] = {
      {"numbers up", Digits(u"No.{n}", u"{n}", u"1", u"3"), u"No.1\r\nNo.2\r\nNo.3"},
      {"numbers down", Digits(u"No.{n}", u"{n}", u"3", u"1"), u"No.3\r\nNo.2\r\nNo.1"},
      {"one item, no separator", Digits(u"No.{n}", u"{n}", u"5", u"5"), u"No.5"},
      {"padding to 2", Padded(Digits(u"{n}", u"{n}", u"8", u"11"), 2), u"08\r\n09\r\n10\r\n11"},
      {"zeros go in front of the sign", Padded(Digits(u"{n}", u"{n}", u"-7", u"-6"), 4), u"00-7\r\n00-6"},
      {"padding to 0", Padded(Digits(u"{n}", u"{n}", u"8", u"11"), 0), u"8\r\n9\r\n10\r\n11"},
      {"padding to 1 never shortens", Padded(Digits(u"{n}", u"{n}", u"8", u"11"), 1), u"8\r\n9\r\n10\r\n11"},
      {"padding above 50 stops at 50", Padded(Digits(u"{n}", u"{n}", u"7", u"7"), 60), std::u16string(49, u'0') + u"7"},
      {"negative width pads nothing", Padded(Digits(u"{n}", u"{n}", u"7", u"7"), -3), u"7"},
      {"leading zeros of a bound", Digits(u"{n}", u"{n}", u"007", u"009"), u"7\r\n8\r\n9"},
      {"letters Y to AB", Letters(u"Y", u"AB"), u"Y\r\nZ\r\nAA\r\nAB"},
      {"letters small", Letters(u"Y", u"AB", LetterCase::Small), u"y\r\nz\r\naa\r\nab"},
      {"letters b down to a", Letters(u"b", u"a"), u"B\r\nA"},
      {"letters b down to a, small", Letters(u"b", u"a", LetterCase::Small), u"b\r\na"},
      {"variable twice", Digits(u"{n}-{n}", u"{n}", u"1", u"2"), u"1-1\r\n2-2"},
      {"no overlapping matches", Digits(u"aaa", u"aa", u"1", u"1"), u"1a"},
      {"case-sensitive variable", Digits(u"N n", u"n", u"4", u"4"), u"N 4"},
      {"empty variable", Digits(u"x{n}", u"", u"1", u"2"), u"x{n}\r\nx{n}"},
      {"absent variable", Digits(u"x", u"{n}", u"1", u"2"), u"x\r\nx"},
      {"custom separator", Joined(Digits(u"{n}", u"{n}", u"1", u"3"), u", "), u"1, 2, 3"},
      {"empty custom separator", Joined(Digits(u"{n}", u"{n}", u"1", u"3"), u""), u"123"},
      {"multi-line template", multi_line, u"line 1\r\nsecond 1\r\nline 2\r\nsecond 2"},
      {"template of blanks", Digits(u"  ", u"{n}", u"1", u"2"), u"  \r\n  "},
      {"non-ASCII around the value", Digits(u"编号{n}号\U0001F600", u"{n}", u"1", u"2"),
       u"编号1号\U0001F600\r\n编号2号\U0001F600"},
      {"typed separator unused while line break is chosen",
       [] {
         FormFields r = Digits(u"{n}", u"{n}", u"1", u"2");
         r.separator = std::u16string(1, u';');  // typed, but the line-break radio is chosen
         return r;
       }(),
       u"1\r\n2"},
  };
  // The case name is attached to every failure inside the helper.
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAllFormsGive(c.request, c.expected);
  }
}

// The counter steps values in place; compare with formatting from scratch
// across every boundary where the text changes length or sign.
TEST(FormTest, SteppedValuesMatchValuesFormattedFromScratch) {
  // Each range crosses a point where the value text changes length, sign or letter count, so
  // stepping in place is compared with the reference at those points.
  const struct {
    const char16_t* start;
    const char16_t* end;
    ValueKind kind;
    std::optional<int> width;  // the padding width, if padded
  } ranges[] = {
      {u"1", u"1200", ValueKind::Digits, std::nullopt},
      {u"1200", u"1", ValueKind::Digits, std::nullopt},
      {u"-120", u"120", ValueKind::Digits, std::nullopt},
      {u"120", u"-120", ValueKind::Digits, std::nullopt},
      {u"-15", u"15", ValueKind::Digits, 4},
      {u"995", u"1005", ValueKind::Digits, 3},
      {u"99999", u"100001", ValueKind::Digits, 8},
      {u"100001", u"99999", ValueKind::Digits, 50},
      {u"A", u"ABC", ValueKind::Letters, std::nullopt},
      {u"ABC", u"A", ValueKind::Letters, std::nullopt},
      {u"ZZY", u"AAAB", ValueKind::Letters, std::nullopt},
      {u"AAAB", u"ZZY", ValueKind::Letters, std::nullopt},
      // long enough for blocks of 100 and 1000 values and of 676 letter codes
      {u"7", u"23456", ValueKind::Digits, std::nullopt},
      {u"23456", u"7", ValueKind::Digits, std::nullopt},
      {u"0", u"2500", ValueKind::Digits, 3},
      {u"2500", u"0", ValueKind::Digits, 2},
      {u"-1500", u"1500", ValueKind::Digits, std::nullopt},
      {u"C", u"BAAC", ValueKind::Letters, std::nullopt},
      {u"BAAC", u"C", ValueKind::Letters, std::nullopt},
      // negative runs step in place too: blocks, sign moves, padding left of the sign
      {u"-23456", u"-1", ValueKind::Digits, std::nullopt},
      {u"-1", u"-23456", ValueKind::Digits, std::nullopt},
      {u"-1100", u"-90", ValueKind::Digits, 5},
      {u"-90", u"-1100", ValueKind::Digits, 3},
      {u"-2147483648", u"-2147481000", ValueKind::Digits, std::nullopt},
      {u"-2147481000", u"-2147483648", ValueKind::Digits, 12},
  };
  for (const auto& range : ranges) {
    // Digit ranges are run in both letter cases too, so the case setting is checked not to affect
    // numbers.
    for (LetterCase letter_case : {LetterCase::Capitals, LetterCase::Small}) {
      // The template uses the variable twice, so each stepped value must appear identically in two
      // places.
      FormFields r = Digits(u"<{v}|{v}>", u"{v}", range.start, range.end);
      r.kind = range.kind;
      r.letterCase = letter_case;
      // Padding is applied after the kind and case are set, so it also applies to letter ranges,
      // where it must be ignored.
      if (range.width) r = Padded(r, *range.width);
      SCOPED_TRACE(Narrow(r.startText) + ".." + Narrow(r.endText));
      ExpectAllFormsMatchReference(r);
    }
  }
}

TEST(FormTest, RunsEndAtTheEdgesOfTheValueRange) {
  // The runs stop exactly at the 32-bit limits 2147483647 and -2147483648 without stepping past
  // them.
  ExpectAllFormsGive(Digits(u"{n}", u"{n}", u"2147483645", u"2147483647"), u"2147483645\r\n2147483646\r\n2147483647");
  ExpectAllFormsGive(Digits(u"{n}", u"{n}", u"-2147483646", u"-2147483648"),
                     u"-2147483646\r\n-2147483647\r\n-2147483648");
  // Leading zeros are dropped before the range check, so 002147483647 reads as the maximum.
  ExpectAllFormsGive(Digits(u"{n}", u"{n}", u"002147483647", u"2147483646"), u"2147483647\r\n2147483646");
  // FXSHRXW is the largest letter code accepted, as the refusal messages state.
  ExpectAllFormsGive(Letters(u"FXSHRXU", u"FXSHRXW"), u"FXSHRXU\r\nFXSHRXV\r\nFXSHRXW");
}

// Each case leaves the earlier fields valid and breaks one more, so the message shows the order of
// checks: template, start, end, width, then range.
TEST(FormTest, RefusalsComeInOrder) {
  const struct {
    const char* name;
    FormFields request;
    FormOutcome::Status status;
    std::u16string message;
  } cases[] = {
      {"empty template", Digits(u"", u"", u"", u""), FormOutcome::Status::RefusedWithMessage, u"没有数据源。"},
      {"empty start", Digits(u"x", u"", u"", u""), FormOutcome::Status::RefusedWithMessage, u"请输入初始值。"},
      {"empty end", Digits(u"x", u"", u"1", u""), FormOutcome::Status::RefusedWithMessage, u"请输入终值。"},
      {"padding with empty width",
       [] {
         // Padding is turned on but the width text stays empty; this refusal carries no message.
         FormFields r = Digits(u"x", u"", u"1", u"2");
         r.padEnabled = true;
         return r;
       }(),
       FormOutcome::Status::RefusedSilently, u""},
      {"letter start out of range", Letters(u"FXSHRXX", u"A"), FormOutcome::Status::RefusedWithMessage,
       u"初值超出范围（最大为 FXSHRXW）。"},
      {"letter end out of range", Letters(u"A", u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
       FormOutcome::Status::RefusedWithMessage, u"终值超出范围（最大为 FXSHRXW）。"},
      {"small letter end out of range", Letters(u"a", u"fxshrxx", LetterCase::Small),
       FormOutcome::Status::RefusedWithMessage, u"终值超出范围（最大为 fxshrxw）。"},
      {"letter start not a code", Letters(u"A1", u"B"), FormOutcome::Status::RefusedWithMessage,
       u"初值超出范围（最大为 FXSHRXW）。"},
      // Clamping would silently turn 3000000000..3000000005 into one item.
      {"number start beyond 32 bits", Digits(u"x", u"", u"3000000000", u"3000000005"),
       FormOutcome::Status::RefusedWithMessage, u"初值超出范围（最大为 2147483647）。"},
      {"number end beyond 32 bits", Digits(u"x", u"", u"1", u"99999999999"), FormOutcome::Status::RefusedWithMessage,
       u"终值超出范围（最大为 2147483647）。"},
      {"negative end beyond 32 bits", Digits(u"x", u"", u"1", u"-2147483649"), FormOutcome::Status::RefusedWithMessage,
       u"终值超出范围（最小为 -2147483648）。"},
      {"negative start beyond 32 bits", Digits(u"x", u"", u"-99999999999", u"1"),
       FormOutcome::Status::RefusedWithMessage, u"初值超出范围（最小为 -2147483648）。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every path must refuse the same way: no result text, same status from CheckForm, a zero
    // length, and a stream whose sink is never called.
    const FormOutcome outcome = GenerateFromForm(c.request);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(Narrow(outcome.message), Narrow(c.message));
    EXPECT_TRUE(outcome.result.empty());
    EXPECT_EQ(CheckForm(c.request).status, c.status);
    EXPECT_EQ(ResultLength(c.request), 0u);
    // Set if the sink is reached at all; the sink would also stop the stream at once.
    bool called = false;
    EXPECT_EQ(StreamForm(c.request,
                         [&](std::u16string_view) {
                           called = true;
                           return false;
                         })
                  .status,
              c.status);
    EXPECT_FALSE(called);
  }
}

TEST(FormTest, PaddingIsIgnoredForLetters) {
  // Width 5 is set, yet the letters come out unpadded.
  FormFields r = Padded(Letters(u"A", u"B"), 5);
  ExpectAllFormsGive(r, u"A\r\nB");
}

TEST(FormTest, LengthOfHugeRangesIsKnownWithoutBuilding) {
  FormFields r = Digits(u"No.{n}", u"{n}", u"1", u"2147483647");
  // 1 to 2147483647 counts 2147483647 items, computed without building any text.
  EXPECT_EQ(ItemCount(r), 2147483647u);
  // 3 fixed units and 2 separator units per item, less the missing last separator,
  // plus the digits: 9*1 + 90*2 + ... + 900000000*9 + 1147483648*10.
  const uint64_t digits = 9ull * 1 + 90ull * 2 + 900ull * 3 + 9000ull * 4 + 90000ull * 5 + 900000ull * 6 +
                          9000000ull * 7 + 90000000ull * 8 + 900000000ull * 9 + 1147483648ull * 10;
  // Each item has 3 fixed units plus 2 separator units, so 5 per item less the 2 of the missing
  // last separator. The ten-digit values are 2147483647 - 999999999 = 1147483648.
  EXPECT_EQ(ResultLength(r), 2147483647ull * 5 - 2 + digits);

  FormFields full = Digits(u"{n}", u"{n}", u"-2147483648", u"2147483647");
  // The full 32-bit range holds 2^32 = 4294967296 items, one more than fits in 32 bits, hence the
  // 64-bit count.
  EXPECT_EQ(ItemCount(full), 4294967296u);
}

// The count is the largest that fits: the range cut to it fits, one more
// item does not.
TEST(FormTest, LargestFittingCountIsTheLargestThatFits) {
  // The fits predicate receives the UTF-16 unit count and the UTF-8 byte count of a candidate
  // result; these two helpers test one of them against a limit.
  auto unitsAtMost = [](uint64_t limit) { return [limit](uint64_t units, uint64_t) { return units <= limit; }; };
  auto bytesAtMost = [](uint64_t limit) { return [limit](uint64_t, uint64_t bytes) { return bytes <= limit; }; };
  // Worked limits: No.1..No.4 take 4*4 + 3*2 = 22 units and a fifth makes 28; No.100, No.99,
  // No.98, No.97 take 6+5+5+5+6 = 27 units within 30; 第1项..第9项 take 9*7 + 8*2 = 79 bytes, two more
  // items with two-digit values add 10 each, giving 99 within 100; A..D take 4 + 6 = 10 units. For
  // the window's bound, ASCII output has bytes equal to units, so it reads 6 * units <=
  // 1610612736.
  const struct {
    const char* name;
    FormFields request;
    LengthsFit fits;
    uint64_t count;
  } cases[] = {
      {"four items of No.{n}", Digits(u"No.{n}", u"{n}", u"1", u"100"), unitsAtMost(22), 4},
      {"the whole range fits", Digits(u"No.{n}", u"{n}", u"1", u"100"), unitsAtMost(10000), 100},
      {"not even one item", Digits(u"No.{n}", u"{n}", u"1", u"100"), unitsAtMost(3), 0},
      {"counting down from wider values", Digits(u"No.{n}", u"{n}", u"100", u"1"), unitsAtMost(30), 4},
      {"UTF-8 bytes across a digit boundary", Digits(u"第{n}项", u"{n}", u"1", u"1000"), bytesAtMost(100), 11},
      {"letter codes", Letters(u"A", u"ZZ"), unitsAtMost(10), 4},
      {"refused", Digits(u"No.{n}", u"{n}", u"1", u""), unitsAtMost(10000), 0},
      // The window's bound: 4 x bytes + 2 x units within 1.5 GiB.
      {"the window's bound, No.{n}", Digits(u"No.{n}", u"{n}", u"1", u"2147483647"),
       [](uint64_t units, uint64_t bytes) { return 4 * bytes + 2 * units <= (uint64_t{3} << 29); }, 21503581},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t count = LargestFittingCount(c.request, c.fits);
    EXPECT_EQ(count, c.count);
    // A start or end that does not read as a value, as in the refused case, leaves nothing to cut,
    // so the loop moves on.
    const std::optional<int32_t> first = ValueFromText(c.request.startText, c.request.kind);
    const std::optional<int32_t> last = ValueFromText(c.request.endText, c.request.kind);
    if (count == 0 || !first || !last) continue;
    // The range runs down when start exceeds end, so the cut end moves the same way.
    const int64_t step = *first <= *last ? 1 : -1;
    auto cut = [&](uint64_t items) {
      FormFields r = c.request;
      // The last kept value is first + step * (items - 1); counting down from 100 with count 4
      // gives end 97. It fits in 32 bits because the count never exceeds the range.
      r.endText = TextFromValue(static_cast<int32_t>(*first + step * static_cast<int64_t>(items - 1)), r.kind);
      return r;
    };
    EXPECT_TRUE(c.fits(ResultLength(cut(count)), ResultLengthUtf8(cut(count))));
    // Only a range longer than the count has a next item to show that one more does not fit.
    if (count < ItemCount(c.request)) {
      EXPECT_FALSE(c.fits(ResultLength(cut(count + 1)), ResultLengthUtf8(cut(count + 1))));
    }
  }
}

TEST(FormTest, StreamStopsWhenTheSinkSaysSo) {
  // The range is far too large to stream fully; the test only passes if the sink's stop is obeyed.
  const FormFields r = Digits(u"No.{n}", u"{n}", u"1", u"2000000000");
  int chunks = 0;
  const FormOutcome outcome = StreamFormUtf8(r, [&](std::string_view chunk) {
    EXPECT_LE(chunk.size(), 256u * 1024);
    // Returns true for the first two chunks and false for the third, so exactly 3 chunks arrive.
    return ++chunks < 3;
  });
  // Stopping at the sink's request is not a refusal; the outcome stays Done.
  EXPECT_TRUE(outcome.done());
  EXPECT_EQ(chunks, 3);
}

// Where a separator meets an item, two halves of a pair must not become one
// character in one form and two U+FFFD in another.
TEST(FormTest, UnpairedSurrogatesAreTheSameTextInEveryForm) {
  // D83D followed by DE00 would form the pair for U+1F600; used apart, each half is unpaired.
  const std::u16string high(1, u'\xD83D');
  const std::u16string low(1, u'\xDE00');
  const std::u16string fffd = u"\uFFFD";
  // Each half becomes U+FFFD even where a separator or a neighbouring item places the other half
  // right next to it in the output.
  const FormCase cases[] = {
      {"separator ends high, item starts low", Joined(Digits(low + u"{n}", u"{n}", u"1", u"2"), u"," + high),
       fffd + u"1," + fffd + fffd + u"2"},
      {"item ends high, separator starts low", Joined(Digits(u"{n}" + high, u"{n}", u"1", u"2"), low + u","),
       u"1" + fffd + fffd + u",2" + fffd},
      {"empty separator between low-high items", Joined(Digits(low + u"{n}" + high, u"{n}", u"1", u"2"), u""),
       fffd + u"1" + fffd + fffd + u"2" + fffd},
      {"no variable, item ends high and starts low", Joined(Digits(low + high, u"", u"1", u"2"), u""),
       fffd + fffd + fffd + fffd},
      {"a lone low variable does not match inside a pair", Digits(u"\U0001F600" + low, low, u"7", u"7"),
       u"\U0001F600"
       u"7"},
      {"a pair split by the value", Digits(high + u"{n}" + low, u"{n}", u"7", u"7"), fffd + u"7" + fffd},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAllFormsGive(c.request, c.expected);
  }
}

// Matches are found in time linear in the template whatever the variable;
// the rule stays left to right without overlaps, also for variables that
// almost match everywhere or overlap themselves.
TEST(FormTest, FindsSelfOverlappingVariables) {
  // Matching restarts after each match: in aaaaa, aa matches twice and the last a stays; in
  // ababab, abab matches once and ab is left.
  const FormCase cases[] = {
      {"aab in aaab", Digits(u"aaab", u"aab", u"1", u"1"), u"a1"},
      {"abab in ababab", Digits(u"ababab", u"abab", u"1", u"1"), u"1ab"},
      {"aa in aaaaa", Digits(u"aaaaa", u"aa", u"1", u"1"), u"11a"},
      {"abcabd after a false start", Digits(u"abcabcabd", u"abcabd", u"1", u"1"), u"abc1"},
      {"variable longer than the template", Digits(u"ab", u"abc", u"1", u"1"), u"ab"},
      {"the whole template", Digits(u"编号", u"编号", u"1", u"1"), u"1"},
      {"multi-byte variable", Digits(u"x编号y编号", u"编号", u"1", u"1"), u"x1y1"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAllFormsGive(c.request, c.expected);
  }
}

// Templates far larger than a chunk go to the sink piece by piece: same text,
// chunks within 256 KiB and ending at character boundaries, early stop obeyed.
TEST(FormTest, LargeTemplatesStreamPieceByPiece) {
  // Every seventh piece holds the variable, so about 4300 replacements sit among non-ASCII and
  // surrogate-pair text.
  std::u16string big;
  for (int i = 0; i < 30000; ++i) big += i % 7 == 0 ? u"编{n}" : u"ab\U0001F600";
  // The range -3..2 with width 3 gives negative padded values, and the separator is itself a
  // surrogate pair.
  FormFields r = Joined(Digits(big, u"{n}", u"-3", u"2"), u"\U0001F600");
  r = Padded(r, 3);
  ExpectAllFormsMatchReference(r);

  std::u16string whole;
  (void)StreamForm(r, [&](std::u16string_view chunk) {
    // A UTF-16 chunk holds at most 64 KiB, that is 32768 code units.
    EXPECT_LE(chunk.size() * 2, 64u * 1024);
    // A chunk ending in a high surrogate would split a pair across two sink calls.
    EXPECT_FALSE(chunk.back() >= 0xD800 && chunk.back() <= 0xDBFF) << "a pair split between chunks";
    whole += chunk;
    return true;
  });
  int chunks = 0;
  (void)StreamFormUtf8(r, [&](std::string_view chunk) {
    EXPECT_LE(chunk.size(), 256u * 1024);
    // Each UTF-8 chunk must decode on its own, so no multi-byte sequence is split between chunks.
    EXPECT_TRUE(Utf16FromUtf8(chunk).has_value()) << "chunk " << chunks << " does not end at a character";
    ++chunks;
    return true;
  });
  // More than three chunks shows the large result really was split.
  EXPECT_GT(chunks, 3);

  int calls = 0;
  (void)StreamFormUtf8(r, [&](std::string_view) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

// The command line hands its template over as UTF-8 bytes, read in place.
TEST(FormTest, Utf8TemplateGivesTheSameBatch) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "行{n}\r\n";
  // The UTF-16 template is left empty; the template comes from templateUtf8 instead.
  FormFields r = Digits(u"", u"{n}", u"98", u"102");
  r.templateUtf8 = bytes;
  ExpectAllFormsMatchReference(r);
  // A short UTF-8 template with a custom separator checks the exact text, not only agreement with
  // the reference.
  FormFields small = Joined(Digits(u"", u"{n}", u"9", u"11"), u";");
  small.templateUtf8 = "<{n}>";
  ExpectAllFormsGive(small, u"<9>;<10>;<11>");
}

// The variable is replaced left to right without overlaps, and a value is
// never searched again: a one-value list stands for the value.
TEST(ReplaceAllTest, ReplacesWithoutRescanningInsertedText) {
  // Cases: a value containing the variable, as in {n}{n}, is not searched again, so it doubles to
  // four; an empty variable changes nothing; an empty value removes the matches.
  const struct {
    const char16_t* text;
    const char16_t* name;
    const char16_t* value;
    const char16_t* result;
  } cases[] = {
      {u"aaa", u"aa", u"X", u"Xa"},   {u"{n}{n}", u"{n}", u"{n}{n}", u"{n}{n}{n}{n}"},
      {u"abc", u"", u"X", u"abc"},    {u"abc", u"d", u"X", u"abc"},
      {u"aXa", u"a", u"", u"X"},      {u"Aa", u"a", u"1", u"A1"},
      {u"aaab", u"aab", u"X", u"aX"}, {u"aaaaa", u"aa", u"XYZ", u"XYZXYZa"},
  };
  for (const auto& c : cases) {
    // A one-value list, so every match is replaced by the same text.
    ValueList value;
    value.Add(c.value);
    Request r;
    r.templateText = c.text;
    r.variables.push_back(Variable::List(c.name, std::move(value)));
    std::u16string out;
    // The request is streamed directly, without a form, and its result is expected false even
    // though the sink takes everything.
    EXPECT_FALSE(StreamUtf16(r, [&](std::u16string_view chunk) {
      out += chunk;
      return true;
    }));
    EXPECT_EQ(out, c.result) << Narrow(c.text);
  }
}

}  // namespace
}  // namespace plenwick
