// The generator's numerals, repeats, streamed lists, UTF-16 stream and
// lengths, against the reference (tests/support) that shares nothing with it.
#include "core/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/utf.h"
#include "tests/support/batch_compare.h"
#include "tests/support/reference_generate.h"

namespace plenwick {
namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

using testing::SameBytes;
using testing::StreamedBatch;

// The stream against the reference, and the lengths computed ahead against
// what came.
::testing::AssertionResult AgreesWithReference(const Request& r) {
  const std::string streamed = StreamedBatch(r);
  ::testing::AssertionResult same = SameBytes(streamed, testing::ReferenceGenerate(r));
  if (!same) return same;
  const ResultLengths lengths = LengthsOf(r);
  if (lengths.utf8 != streamed.size() || lengths.utf16 != Utf16FromUtf8(streamed)->size()) {
    return ::testing::AssertionFailure() << "lengths " << lengths.utf8 << "/" << lengths.utf16 << " for "
                                         << streamed.size() << " bytes";
  }
  return ::testing::AssertionSuccess();
}

Request Single(std::u16string tmpl, Variable v, std::u16string separator = u" ", uint32_t repeat = 1) {
  Request r;
  r.templateText = std::move(tmpl);
  v.name = u"{n}";
  r.variables.push_back(std::move(v));
  r.separator = std::move(separator);
  r.repeat = repeat;
  return r;
}

Variable Range(int32_t first, int32_t last, Numeral numeral, uint32_t step = 1, int32_t width = 0,
               bool zeros_before_sign = false) {
  Variable v = Variable::Numbers(u"{n}", first, last, step, width, numeral);
  v.zerosBeforeSign = zeros_before_sign;
  return v;
}

TEST(GenerateTest, NumeralsInRanges) {
  const struct {
    const char* name;
    Request request;
    std::string expected;
  } cases[] = {
      {"hex across a carry", Single(u"{n}", Range(254, 257, kHex)), "fe ff 100 101"},
      {"HEX padded, negative", Single(u"{n}", Range(-2, 1, kHexCapital, 1, 3)), "-02 -01 000 001"},
      {"binary, zeros before the sign", Single(u"{n}", Range(-3, -1, kBinary, 1, 5, true)), "00-11 00-10 000-1"},
      {"octal down with a step", Single(u"{n}", Range(17, 0, kOctal, 4)), "21 15 11 5 1"},
      {"Roman up to the last", Single(u"{n}", Range(3997, 3999, kRomanCapital)), "MMMCMXCVII MMMCMXCVIII MMMCMXCIX"},
      {"roman down", Single(u"{n}", Range(10, 8, kRoman)), "x ix viii"},
      {"Chinese through ten", Single(u"第{n}章", Range(9, 12, kChinese)), "第九章 第十章 第十一章 第十二章"},
      {"Chinese through zero", Single(u"{n}", Range(-1, 1, kChinese)), "负一 零 一"},
      {"financial", Single(u"{n}", Range(99, 101, kChineseFinancial)), "玖拾玖 壹佰 壹佰零壹"},
      {"width is for positional numerals only", Single(u"{n}", Range(1, 2, kRomanCapital, 1, 5)), "I II"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StreamedBatch(c.request), c.expected) << c.name;
    EXPECT_TRUE(AgreesWithReference(c.request)) << c.name;
  }
}

// Steps 1 to 40 where digits carry, borrow and change length, both signs and
// both ways of padding, for every positional radix; long runs, where blocks
// of items are reused with their shared digits patched.
TEST(GenerateTest, PositionalNumeralsAgreeAcrossCarries) {
  const int32_t bounds[][2] = {
      {-1030, 1030}, {1030, -1030}, {kMax - 300, kMax}, {kMin, kMin + 300}, {kMin + 300, kMin}};
  for (const Numeral& n : {kHex, kHexCapital, kOctal, kBinary}) {
    for (const auto& b : bounds) {
      for (uint32_t step = 1; step <= 40; step += 3) {
        for (const int32_t width : {0, 6, 40}) {
          for (const bool before : {false, true}) {
            ASSERT_TRUE(AgreesWithReference(Single(u"<{n}>", Range(b[0], b[1], n, step, width, before))))
                << b[0] << ".." << b[1] << " radix " << n.digits->radix() << " step " << step << " width " << width;
          }
        }
      }
    }
    for (const auto& b : {std::pair{1, 300000}, std::pair{-300000, -1}, std::pair{299999, 1}, std::pair{-1, -300000}}) {
      for (const uint32_t step : {1u, 7u, 300u}) {
        ASSERT_TRUE(AgreesWithReference(Single(u"{n}|{n}", Range(b.first, b.second, n, step), u"\n")))
            << b.first << ".." << b.second << " radix " << n.digits->radix() << " step " << step;
      }
    }
  }
}

// Decimal and letter-code runs too: negatives both ways, a code gaining a letter.
TEST(GenerateTest, RunsOfDecimalsAndLetterCodesAgree) {
  const Request cases[] = {
      Single(u"{n}", Range(-400000, 400000, kDecimal), u"\n"),
      Single(u"{n}", Range(400000, -400000, kDecimal, 3, 9, true), u"\n"),
      Single(u"Cell {n}", Range(1, 500000, kLetterCodes), u"\n"),
      Single(u"Cell {n}", Range(500000, 1, kSmallLetterCodes, 5), u"\n"),
      Single(u"{n}", Range(kMax - 400000, kMax, kLetterCodes, 1), u""),
  };
  for (const Request& r : cases) ASSERT_TRUE(AgreesWithReference(r)) << r.variables[0].first;
}

// A numeral's digits are data: alphabets of any size, whose zero is no '0'
// and whose characters are in no particular order, count, pad, carry and run
// as the built-in ones do, positional and bijective alike.
constexpr Alphabet kBase36Digits("0123456789abcdefghijklmnopqrstuvwxyz");
constexpr Alphabet kTernaryDigits("xzy");
constexpr Alphabet kBijectiveTenDigits("123456789X");
constexpr Alphabet kBijectiveTwoDigits("12");
constexpr Numeral kBase36{Numeral::Notation::Positional, 36, true, false, &kBase36Digits};
constexpr Numeral kTernary{Numeral::Notation::Positional, 3, true, false, &kTernaryDigits};
constexpr Numeral kBijectiveTen{Numeral::Notation::Bijective, 10, false, false, &kBijectiveTenDigits};
constexpr Numeral kBijectiveTwo{Numeral::Notation::Bijective, 2, false, false, &kBijectiveTwoDigits};

TEST(GenerateTest, AlphabetsAreData) {
  EXPECT_EQ(StreamedBatch(Single(u"{n}", Range(35, 37, kBase36))), "z 10 11");
  EXPECT_EQ(StreamedBatch(Single(u"{n}", Range(-1, 3, kTernary, 1, 3))), "-xz xxx xxz xxy xzx");
  EXPECT_EQ(StreamedBatch(Single(u"{n}", Range(9, 12, kBijectiveTen))), "9 X 11 12");
  EXPECT_EQ(StreamedBatch(Single(u"{n}", Range(1, 7, kBijectiveTwo))), "1 2 11 12 21 22 111");
  for (const Numeral& n : {kBase36, kTernary}) {
    for (const auto& b : {std::pair{-3000, 3000}, std::pair{3000, -3000}, std::pair{kMax - 300, kMax}}) {
      for (const uint32_t step : {1u, 5u, 40u}) {
        for (const int32_t width : {0, 9}) {
          ASSERT_TRUE(AgreesWithReference(Single(u"<{n}>", Range(b.first, b.second, n, step, width))))
              << NumeralDigits(n) << " " << b.first << ".." << b.second << " step " << step << " width " << width;
        }
      }
    }
  }
  for (const Numeral& n : {kBijectiveTen, kBijectiveTwo}) {
    for (const auto& b : {std::pair{1, 3000}, std::pair{3000, 1}, std::pair{kMax - 300, kMax}}) {
      for (const uint32_t step : {1u, 5u, 40u}) {
        ASSERT_TRUE(AgreesWithReference(Single(u"<{n}>", Range(b.first, b.second, n, step))))
            << NumeralDigits(n) << " " << b.first << ".." << b.second << " step " << step;
      }
    }
  }
  // Long runs (blocks reused), a zip (items written directly) and a product.
  Request zip;
  zip.templateText = u"{a}/{b}";
  zip.variables = {Variable::Numbers(u"{a}", -200000, 200000, 3, 5, kTernary),
                   Variable::Numbers(u"{b}", 1, 300000, 7, 0, kBijectiveTen)};
  zip.combination = Combination::Zip;
  zip.separator = u"\n";
  Request product = zip;
  product.combination = Combination::Product;
  product.variables[0].last = -199000;
  product.variables[1].last = 3000;
  const Request cases[] = {
      Single(u"{n}", Range(1, 400000, kBase36), u"\n"),
      Single(u"{n}", Range(300000, -300000, kTernary, 7, 14, true), u"\n"),
      Single(u"{n}", Range(1, 400000, kBijectiveTwo), u"\n"),
      zip,
      product,
  };
  for (const Request& r : cases) ASSERT_TRUE(AgreesWithReference(r)) << Utf8FromUtf16(r.templateText);
}

TEST(GenerateTest, RomanAndChineseOverLongRanges) {
  ASSERT_TRUE(AgreesWithReference(Single(u"{n}", Range(1, 3999, kRoman), u"\n")));
  ASSERT_TRUE(AgreesWithReference(Single(u"{n}", Range(-20000, 130000, kChinese), u"\n")));
  ASSERT_TRUE(AgreesWithReference(Single(u"{n}", Range(kMax, kMin, kChineseFinancial, 9999991), u"\n")));
}

// A Chinese value is rewritten only after the text it shares with the last
// one; the item is rewritten from there only where the slot is its last.
TEST(GenerateTest, ChineseRunsShareTheirHeads) {
  Request twice = Single(u"{n}={n}", Range(9990, 20010, kChinese), u";");
  Request zip;
  zip.templateText = u"{a}/{b}";
  zip.variables = {Variable::Numbers(u"{a}", -10005, 10005, 1, 0, kChinese),
                   Variable::Numbers(u"{b}", 100020003, 99999993, 3, 0, kChineseFinancial)};
  zip.combination = Combination::Zip;
  zip.separator = u"\n";
  Request product = zip;
  product.combination = Combination::Product;
  product.variables[0].last = -9990;
  const Request cases[] = {
      Single(u"{n}", Range(99990000, 100020000, kChinese), u"\n"),  // across 亿, 一亿零一, 一亿零一千
      Single(u"{n}", Range(-100010000, -99990000, kChineseFinancial, 7), u"\n"),
      Single(u"第{n}章", Range(-130000, 20000, kChinese, 13)),  // the slot is not the item's last
      Single(u"{n}", Range(1, 30000, kChinese), u"", 2),
      twice,
      zip,
      product,
  };
  for (const Request& r : cases) ASSERT_TRUE(AgreesWithReference(r)) << Utf8FromUtf16(r.templateText);
}

TEST(GenerateTest, RepeatWritesEachItemInARow) {
  Request zip;
  zip.templateText = u"{a}{b}";
  zip.variables = {Variable::Numbers(u"{a}", 1, 9), Variable::Letters(u"{b}", 1, 2)};
  zip.combination = Combination::Zip;
  zip.separator = u",";
  zip.repeat = 2;
  Request product = zip;
  product.combination = Combination::Product;
  product.repeat = 3;
  EXPECT_EQ(StreamedBatch(Single(u"{n}", Range(1, 3, kDecimal), u" ", 3)), "1 1 1 2 2 2 3 3 3");
  EXPECT_EQ(StreamedBatch(zip), "1A,1A,2B,2B");
  EXPECT_EQ(StreamedBatch(product).substr(0, 24), "1A,1A,1A,1B,1B,1B,2A,2A,");
  EXPECT_EQ(ItemCount(product), 54u);
  // The fast paths: runs of the innermost range, cycles of inner ranges, and
  // items too large to render whole.
  Request cycles;
  cycles.templateText = u"P{p} {r}{c}";
  cycles.variables = {Variable::Numbers(u"{p}", 95, 105), Variable::Letters(u"{r}", 1, 8),
                      Variable::Numbers(u"{c}", 1, 12, 1, 2)};
  cycles.repeat = 2;
  const Request cases[] = {
      Single(u"{n}", Range(1, 20000, kDecimal), u"\n", 2),
      Single(u"{n}", Range(-5000, 5000, kHex, 3), u"", 7),
      Single(u"{n}", Range(1, 100, kChinese), u"\n", 4),
      cycles,
      zip,
      product,
      Single(std::u16string(70000, u'x') + u"{n}", Range(1, 3, kDecimal), u"\n", 2),
  };
  for (const Request& r : cases) ASSERT_TRUE(AgreesWithReference(r)) << Utf8FromUtf16(r.templateText.substr(0, 20));
}

TEST(GenerateTest, RefusesBoundsOutsideTheNumeralAndARepeatOf0) {
  using R = Refusal::Reason;
  Request zero_repeat = Single(u"{n}", Range(1, 2, kDecimal));
  zero_repeat.repeat = 0;
  Request nested;
  nested.templateText = u"{n}{x}";
  nested.variables = {Range(1, 2, kDecimal),
                      Variable::List(u"{x}", ValueList::Streamed([](char*, size_t) { return int64_t{0}; }))};
  const struct {
    const char* name;
    Request request;
    Refusal refusal;
  } cases[] = {
      {"Roman 0", Single(u"{n}", Range(0, 5, kRoman)), {R::BoundOutOfRange, 0, 1, 0, 0}},
      {"Roman 4000", Single(u"{n}", Range(1, 4000, kRomanCapital)), {R::BoundOutOfRange, 0, 3999, 0, 0}},
      {"letter code 0", Single(u"{n}", Range(3, 0, kLetterCodes)), {R::BoundOutOfRange, 0, 1, 0, 0}},
      {"repeat 0", zero_repeat, {R::ZeroRepeat, 0, 0, 0, 0}},
      {"streamed list inside a product", nested, {R::NestedStreamedList, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Check(c.request), c.refusal) << c.name;
    bool called = false;
    EXPECT_EQ(StreamUtf8(c.request, [&](std::string_view) { return called = true; }), c.refusal) << c.name;
    EXPECT_FALSE(called) << c.name;
  }
}

// Bytes handed out `piece` at a time, as a pipe or a file gives them.
ReadBytes Pieces(std::string bytes, size_t piece) {
  auto at = std::make_shared<size_t>(0);
  return [bytes = std::move(bytes), piece, at](char* buffer, size_t capacity) {
    const size_t n = std::min({piece, capacity, bytes.size() - *at});
    std::memcpy(buffer, bytes.data() + *at, n);
    *at += n;
    return static_cast<int64_t>(n);
  };
}

// A streamed list gives the lines FromLines gives, however the bytes come in
// and however long a line is (longer than the buffer, across its end).
TEST(GenerateTest, StreamedListsReadTheLinesOfFromLines) {
  const std::string long_line(200000, 'y');
  const std::string texts[] = {
      "a\r\n\nb\n",
      "",
      "\n",
      "no final break",
      "a\rb\r\n\r",
      "\xE7\xBC\x96\n\xF0\x9F\x98\x80",
      "x\n" + long_line + "\r\nz\n" + long_line,
      std::string(70000, '\n'),
  };
  for (const std::string& text : texts) {
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{4096}, size_t{1} << 20}) {
      Request streamed;
      streamed.templateText = u"[{x}]";
      streamed.variables = {Variable::List(u"{x}", ValueList::Streamed(Pieces(text, piece)))};
      Request held = streamed;
      held.variables[0].values = ValueList::FromLines(text).list;
      ASSERT_TRUE(SameBytes(StreamedBatch(streamed), StreamedBatch(held)))
          << text.substr(0, 20) << " in pieces of " << piece;
    }
  }
}

// A streamed list's line longer than its bound is refused when reading
// passes it, naming the line, whether alone or zipped and however the bytes
// come in; a line without an end stops there instead of filling memory. A
// line break (LF or CR LF) is not part of the line.
TEST(GenerateTest, StreamedListLinesAreHeldToTheirBound) {
  // Endless bytes without a line break after `prefix`.
  const auto endless = [](std::string prefix) -> ReadBytes {
    auto at = std::make_shared<size_t>(0);
    return [prefix = std::move(prefix), at](char* buffer, size_t capacity) {
      for (size_t i = 0; i < capacity; ++i, ++*at) buffer[i] = *at < prefix.size() ? prefix[*at] : 'z';
      return static_cast<int64_t>(capacity);
    };
  };
  const struct {
    const char* name;
    std::string text;  // empty: the endless reader
    size_t bound;
    uint64_t refused_line;  // 0: generated
  } cases[] = {
      {"lines at the bound, LF, CR LF and none", "12345678\nabcdefgh\r\nABCDEFGH", 8, 0},
      {"the second line one byte past it", "abc\nabcdefghi\nx\n", 8, 2},
      {"a last line without a break past it", "a\nb\n123456789", 8, 3},
      {"a long line past a larger bound", "x\ny\n" + std::string(200000, 'y') + "\nz\n", 100000, 3},
      {"a long line within it", "x\n" + std::string(200000, 'y') + "\r\nz", 200000, 0},
      {"an endless line", "", 100000, 3},
  };
  for (const auto& c : cases) {
    for (const bool zipped : {false, true}) {
      for (const size_t piece : {size_t{1}, size_t{4096}, size_t{1} << 20}) {
        SCOPED_TRACE(std::string(c.name) + (zipped ? ", zipped" : ", alone") + ", pieces of " + std::to_string(piece));
        if (c.text.size() > 100000 && piece == 1) continue;  // slow, and no different from 4096
        Request r;
        r.templateText = u"[{x}]";
        ReadBytes read = c.text.empty() ? endless("1\n2\n") : Pieces(c.text, piece);
        r.variables = {Variable::List(u"{x}", ValueList::Streamed(std::move(read), c.bound))};
        if (zipped) {
          r.variables.push_back(Range(1, 1000, kDecimal));
          r.variables.back().name = u"{n}";
          r.combination = Combination::Zip;
        }
        std::string out;
        const std::optional<Refusal> refusal = StreamUtf8(r, [&](std::string_view chunk) {
          out += chunk;
          return true;
        });
        if (c.refused_line == 0) {
          EXPECT_EQ(refusal, std::nullopt);
          Request held = r;
          held.variables[0].values = ValueList::FromLines(c.text).list;
          EXPECT_TRUE(SameBytes(out, StreamedBatch(held)));
        } else {
          EXPECT_EQ(refusal,
                    (Refusal{Refusal::Reason::ListLineTooLong, 0, static_cast<int64_t>(c.bound), c.refused_line, 0}));
        }
      }
    }
  }
}

TEST(GenerateTest, StreamedListsZippedAndOutermost) {
  const std::string names = "ann\nbo\r\ncy\n";
  Request zip;
  zip.templateText = u"{n}. {x}";
  zip.variables = {Variable::List(u"{x}", ValueList::Streamed(Pieces(names, 2))), Range(1, 9, kDecimal)};
  zip.variables[1].name = u"{n}";
  zip.combination = Combination::Zip;
  zip.separator = u"|";
  EXPECT_EQ(StreamedBatch(zip), "1. ann|2. bo|3. cy");

  Request product = zip;
  product.combination = Combination::Product;
  product.variables[0].values = ValueList::Streamed(Pieces(names, 5));
  product.variables[1].last = 2;
  product.repeat = 2;
  EXPECT_EQ(StreamedBatch(product), "1. ann|1. ann|2. ann|2. ann|1. bo|1. bo|2. bo|2. bo|1. cy|1. cy|2. cy|2. cy");

  Request shorter_range = zip;
  shorter_range.variables[0].values = ValueList::Streamed(Pieces(names, 1));
  shorter_range.variables[1].last = 2;
  EXPECT_EQ(StreamedBatch(shorter_range), "1. ann|2. bo");
}

// Lines that are already read are written a buffer's worth at a time, with
// the ranges zipped to them; a line too long for that is written on its own
// between them. The batch is the one the same lines give held whole.
TEST(GenerateTest, StreamedListsZippedWithRangesAgreeWithTheReference) {
  std::string many;
  for (int i = 0; i < 9000; ++i)
    many += (i % 7 == 0 ? "\xC3\xA9lan-" : "w-") + std::to_string(i * 7919 % 100003) + "\n";
  const std::string long_line(40000, 'y');
  const std::string texts[] = {
      "a\r\n\nb\n",
      "no final break\nx",
      many,
      "\xE7\xBC\x96\r\n" + long_line + "\nz\r\n" + long_line + "\r\n\xF0\x9F\x98\x80",
  };
  auto zip = [](std::u16string tmpl, std::vector<Variable> ranges, uint32_t repeat = 1) {
    Request r;
    r.templateText = std::move(tmpl);
    r.variables = {Variable::List(u"{x}", ValueList())};
    for (Variable& v : ranges) r.variables.push_back(std::move(v));
    r.combination = Combination::Zip;
    r.separator = u"\r\n";
    r.repeat = repeat;
    return r;
  };
  auto named = [](std::u16string name, Variable v) {
    v.name = std::move(name);
    return v;
  };
  const struct {
    const char* name;
    Request request;
  } shapes[] = {
      {"number and line", zip(u"{n} {x}", {named(u"{n}", Range(1, 20000, kDecimal))})},
      {"digits carried, negative, padded", zip(u"{x}:{n}", {named(u"{n}", Range(-1005, 9999, kDecimal, 7, 6))})},
      {"two ranges, the line twice, repeated",
       zip(u"<{x}{c}{x}|{h}>",
           {named(u"{c}", Variable::Letters(u"", 20, 100000, 3, LetterCase::Small)),
            named(u"{h}", Range(100000, 0, kHexCapital, 1))},
           2)},
      {"the line unused", zip(u"{n}", {named(u"{n}", Range(-3, 50000, kChinese))})},
      {"letters, step 3", zip(u"{c}{x}{c}", {named(u"{c}", Variable::Letters(u"", 1, 900000, 3))})},
      {"small hexadecimal down, step 5", zip(u"{x}={n}", {named(u"{n}", Range(70000, -20, kHex, 5, 3))})},
      {"a range shorter than the list", zip(u"{n}.{x}", {named(u"{n}", Range(1, 2, kDecimal))})},
      {"the list alone", zip(u"[{x}]", {})},
  };
  for (const std::string& text : texts) {
    for (const auto& shape : shapes) {
      Request held = shape.request;
      held.variables[0].values = ValueList::FromLines(text).list;
      const std::string expected = testing::ReferenceGenerate(held);
      for (const Combination combination : {Combination::Zip, Combination::Product}) {
        if (combination == Combination::Product && held.variables.size() > 1) continue;
        for (const size_t piece : {size_t{1}, size_t{7}, size_t{1} << 16}) {
          Request streamed = shape.request;
          streamed.combination = combination;
          streamed.variables[0].values = ValueList::Streamed(Pieces(text, piece));
          ASSERT_TRUE(SameBytes(StreamedBatch(streamed), expected))
              << shape.name << " over " << text.substr(0, 12) << " in pieces of " << piece;
        }
      }
    }
  }
}

// A line that is not UTF-8, or a failed read, ends the batch before the item
// it would be part of, with the line or the error named; the items before it
// that the sink has not received are dropped, so a short batch writes nothing.
TEST(GenerateTest, StreamedListsStopAtABadLineOrAFailedRead) {
  Request r;
  r.templateText = u"<{x}>";
  r.variables = {Variable::List(u"{x}", ValueList::Streamed(Pieces("ok\nfine\n\xC3\x28\nok\n", 3)))};
  std::string out;
  std::optional<Refusal> refusal = StreamUtf8(r, [&](std::string_view chunk) {
    out += chunk;
    return true;
  });
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->reason, Refusal::Reason::ListNotUtf8);
  EXPECT_EQ(refusal->line, 3u);
  EXPECT_EQ(out, "");

  auto calls = std::make_shared<int>(0);
  r.variables[0].values = ValueList::Streamed([calls](char* buffer, size_t) -> int64_t {
    if ((*calls)++ != 0) return -EIO;
    std::memcpy(buffer, "a\nb", 3);
    return 3;
  });
  out.clear();
  refusal = StreamUtf8(r, [&](std::string_view chunk) {
    out += chunk;
    return true;
  });
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->reason, Refusal::Reason::ListUnreadable);
  EXPECT_EQ(refusal->error, EIO);
  EXPECT_EQ(out, "");
  // A batch longer than a chunk has given the sink the chunks before.
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "line\n";
  r.variables[0].values = ValueList::Streamed(Pieces(lines + "\xFF\n", 4096));
  out.clear();
  refusal = StreamUtf8(r, [&](std::string_view chunk) {
    out += chunk;
    return true;
  });
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->line, 100001u);
  EXPECT_GT(out.size(), 0u);
  EXPECT_LT(out.size(), 100000u * 7);
  EXPECT_TRUE(out.starts_with("<line>\n<line>"));
}

// The UTF-16 stream is the UTF-8 one converted, in chunks of at most 64 KiB
// that never end between the halves of a pair.
TEST(GenerateTest, Utf16StreamIsTheSameText) {
  Request r = Single(u"\U0001F600{n}", Range(1, 40000, kChinese), u"\n");
  std::u16string out;
  EXPECT_FALSE(StreamUtf16(r, [&](std::u16string_view chunk) {
    EXPECT_LE(chunk.size() * 2, size_t{64} * 1024);
    EXPECT_FALSE(chunk.back() >= 0xD800 && chunk.back() <= 0xDBFF);
    out += chunk;
    return true;
  }));
  EXPECT_EQ(Utf8FromUtf16(out), StreamedBatch(r));
  EXPECT_EQ(LengthsOf(r).utf16, out.size());
}

TEST(GenerateTest, LengthsOfHugeRequestsAreKnownWithoutGenerating) {
  const Request whole = Single(u"{n}", Range(kMin, kMax, kDecimal));
  // 10 digits and a sign at most; every value once, separators between.
  const ResultLengths lengths = LengthsOf(whole);
  EXPECT_EQ(lengths.utf8, lengths.utf16);
  EXPECT_GT(lengths.utf8, uint64_t{4294967296} * 10);
  EXPECT_LT(lengths.utf8, uint64_t{4294967296} * 12);
  Request product = whole;
  product.templateText = u"{n}{m}";
  product.variables.push_back(Range(kMin, kMax, kBinary));
  product.variables.back().name = u"{m}";
  EXPECT_EQ(LengthsOf(product).utf8, UINT64_MAX);
}

}  // namespace
}  // namespace plenwick
