// Encoding of text for a plain-text file in the character set of the user's
// locale, with every line break written as CR LF.
//
// Rules a caller relies on:
//   - Input is UTF-8. CR LF, a lone LF and a lone CR each become CR LF.
//   - The output holds the text alone: no byte-order mark, nothing added.
//   - A character the target set cannot hold is never replaced or dropped:
//     encoding stops and reports that character and its 1-based line. The
//     sink has then received part of the text; the caller discards it.
//
//   - FileEncoder takes the text in pieces split anywhere (inside a
//     character or between CR and LF too), so a caller streams it without
//     gathering it first; EncodeForFile is the same for a whole text.
//
// Example:
//   std::string out;
//   EncodeForFile("a\nb", "UTF-8", [&](std::string_view c) { out += c; return true; });
//   // out == "a\r\nb"
//   FileEncoder encoder("UTF-8", sink);
//   encoder.Feed("a\r");
//   encoder.Feed("\nb");
//   EncodeResult result = encoder.Finish();  // the sink got "a\r\nb"
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace plenwick {

// The character set of the locale in force (LC_CTYPE, as set by
// setlocale(LC_ALL, "")). Plain ASCII, as in the C locale, gives "UTF-8":
// ASCII cannot hold the interface's own language.
[[nodiscard]] std::string LocaleCharset();

struct EncodeResult {
  enum class Status { Written, Unrepresentable, InvalidInput, UnknownCharset, SinkFailed };
  Status status = Status::Written;
  char32_t character = 0;  // Unrepresentable / InvalidInput: the offending character (0xFFFD if not decodable)
  uint64_t line = 0;       // ...and its line, counted from 1

  [[nodiscard]] bool ok() const { return status == Status::Written; }
};

using ByteSink = std::function<bool(std::string_view chunk)>;

// Normalised text for a later stage: whole characters of UTF-8, line breaks
// already chosen, and the line (from 1) its first byte belongs to.
using LinePieceSink = std::function<void(std::string_view piece, uint64_t first_line)>;

// The line-break stage: pieces of UTF-8 split anywhere in, every CR LF, lone
// LF and lone CR written as `line_break`, out in whole characters, in pieces
// of about 64 KiB. Checks the UTF-8: a malformed or cut-off character stops
// it with InvalidInput and its line. Knows no character set.
class LineBreakStage {
 public:
  LineBreakStage(std::string line_break, LinePieceSink out);

  // False once it has stopped (Finish() says why); pieces are then ignored.
  bool Feed(std::string_view utf8);
  // Hands on what is held back; a character cut off at the end is invalid.
  [[nodiscard]] EncodeResult Finish();
  // Stops it, keeping `result` (a later stage's failure).
  void Stop(const EncodeResult& result) { result_ = result; }
  [[nodiscard]] const EncodeResult& result() const { return result_; }

 private:
  void Append(std::string_view bytes);
  void Flush();
  void Invalid();

  std::string lineBreak_;
  LinePieceSink out_;
  EncodeResult result_;
  std::string piece_;  // normalised, whole characters, not yet handed on
  uint64_t line_ = 1;  // the line the next byte belongs to
  uint64_t pieceFirstLine_ = 1;
  bool pendingCr_ = false;  // the last byte was a CR: a LF next is its pair
  char partial_[4] = {};    // a character cut off at the end of the last piece
  size_t partialSize_ = 0;
};

// The character-set stage: normalised UTF-8 pieces in, the file's bytes out
// to the sink in `charset` (an iconv name such as "UTF-8" or "GB18030"). A
// character the set cannot hold stops it with Unrepresentable, the character
// and its line (lines counted by LF); a sink that refuses, with SinkFailed.
class CharsetStage {
 public:
  CharsetStage(const std::string& charset, ByteSink sink);
  ~CharsetStage();
  CharsetStage(const CharsetStage&) = delete;
  CharsetStage& operator=(const CharsetStage&) = delete;

  // False once it has stopped.
  bool Put(std::string_view piece, uint64_t first_line);
  // Ends the text (the shift state of a stateful set returns to its start).
  [[nodiscard]] EncodeResult Finish();
  [[nodiscard]] const EncodeResult& result() const { return result_; }

 private:
  struct Converter;

  ByteSink sink_;
  std::unique_ptr<Converter> converter_;  // null for UTF-8
  EncodeResult result_;
};

// The encoding for a plain-text file: pieces of UTF-8 in, CR LF line breaks
// and `charset` out to the sink, in chunks of up to about 64 KiB; the
// line-break stage feeding the character-set stage. Holds one chunk,
// whatever the text's size.
class FileEncoder {
 public:
  FileEncoder(const std::string& charset, ByteSink sink);
  FileEncoder(const FileEncoder&) = delete;
  FileEncoder& operator=(const FileEncoder&) = delete;

  // The next piece of the text; false once encoding has stopped (Finish()
  // says why), after which pieces are ignored.
  bool Feed(std::string_view utf8);
  // Writes what is held back and ends the text (a character cut off at its
  // end is invalid input). Call once.
  [[nodiscard]] EncodeResult Finish();

 private:
  CharsetStage charset_;
  LineBreakStage lines_;
};

// Streams `utf8` to the sink encoded in `charset`: FileEncoder on one piece.
[[nodiscard]] EncodeResult EncodeForFile(std::string_view utf8, const std::string& charset, const ByteSink& sink);

}  // namespace plenwick
