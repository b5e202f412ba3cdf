#include "textfile/text_encoding.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

namespace plenwick {
namespace {

EncodeResult Encode(std::string_view text, const std::string& charset, std::string* out) {
  out->clear();
  return EncodeForFile(text, charset, [&](std::string_view chunk) {
    out->append(chunk);
    return true;
  });
}

TEST(TextEncodingTest, WritesEveryLineBreakAsCrLf) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"empty", "", ""},
      {"crlf kept", "a\r\nb\r\nc", "a\r\nb\r\nc"},
      {"lone lf", "a\nb\n", "a\r\nb\r\n"},
      {"lone cr", "a\rb", "a\r\nb"},
      {"mixed", "\n\r\r\n\r", "\r\n\r\n\r\n\r\n"},
      {"Chinese", "编号1\r\n编号2", "编号1\r\n编号2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_TRUE(Encode(c.in, "UTF-8", &out).ok());
    EXPECT_EQ(out, c.out);
  }
}

// The two stages stand alone: the line breaks chosen without a character
// set (LF here, as the command line writes them), and a character set for
// text whose line breaks are already chosen, its failure on the right line.
TEST(TextEncodingTest, TheStagesStandAlone) {
  const struct {
    const char* name;
    std::string in;
    std::string lf;  // through LineBreakStage("\n")
  } cases[] = {
      {"every kind of break", "a\r\nb\nc\rd", "a\nb\nc\nd"},
      {"a character split over two pieces", "\xE7\xBC\x96\r\n", "\xE7\xBC\x96\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    LineBreakStage lines("\n", [&](std::string_view piece, uint64_t) { out += piece; });
    for (const char byte : c.in) EXPECT_TRUE(lines.Feed(std::string_view(&byte, 1)));
    EXPECT_TRUE(lines.Finish().ok());
    EXPECT_EQ(out, c.lf);
  }
  std::string gb;
  CharsetStage charset("GB18030", [&](std::string_view chunk) {
    gb += chunk;
    return true;
  });
  EXPECT_TRUE(charset.Put("\xE7\xBC\x96\n", 1));
  EXPECT_TRUE(charset.Finish().ok());
  EXPECT_EQ(gb, "\xB1\xE0\n");
  CharsetStage latin("ISO-8859-1", [](std::string_view) { return true; });
  EXPECT_FALSE(latin.Put("a\nb\n\xE7\xBC\x96", 7));
  EXPECT_EQ(latin.result().status, EncodeResult::Status::Unrepresentable);
  EXPECT_EQ(latin.result().line, 9u);
  EXPECT_EQ(latin.result().character, U'\u7F16');
}

TEST(TextEncodingTest, ConvertsToTheLocaleCharacterSet) {
  std::string out;
  ASSERT_TRUE(Encode("编号\n1", "GB18030", &out).ok());
  EXPECT_EQ(out, "\xB1\xE0\xBA\xC5\r\n1");
  ASSERT_TRUE(Encode("编号", "GB2312", &out).ok());
  EXPECT_EQ(out, "\xB1\xE0\xBA\xC5");
}

TEST(TextEncodingTest, RefusesCharactersTheSetCannotHold) {
  const struct {
    const char* name;
    std::string in;
    std::string charset;
    char32_t character;
    uint64_t line;
  } cases[] = {
      {"emoji in GB2312", "ok\r\nline 2\n3 \xF0\x9F\x98\x80", "GB2312", 0x1F600, 3},
      {"euro in Latin-1", "\xE2\x82\xAC", "ISO-8859-1", 0x20AC, 1},
      {"Chinese in Latin-1 after lone CRs", "a\rb\rc编", "ISO-8859-1", 0x7F16, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    const EncodeResult r = Encode(c.in, c.charset, &out);
    EXPECT_EQ(r.status, EncodeResult::Status::Unrepresentable);
    EXPECT_EQ(r.character, c.character);
    EXPECT_EQ(r.line, c.line);
  }
}

TEST(TextEncodingTest, FindsTheLineOfAFailureFarIntoALongText) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "No." + std::to_string(i) + "\r\n";
  text += "\xE2\x82\xAC";
  std::string out;
  const EncodeResult r = Encode(text, "ISO-8859-1", &out);
  EXPECT_EQ(r.status, EncodeResult::Status::Unrepresentable);
  EXPECT_EQ(r.line, 100001u);
}

TEST(TextEncodingTest, LongTextsArriveWhole) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "编号" + std::to_string(i) + "\n";
  std::string expected;
  for (int i = 0; i < 50000; ++i) expected += "编号" + std::to_string(i) + "\r\n";
  std::string out;
  ASSERT_TRUE(Encode(text, "UTF-8", &out).ok());
  EXPECT_EQ(out, expected);
  ASSERT_TRUE(Encode(text, "GB18030", &out).ok());
  EXPECT_EQ(out.size(), expected.size() - 50000 * 2);  // two 3-byte characters become two 2-byte ones per line
}

TEST(TextEncodingTest, ReportsBadInputSetsAndSinks) {
  std::string out;
  EXPECT_EQ(Encode("a\xFF", "UTF-8", &out).status, EncodeResult::Status::InvalidInput);
  EXPECT_EQ(Encode("a", "NO-SUCH-CHARSET", &out).status, EncodeResult::Status::UnknownCharset);
  EXPECT_EQ(EncodeForFile("a", "UTF-8", [](std::string_view) { return false; }).status,
            EncodeResult::Status::SinkFailed);
}

// A stateful set must end in its initial shift state: ISO-2022-JP text that
// ends in a kanji ends with ESC ( B, written after the last piece.
TEST(TextEncodingTest, StatefulSetsReturnToTheInitialState) {
  std::string out;
  ASSERT_TRUE(Encode("a\xE6\xBC\xA2", "ISO-2022-JP", &out).ok());  // "a漢"
  EXPECT_EQ(out, "a\x1B$B4A\x1B(B");
}

// Through iconv a failing sink stops the encoding, also when it fails only on
// the final shift sequence.
TEST(TextEncodingTest, ReportsASinkFailingThroughIconv) {
  const struct {
    const char* name;
    std::string charset;
    int failingCall;  // 1-based call of the sink that fails
  } cases[] = {
      {"first piece", "GB18030", 1},
      {"final shift sequence", "ISO-2022-JP", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    const EncodeResult r =
        EncodeForFile("\xE6\xBC\xA2", c.charset, [&](std::string_view) { return ++calls < c.failingCall; });
    EXPECT_EQ(r.status, EncodeResult::Status::SinkFailed);
    EXPECT_EQ(calls, c.failingCall);
  }
}

// Malformed UTF-8 names its line, in either branch.
TEST(TextEncodingTest, FindsTheLineOfMalformedInput) {
  for (const std::string charset : {"UTF-8", "GB18030"}) {
    SCOPED_TRACE(charset);
    std::string out;
    const EncodeResult r = Encode("ok\nok\r\n\rbad \xFF", charset, &out);
    EXPECT_EQ(r.status, EncodeResult::Status::InvalidInput);
    EXPECT_EQ(r.line, 4u);
    EXPECT_EQ(r.character, 0xFFFDu);
  }
}

// The text fed in pieces gives what the whole text gives, wherever it is
// split: between CR and LF, inside a character, one byte at a time; a
// character cut off at the very end is invalid input.
TEST(TextEncodingTest, PiecesSplitAnywhereEncodeAsTheWhole) {
  const struct {
    const char* name;
    std::string text;
    std::string charset;
  } cases[] = {
      {"CR LF, lone CR and LF", "a\r\nb\rc\nd\r\r\n\n", "UTF-8"},
      {"two-, three- and four-byte characters", "é编号\U0001F600\r\n完", "UTF-8"},
      {"converted", "编号1\r\n完\n", "GB18030"},
      {"a character the set cannot hold, line 3", "a\r\nb\r€", "ISO-8859-1"},
      {"malformed in the middle, line 2", "ok\r\n\xE7\xBC", "UTF-8"},
      {"an overlong form", "x\xC0\xAF", "UTF-8"},
  };
  const auto encode = [](const std::vector<std::string_view>& pieces, const std::string& charset, std::string* out) {
    FileEncoder encoder(charset, [out](std::string_view chunk) {
      out->append(chunk);
      return true;
    });
    for (const std::string_view piece : pieces) encoder.Feed(piece);
    return encoder.Finish();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string whole;
    const EncodeResult expected = Encode(c.text, c.charset, &whole);
    const std::string_view text = c.text;
    std::vector<std::vector<std::string_view>> splits;
    for (size_t at = 0; at <= text.size(); ++at) splits.push_back({text.substr(0, at), text.substr(at)});
    splits.emplace_back();
    for (size_t at = 0; at < text.size(); ++at) splits.back().push_back(text.substr(at, 1));
    for (const auto& pieces : splits) {
      SCOPED_TRACE(pieces.size() == 2 ? "split at " + std::to_string(pieces[0].size()) : "byte by byte");
      std::string out;
      const EncodeResult r = encode(pieces, c.charset, &out);
      EXPECT_EQ(r.status, expected.status);
      EXPECT_EQ(r.line, expected.line);
      EXPECT_EQ(r.character, expected.character);
      if (expected.ok()) {
        EXPECT_EQ(out, whole);
      }
    }
  }
}

TEST(TextEncodingTest, PlainAsciiLocaleWritesUtf8) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(LocaleCharset(), "UTF-8");
  if (std::setlocale(LC_ALL, "C.UTF-8") != nullptr) {
    EXPECT_EQ(LocaleCharset(), "UTF-8");
  }
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace plenwick
