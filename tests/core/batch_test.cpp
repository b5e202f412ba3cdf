/*
 * Checks the batch generator. A GenerationRequest gives a template, a variable, start and end
 * bounds and a value kind. Each item is the template with every match of the variable replaced by
 * one value, stepping from start to end in either direction. The helpers build requests by copying
 * a request and changing one part at a time. ExpectAllFormsGive requires the in-memory result, the
 * UTF-16 and UTF-8 streams and both precomputed lengths to agree. The remaining tests compare
 * stepped values with testing::ReferenceBatch and probe the 32-bit limits, the order of refusals,
 * huge counts, early stops and ReplaceAll itself.
 */
#include "batch.h"

#include <gtest/gtest.h>

#include <string>

#include "reference_batch.h"
#include "utf.h"

namespace plenwick {
namespace {

// Failures show UTF-8, which gtest prints readably, rather than UTF-16 units.
std::string Narrow(std::u16string_view text) { return Utf8FromUtf16(text); }

// The other fields keep their defaults, which the expected results show join items with CR LF and
// leave padding off.
GenerationRequest Digits(std::u16string tmpl, std::u16string var, std::u16string start, std::u16string end) {
  GenerationRequest r;
  r.templateText = std::move(tmpl);
  r.variable = std::move(var);
  r.startText = std::move(start);
  r.endText = std::move(end);
  r.kind = ValueKind::Digits;
  return r;
}

// Built on Digits with {c} as both template and variable, so each item is just the letter code.
GenerationRequest Letters(std::u16string start, std::u16string end, LetterCase letter_case = LetterCase::Capitals) {
  GenerationRequest r = Digits(u"{c}", u"{c}", std::move(start), std::move(end));
  r.kind = ValueKind::Letters;
  r.letterCase = letter_case;
  return r;
}

// Sets the width both as a number and as its text. As the cases below show, width 60 yields 50
// units and a negative width pads nothing.
GenerationRequest Padded(GenerationRequest r, int32_t width) {
  r.padEnabled = true;
  r.digitWidth = width;
  r.widthText = TextFromValue(width, ValueKind::Digits);
  return r;
}

GenerationRequest Joined(GenerationRequest r, std::u16string separator) {
  r.separatorKind = SeparatorKind::Custom;
  r.separator = std::move(separator);
  return r;
}

// Every way of producing the result must agree: in memory, both streams, and
// the length computed in advance.
void ExpectAllFormsGive(const GenerationRequest& r, const std::u16string& expected) {
  // GenerateBatch builds the whole text. ResultLength must give its size in UTF-16 units, and
  // ResultLengthUtf8 must give the byte count of the UTF-8 stream.
  const GenerationOutcome outcome = GenerateBatch(r);
  ASSERT_TRUE(outcome.done()) << Narrow(outcome.message);
  EXPECT_EQ(Narrow(outcome.result), Narrow(expected));
  EXPECT_EQ(ResultLength(r), expected.size());

  std::u16string streamed;
  // Sinks return true to ask for more chunks; a false return stops the stream, as
  // StreamStopsWhenTheSinkSaysSo checks.
  EXPECT_TRUE(StreamBatch(r, [&](std::u16string_view chunk) {
                streamed += chunk;
                return true;
              }).done());
  EXPECT_EQ(Narrow(streamed), Narrow(expected));

  std::string streamed8;
  EXPECT_TRUE(StreamBatchUtf8(r, [&](std::string_view chunk) {
                streamed8 += chunk;
                return true;
              }).done());
  EXPECT_EQ(streamed8, Narrow(expected));
  EXPECT_EQ(ResultLengthUtf8(r), streamed8.size());
}

struct BatchCase {
  const char* name;
  GenerationRequest request;
  std::u16string expected;
};

TEST(BatchTest, ProducesTheDocumentedResults) {
  // Built before the array; the template's own CR LF makes each item's lines look just like the
  // separator between items.
  GenerationRequest multi_line = Digits(u"line {n}\r\nsecond {n}", u"{n}", u"1", u"2");
  // In "aaa" with variable "aa", the first match is replaced and the scan resumes after it, giving
  // "1a". Width 60 on 7 gives 49 zeros and then 7, 50 units in all. "007".."009" is read as 7..9.
  // Lower-case letter bounds still come out in capitals unless Small is chosen.
  const BatchCase cases[] = {
      {"numbers up", Digits(u"No.{n}", u"{n}", u"1", u"3"), u"No.1\r\nNo.2\r\nNo.3"},
      {"numbers down", Digits(u"No.{n}", u"{n}", u"3", u"1"), u"No.3\r\nNo.2\r\nNo.1"},
      {"one item, no separator", Digits(u"No.{n}", u"{n}", u"5", u"5"), u"No.5"},
      {"padding to 2", Padded(Digits(u"{n}", u"{n}", u"8", u"11"), 2), u"08\r\n09\r\n10\r\n11"},
      {"padding to 0", Padded(Digits(u"{n}", u"{n}", u"8", u"11"), 0), u"8\r\n9\r\n10\r\n11"},
      {"padding to 1 never shortens", Padded(Digits(u"{n}", u"{n}", u"8", u"11"), 1), u"8\r\n9\r\n10\r\n11"},
      {"padding above 50 stops at 50", Padded(Digits(u"{n}", u"{n}", u"7", u"7"), 60),
       std::u16string(49, u'0') + u"7"},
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
         GenerationRequest r = Digits(u"{n}", u"{n}", u"1", u"2");
         // Without SeparatorKind::Custom the typed text is ignored and the items stay joined by CR
         // LF.
         r.separator = std::u16string(1, u';');  // typed, but the line-break radio is chosen
         return r;
       }(),
       u"1\r\n2"},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAllFormsGive(c.request, c.expected);
  }
}

// The counter steps values in place; compare with formatting from scratch
// across every boundary where the text changes length or sign.
TEST(BatchTest, SteppedValuesMatchValuesFormattedFromScratch) {
  // Each range runs in both letter cases with the template "<{v}|{v}>", so every value is written
  // twice per item. The result must equal testing::ReferenceBatch, which formats each value on its
  // own.
  const struct {
    const char16_t* start;
    const char16_t* end;
    ValueKind kind;
    int width;  // -1: no padding
  } ranges[] = {
      {u"1", u"1200", ValueKind::Digits, -1},     {u"1200", u"1", ValueKind::Digits, -1},
      {u"-120", u"120", ValueKind::Digits, -1},   {u"120", u"-120", ValueKind::Digits, -1},
      {u"-15", u"15", ValueKind::Digits, 4},      {u"995", u"1005", ValueKind::Digits, 3},
      {u"99999", u"100001", ValueKind::Digits, 8}, {u"100001", u"99999", ValueKind::Digits, 50},
      {u"A", u"ABC", ValueKind::Letters, -1},     {u"ABC", u"A", ValueKind::Letters, -1},
      {u"ZZY", u"AAAB", ValueKind::Letters, -1},  {u"AAAB", u"ZZY", ValueKind::Letters, -1},
      // long enough for blocks of 100 and 1000 values and of 676 letter codes
      {u"7", u"23456", ValueKind::Digits, -1},    {u"23456", u"7", ValueKind::Digits, -1},
      {u"0", u"2500", ValueKind::Digits, 3},      {u"2500", u"0", ValueKind::Digits, 2},
      {u"-1500", u"1500", ValueKind::Digits, -1}, {u"C", u"BAAC", ValueKind::Letters, -1},
      {u"BAAC", u"C", ValueKind::Letters, -1},
  };
  for (const auto& range : ranges) {
    for (LetterCase letter_case : {LetterCase::Capitals, LetterCase::Small}) {
      GenerationRequest r = Digits(u"<{v}|{v}>", u"{v}", range.start, range.end);
      r.kind = range.kind;
      r.letterCase = letter_case;
      if (range.width >= 0) r = Padded(r, range.width);
      SCOPED_TRACE(Narrow(r.startText) + ".." + Narrow(r.endText));
      ExpectAllFormsGive(r, testing::ReferenceBatch(r));
    }
  }
}

// Runs reach 2147483647 and -2147483648, the 32-bit limits, and stop there. Leading zeros do not
// push "002147483647" out of range. FXSHRXX is refused below, so FXSHRXW is the largest letter
// code exercised.
TEST(BatchTest, RunsEndAtTheEdgesOfTheValueRange) {
  ExpectAllFormsGive(Digits(u"{n}", u"{n}", u"2147483645", u"2147483647"),
                     u"2147483645\r\n2147483646\r\n2147483647");
  ExpectAllFormsGive(Digits(u"{n}", u"{n}", u"-2147483646", u"-2147483648"),
                     u"-2147483646\r\n-2147483647\r\n-2147483648");
  ExpectAllFormsGive(Digits(u"{n}", u"{n}", u"002147483647", u"2147483646"), u"2147483647\r\n2147483646");
  ExpectAllFormsGive(Letters(u"FXSHRXU", u"FXSHRXW"), u"FXSHRXU\r\nFXSHRXV\r\nFXSHRXW");
}

// Each case fills one more field, so the first empty field decides the refusal: template, then
// start, then end. Padding with no width text is refused without a message.
TEST(BatchTest, RefusalsComeInOrder) {
  const struct {
    const char* name;
    GenerationRequest request;
    GenerationOutcome::Status status;
    std::u16string message;
  } cases[] = {
      {"empty template", Digits(u"", u"", u"", u""), GenerationOutcome::Status::RefusedWithMessage, u"没有数据源。"},
      {"empty start", Digits(u"x", u"", u"", u""), GenerationOutcome::Status::RefusedWithMessage, u"请输入初始值。"},
      {"empty end", Digits(u"x", u"", u"1", u""), GenerationOutcome::Status::RefusedWithMessage, u"请输入终值。"},
      {"padding with empty width",
       [] {
         GenerationRequest r = Digits(u"x", u"", u"1", u"2");
         // Digits leaves widthText empty, so padding is enabled with no width to use.
         r.padEnabled = true;
         return r;
       }(),
       GenerationOutcome::Status::RefusedSilently, u""},
      {"letter start out of range", Letters(u"FXSHRXX", u"A"), GenerationOutcome::Status::RefusedWithMessage,
       u"初值超出范围。"},
      {"letter end out of range", Letters(u"A", u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
       GenerationOutcome::Status::RefusedWithMessage, u"终值超出范围。"},
      {"letter start not a code", Letters(u"A1", u"B"), GenerationOutcome::Status::RefusedWithMessage,
       u"初值超出范围。"},
      // Clamping would silently turn 3000000000..3000000005 into one item.
      {"number start beyond 32 bits", Digits(u"x", u"", u"3000000000", u"3000000005"),
       GenerationOutcome::Status::RefusedWithMessage, u"初值超出范围。"},
      {"number end beyond 32 bits", Digits(u"x", u"", u"1", u"99999999999"),
       GenerationOutcome::Status::RefusedWithMessage, u"终值超出范围。"},
      {"negative end beyond 32 bits", Digits(u"x", u"", u"1", u"-2147483649"),
       GenerationOutcome::Status::RefusedWithMessage, u"终值超出范围。"},
  };
  // Every path must refuse alike: no result, the same status from CheckRequest, a length of 0, and
  // a stream whose sink is never called.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GenerationOutcome outcome = GenerateBatch(c.request);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(Narrow(outcome.message), Narrow(c.message));
    EXPECT_TRUE(outcome.result.empty());
    EXPECT_EQ(CheckRequest(c.request).status, c.status);
    EXPECT_EQ(ResultLength(c.request), 0u);
    bool called = false;
    EXPECT_EQ(StreamBatch(c.request,
                          [&](std::u16string_view) {
                            called = true;
                            return false;
                          })
                  .status,
              c.status);
    EXPECT_FALSE(called);
  }
}

// Width 5 would pad digits, but the letter codes A and B come out bare.
TEST(BatchTest, PaddingIsIgnoredForLetters) {
  GenerationRequest r = Padded(Letters(u"A", u"B"), 5);
  ExpectAllFormsGive(r, u"A\r\nB");
}

TEST(BatchTest, LengthOfHugeRangesIsKnownWithoutBuilding) {
  GenerationRequest r = Digits(u"No.{n}", u"{n}", u"1", u"2147483647");
  EXPECT_EQ(ItemCount(r), 2147483647u);
  // 3 fixed units and 2 separator units per item, less the missing last separator,
  // plus the digits: 9*1 + 90*2 + ... + 900000000*9 + 1147483648*10.
  const uint64_t digits = 9ull * 1 + 90ull * 2 + 900ull * 3 + 9000ull * 4 + 90000ull * 5 + 900000ull * 6 +
                          9000000ull * 7 + 90000000ull * 8 + 900000000ull * 9 + 1147483648ull * 10;
  // Summing digit counts decade by decade gives 31101143602 units, which is checked without
  // building the result.
  EXPECT_EQ(ResultLength(r), 2147483647ull * 5 - 2 + digits);

  GenerationRequest full = Digits(u"{n}", u"{n}", u"-2147483648", u"2147483647");
  // The full 32-bit range holds 4294967296 items, one more than a 32-bit unsigned value can hold,
  // so the count needs a wider type.
  EXPECT_EQ(ItemCount(full), 4294967296u);
}

// Two billion items would take many gigabytes. The sink ends the run after its third chunk, each
// chunk is at most 64 KiB, and a run stopped this way still counts as done.
TEST(BatchTest, StreamStopsWhenTheSinkSaysSo) {
  const GenerationRequest r = Digits(u"No.{n}", u"{n}", u"1", u"2000000000");
  int chunks = 0;
  const GenerationOutcome outcome = StreamBatchUtf8(r, [&](std::string_view chunk) {
    EXPECT_LE(chunk.size(), 64u * 1024);
    return ++chunks < 3;
  });
  EXPECT_TRUE(outcome.done());
  EXPECT_EQ(chunks, 3);
}

// Matches are found left to right and the inserted value is never searched again: "{n}{n}"
// replaced by itself gives four copies and a count of 2. An empty name replaces nothing, an empty
// value deletes each match, and matching is case-sensitive.
TEST(ReplaceAllTest, ReplacesWithoutRescanningInsertedText) {
  const struct {
    const char16_t* text;
    const char16_t* name;
    const char16_t* value;
    const char16_t* result;
    size_t count;
  } cases[] = {
      {u"aaa", u"aa", u"X", u"Xa", 1},
      {u"{n}{n}", u"{n}", u"{n}{n}", u"{n}{n}{n}{n}", 2},
      {u"abc", u"", u"X", u"abc", 0},
      {u"abc", u"d", u"X", u"abc", 0},
      {u"aXa", u"a", u"", u"X", 2},
      {u"Aa", u"a", u"1", u"A1", 1},
  };
  for (const auto& c : cases) {
    std::u16string text = c.text;
    EXPECT_EQ(ReplaceAll(text, c.name, c.value), c.count);
    EXPECT_EQ(text, c.result);
  }
}

}  // namespace
}  // namespace plenwick
