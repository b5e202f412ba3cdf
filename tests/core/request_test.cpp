// The request: ranges in every kind of step, combinations, lists, counts and
// refusals, and the fast paths, against the engine's reference.
#include "core/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/batch_compare.h"
#include "tests/support/reference_generate.h"

namespace plenwick {
namespace {

// 2147483648 alone is not an int32_t literal, so kMin is built as -2147483647 - 1.
constexpr int32_t kMin = -2147483647 - 1;
constexpr int32_t kMax = 2147483647;

using testing::SameBytes;
using testing::StreamedBatch;

// Builds a Request; the separator goes between consecutive items, and a product is the default
// combination.
Request Make(std::u16string tmpl, std::vector<Variable> variables, std::u16string separator = u" ",
             Combination combination = Combination::Product) {
  Request r;
  r.templateText = std::move(tmpl);
  r.variables = std::move(variables);
  r.separator = std::move(separator);
  r.combination = combination;
  return r;
}

ValueList List(std::initializer_list<std::u16string_view> values) {
  ValueList list;
  for (const auto value : values) list.Add(value);
  return list;
}

// Both helpers name their variable {n}, so the templates below use that slot; width 0 means no
// padding.
Variable N(int32_t first, int32_t last, uint32_t step = 1, int32_t width = 0) {
  return Variable::Numbers(u"{n}", first, last, step, width);
}
Variable L(int32_t first, int32_t last, uint32_t step = 1, LetterCase c = LetterCase::Capitals) {
  return Variable::Letters(u"{n}", first, last, step, c);
}

struct Case {
  const char* name;
  Request request;
  std::string expected;
};

// Values of one variable: steps, signs, padding, lengths and the ends of the range.
TEST(RequestTest, RangesGiveTheDocumentedValues) {
  // The last bound is included only when a step lands on it: 1..9 by 3 gives 1 4 7 because 10
  // passes 9. Steps are unsigned and run toward the last bound in either direction. A step of
  // 4294967295 goes from kMin straight to kMax. Downward from kMax, 4294967294 reaches 2147483647
  // - 4294967294 = -2147483647, one short of kMin. Padding counts digits after the minus sign, and
  // a width below the length never cuts.
  const Case cases[] = {
      {"step lands on the end", Make(u"{n}", {N(1, 10, 3)}), "1 4 7 10"},
      {"step stops short of the end", Make(u"{n}", {N(1, 9, 3)}), "1 4 7"},
      {"step down", Make(u"{n}", {N(9, 1, 3)}), "9 6 3"},
      {"step wider than the range", Make(u"{n}", {N(5, 7, 10)}), "5"},
      {"carry across lengths", Make(u"{n}", {N(95, 130, 7)}), "95 102 109 116 123 130"},
      {"borrow across lengths", Make(u"{n}", {N(1003, 980, 8)}), "1003 995 987"},
      {"negative up through zero", Make(u"{n}", {N(-7, 7, 5)}), "-7 -2 3"},
      {"negative down", Make(u"{n}", {N(-9, -12)}), "-9 -10 -11 -12"},
      {"negative up, losing a digit", Make(u"{n}", {N(-11, -8)}), "-11 -10 -9 -8"},
      {"padding after the sign", Make(u"{n}", {N(-3, 2, 1, 3)}), "-03 -02 -01 000 001 002"},
      {"padded negative growing", Make(u"{n}", {N(-98, -101, 1, 4)}), "-098 -099 -100 -101"},
      {"width below the length", Make(u"{n}", {N(99, 101, 1, 2)}), "99 100 101"},
      {"top of the range, landing", Make(u"{n}", {N(kMax - 6, kMax, 3)}), "2147483641 2147483644 2147483647"},
      {"top of the range, short", Make(u"{n}", {N(kMax - 5, kMax, 3)}), "2147483642 2147483645"},
      {"bottom of the range", Make(u"{n}", {N(kMin + 6, kMin, 3)}), "-2147483642 -2147483645 -2147483648"},
      {"bottom, short", Make(u"{n}", {N(kMin + 5, kMin, 3)}), "-2147483643 -2147483646"},
      {"whole range in one step", Make(u"{n}", {N(kMin, kMax, 4294967295u)}), "-2147483648 2147483647"},
      {"whole range, step just short", Make(u"{n}", {N(kMax, kMin, 4294967294u)}), "2147483647 -2147483647"},
      {"letters with a step", Make(u"{n}", {L(1, 26, 5)}), "A F K P U Z"},
      {"letters gaining a letter", Make(u"{n}", {L(25, 30, 2)}), "Y AA AC"},
      {"letters losing a letter", Make(u"{n}", {L(28, 25)}), "AB AA Z Y"},
      {"small letters", Make(u"{n}", {L(701, 704, 1, LetterCase::Small)}), "zy zz aaa aab"},
      {"letters, big step", Make(u"{n}", {L(1, 1401, 700)}), "A ZY BAW"},
      {"last letter code", Make(u"{n}", {L(kMax - 1, kMax)}), "FXSHRXV FXSHRXW"},
  };
  // Each case is checked both through StreamedBatch and through the separate ReferenceGenerate.
  for (const Case& c : cases) {
    EXPECT_EQ(StreamedBatch(c.request), c.expected) << c.name;
    EXPECT_EQ(testing::ReferenceGenerate(c.request), c.expected) << c.name;
  }
}

TEST(RequestTest, CombinesAndReplacesAsDocumented) {
  // In a product the first variable changes slowest, and a zip ends with its shortest variable.
  // Names match longest first and without overlap: in xyx, xy takes the first two units (7), then
  // x (1), giving 71. Inserted values are not searched again. In the last case the lone surrogates
  // U+DE00 (a name) and U+D800 (end of the template) both read as U+FFFD and match each other. The
  // DE00 inside the pair does not, so the output is the pair's four UTF-8 bytes, then 3, then 1.
  const Case cases[] = {
      {"product, first slowest", Make(u"{r}{c}", {Variable::Letters(u"{r}", 1, 2), Variable::Numbers(u"{c}", 1, 2)}),
       "A1 A2 B1 B2"},
      {"product of three, inner ones restart",
       Make(u"{a}{b}{c}",
            {Variable::Numbers(u"{a}", 1, 2), Variable::Numbers(u"{b}", 9, 10), Variable::Letters(u"{c}", 26, 27)}),
       "19Z 19AA 110Z 110AA 29Z 29AA 210Z 210AA"},
      {"zip stops with the shortest",
       Make(u"{a}-{b}", {Variable::Numbers(u"{a}", 1, 5), Variable::Letters(u"{b}", 1, 3)}, u",", Combination::Zip),
       "1-A,2-B,3-C"},
      {"list zipped with a range",
       Make(u"{n}: {x}", {Variable::List(u"{x}", List({u"apple", u"", u"fig"})), Variable::Numbers(u"{n}", 1, 9)},
            u"\n", Combination::Zip),
       "1: apple\n2: \n3: fig"},
      {"list in a product", Make(u"{x}{n}", {Variable::List(u"{x}", List({u"ab", u"c"})), N(1, 2)}), "ab1 ab2 c1 c2"},
      {"an empty list gives nothing", Make(u"{x}{n}", {Variable::List(u"{x}", {}), N(1, 2)}), ""},
      {"longest name wins", Make(u"xyx", {Variable::Numbers(u"x", 1, 1), Variable::Numbers(u"xy", 7, 7)}), "71"},
      {"no overlaps", Make(u"aaa", {Variable::Numbers(u"aa", 5, 6)}), "5a 6a"},
      {"values are not searched",
       Make(u"{a}{b}", {Variable::List(u"{a}", List({u"{b}"})), Variable::Numbers(u"{b}", 1, 1)}), "{b}1"},
      {"every occurrence", Make(u"{n}.{n}/{n}", {N(8, 11)}), "8.8/8 9.9/9 10.10/10 11.11/11"},
      {"absent name leaves the template", Make(u"plain", {N(1, 3)}), "plain plain plain"},
      {"an empty name occurs nowhere", Make(u"a{n}", {Variable::Numbers(u"", 1, 2), N(3, 4)}), "a3 a4 a3 a4"},
      {"empty separator", Make(u"{n}", {N(1, 3)}, u""), "123"},
      {"unicode around the slots", Make(u"第{n}号", {N(1, 2)}, u"、"), "第1号、第2号"},
      {"lone surrogates read as U+FFFD, never as half of a pair",
       Make(u"\xD83D\xDE00{n}\xD800", {Variable::Numbers(u"\xDE00", 1, 1), N(3, 3)}),
       "\xF0\x9F\x98\x80"
       "31"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamedBatch(c.request), c.expected) << c.name;
    EXPECT_EQ(testing::ReferenceGenerate(c.request), c.expected) << c.name;
  }
}

// badLine is 0 when every line decodes; otherwise it names the first bad line, counting from 1,
// and the list is not checked. A final line break adds no empty value, so "\n" is one empty value
// and "" is none.
TEST(RequestTest, ListsFromLines) {
  const struct {
    std::string text;
    std::vector<std::string> values;
    size_t bad_line;
  } cases[] = {
      {"a\r\n\nb\n", {"a", "", "b"}, 0},
      {"", {}, 0},
      {"\n", {""}, 0},
      {"no final break", {"no final break"}, 0},
      {"a\rb\r\n\r", {"a\rb", "\r"}, 0},  // only a CR before LF ends a line
      {"\xE7\xBC\x96\n\xF0\x9F\x98\x80", {"\xE7\xBC\x96", "\xF0\x9F\x98\x80"}, 0},
      {"ok\n\xC3\x28\nok", {}, 2},
      {"ok\n\xE7\xBC\nok", {}, 2},  // a character cut by the line break
  };
  for (const auto& c : cases) {
    const ValueList::FromLinesOutcome lines = ValueList::FromLines(c.text);
    EXPECT_EQ(lines.badLine, c.bad_line) << c.text;
    if (c.bad_line != 0) continue;
    std::vector<std::string> values;
    // Reads the values back in order with one Reader over the list.
    ValueList::Reader reader(lines.list);
    for (size_t i = 0; i < lines.list.size(); ++i) values.emplace_back(reader.Next());
    EXPECT_EQ(values, c.values) << c.text;
  }
}

TEST(RequestTest, CountsItemsAndOccurrences) {
  // Letters 1..26 by 5 give 1, 6, 11, 16, 21, 26, six values, so the product is 10·6·3 = 180 and
  // the zip stops at the shortest, 3. {a} occurs twice; it cannot match inside {ab} because its
  // closing brace would have to follow the a. {z} occurs nowhere.
  const Request product = Make(u"{a}{ab}{a}", {Variable::Numbers(u"{a}", 1, 10), Variable::Letters(u"{ab}", 1, 26, 5),
                                               Variable::Numbers(u"{z}", 1, 3)});
  EXPECT_EQ(ItemCount(product), 10u * 6u * 3u);
  EXPECT_EQ(OccurrenceCounts(product), (std::vector<size_t>{2, 1, 0}));
  Request zip = product;
  zip.combination = Combination::Zip;
  EXPECT_EQ(ItemCount(zip), 3u);
  // Four whole 32-bit ranges: more items than 64 bits count.
  const Variable whole = Variable::Numbers(u"a", kMin, kMax);
  // Four ranges of 2^32 values each give 2^128 items; the count saturates at UINT64_MAX.
  Request huge = Make(u"abcd", {whole, whole, whole, whole});
  // Renames the copies to a, b, c and d, one unit each of the template, so the names differ;
  // repeated names would be refused and counted as 0.
  for (size_t i = 0; i < huge.variables.size(); ++i) huge.variables[i].name = std::u16string(1, u"abcd"[i]);
  EXPECT_EQ(ItemCount(huge), UINT64_MAX);
}

// Each refused request must also stream nothing and count 0. The variable is the index at fault, 1
// for the second of two {n}.
TEST(RequestTest, RefusesWithTheReasonAndTheVariable) {
  using R = Refusal::Reason;
  struct RefusalCase {
    const char* name;
    Request request;
    R reason;
    size_t variable;
  };
  Variable zero_step = N(1, 2);
  zero_step.step = 0;
  const RefusalCase cases[] = {
      {"empty template", Make(u"", {N(1, 2)}), R::NoTemplate, 0},
      {"no variables", Make(u"x", {}), R::NoVariables, 0},
      {"repeated name", Make(u"x", {Variable::List(u"{n}", {}), N(1, 2)}), R::RepeatedName, 1},
      {"step 0", Make(u"x", {zero_step}), R::ZeroStep, 0},
      {"width 51", Make(u"x", {N(1, 2, 1, 51)}), R::WidthOutOfRange, 0},
      {"negative width", Make(u"x", {N(1, 2, 1, -1)}), R::WidthOutOfRange, 0},
      {"letter code 0", Make(u"x", {L(0, 3)}), R::BoundOutOfRange, 0},
  };
  for (const RefusalCase& c : cases) {
    const std::optional<Refusal> refusal = Check(c.request);
    ASSERT_TRUE(refusal) << c.name;
    EXPECT_EQ(refusal->reason, c.reason) << c.name;
    EXPECT_EQ(refusal->variable, c.variable) << c.name;
    bool called = false;
    // The sink sets called and returns true. StreamUtf8 returns the refusal, and called stays
    // false because no chunk reaches the sink.
    EXPECT_TRUE(StreamUtf8(c.request, [&](std::string_view) { return called = true; })) << c.name;
    EXPECT_FALSE(called) << c.name;
    EXPECT_EQ(ItemCount(c.request), 0u) << c.name;
  }
}

// Every step from 1 to 40 across the places where digits carry, borrow and
// change length, both directions, signs and paddings: against the reference.
TEST(RequestTest, StepsAgreeWithTheReferenceAcrossCarries) {
  // Each pair runs, in one direction or the other, across a change of digit count (999 to 1000,
  // 9999 to 10000) or touches an end of int32_t.
  const int32_t bounds[][2] = {{-1005, 1005},      {1005, -1005},      {9990, 10020},     {kMax - 200, kMax},
                               {kMin, kMin + 200}, {kMax, kMax - 200}, {kMin + 200, kMin}};
  for (const auto& b : bounds) {
    for (uint32_t step = 1; step <= 40; ++step) {
      for (const int32_t width : {0, 4, 12}) {
        const Request r = Make(u"<{n}>", {N(b[0], b[1], step, width)});
        ASSERT_TRUE(SameBytes(StreamedBatch(r), testing::ReferenceGenerate(r)))
            << b[0] << ".." << b[1] << " step " << step << " width " << width;
      }
    }
  }
  // Each first value sits just below the last code of a length: Z is 26, ZZ 702, ZZZ 18278 and
  // ZZZZ 475254. Upward steps therefore carry into a new letter, and a span of -800 runs back
  // across the same boundaries.
  for (const int32_t first : {1, 20, 670, 18270, 475250}) {
    for (uint32_t step = 1; step <= 60; step += 3) {
      for (const int32_t span : {800, -800}) {
        // Skips downward runs that would reach code 0 or below, which Check refuses as
        // BoundOutOfRange.
        if (first + span < 1) continue;
        const Request r = Make(u"{n}", {L(first, first + span, step, LetterCase::Small)});
        ASSERT_TRUE(SameBytes(StreamedBatch(r), testing::ReferenceGenerate(r))) << first << " step " << step;
      }
    }
  }
}

// Long runs, where blocks of items are rendered once and reused with the
// shared digits patched: carries through several of those digits, a change
// of length, padding, both directions, two slots, and an outer variable.
TEST(RequestTest, LongRunsAgreeWithTheReference) {
  // The runs include one falling from seven digits to six, two slots with a comma separator, one
  // padded to width 9 with no separator, two ending at kMax, and one under an outer variable.
  const Request cases[] = {
      Make(u"{n}", {N(1, 400000, 7)}, u"\n"),
      Make(u"{n}", {N(1009999, 900000, 13)}, u"\n"),
      Make(u"<{n}|{n}>", {N(95001, 205000, 1)}, u","),
      Make(u"{n}", {N(99990, 130000, 3, 9)}, u""),
      Make(u"{n}", {N(kMax - 600000, kMax, 997)}, u"\n"),
      Make(u"{n}", {N(kMax, kMax - 300000, 1)}, u"\n"),
      Make(u"{a}:{n}", {Variable::Numbers(u"{a}", 1, 3), N(998000, 1003000, 2, 8)}, u"\n"),
  };
  for (const Request& r : cases) {
    // The message names the first bound of the last variable.
    ASSERT_TRUE(SameBytes(StreamedBatch(r), testing::ReferenceGenerate(r))) << r.variables.back().first;
  }
}

// Products whose inner ranges are short, written a whole cycle at a time:
// outer texts that carry through several units, change length, occur twice;
// inner values that change length within the cycle.
TEST(RequestTest, CyclesAgreeWithTheReference) {
  // The first case has 120·8·12 = 11520 items, with its columns padded to two digits.
  const Request cases[] = {
      Make(u"Plate {p} well {r}{c}", {Variable::Numbers(u"{p}", 1, 120), Variable::Letters(u"{r}", 1, 8),
                                      Variable::Numbers(u"{c}", 1, 12, 1, 2)}),
      Make(u"{a}.{b}.{a}", {Variable::Numbers(u"{a}", 95, 1005, 1), Variable::Numbers(u"{b}", 8, 11)}, u"\n"),
      Make(u"<{a}|{b}>", {Variable::Letters(u"{a}", 20, 750, 3, LetterCase::Small), Variable::Letters(u"{b}", 25, 28)},
           u""),
      Make(u"{a}{b}{c}", {Variable::Numbers(u"{a}", -12, 12, 5), Variable::Numbers(u"{b}", 9999, 10001),
                          Variable::Numbers(u"{c}", 30, -30, 7, 3)}),
      Make(u"{x}:{n}", {Variable::List(u"{x}", List({u"a", u"bb", u"", u"ccc"})), N(1, 40, 13)}),
      // Cycles over several inner ranges: lengths change inside the cycle and
      // in the outer text; the cycle meets the ends of the 32-bit range.
      Make(u"{p}-{r}{c}{d}", {Variable::Numbers(u"{p}", 998, 1003), Variable::Letters(u"{r}", 25, 28),
                              Variable::Numbers(u"{c}", 8, 11), Variable::Numbers(u"{d}", -1, 1)}),
      Make(u"{x}/{a}{b}", {Variable::List(u"{x}", List({u"a", u"bb", u""})), Variable::Numbers(u"{a}", kMax - 2, kMax),
                           Variable::Numbers(u"{b}", kMin, kMin + 2, 1, 12)}),
      // Two outer variables around a cycle of two ranges; the second outer one
      // is too long to join the cycle.
      Make(u"{a}{b}.{c}{d}",
           {Variable::Numbers(u"{a}", 1, 3), Variable::Numbers(u"{b}", 95, 305, 2), Variable::Numbers(u"{c}", 1, 4),
            Variable::Letters(u"{d}", 1, 3)},
           u"\n"),
  };
  for (const Request& r : cases) {
    ASSERT_TRUE(SameBytes(StreamedBatch(r), testing::ReferenceGenerate(r))) << Utf8FromUtf16(r.templateText);
  }
}

TEST(RequestTest, LongItemsAndAnEarlyStop) {
  const std::u16string big(100000, u'x');
  const Request r = Make(big + u"{n}", {N(1, 3)}, u"\n");
  EXPECT_TRUE(SameBytes(StreamedBatch(r, big.size() + 2), testing::ReferenceGenerate(r)));

  const Request many = Make(u"{n}", {N(1, 1000000)});
  size_t chunks = 0;
  // The sink returns ++chunks < 2, which is true for the first chunk and false for the second, so
  // streaming stops after two chunks. A stop asked for by the sink is no refusal, so StreamUtf8
  // returns none.
  EXPECT_FALSE(StreamUtf8(many, [&](std::string_view) { return ++chunks < 2; }));
  EXPECT_EQ(chunks, 2u);
}

}  // namespace
}  // namespace plenwick
