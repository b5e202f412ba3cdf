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

// The encoding as a stage: pieces of UTF-8 in, the file's bytes out to the
// sink in `charset` (an iconv name such as "UTF-8" or "GB18030"), in chunks
// of up to about 64 KiB. Holds one chunk, whatever the text's size.
class FileEncoder {
 public:
  FileEncoder(const std::string& charset, ByteSink sink);
  ~FileEncoder();
  FileEncoder(const FileEncoder&) = delete;
  FileEncoder& operator=(const FileEncoder&) = delete;

  // The next piece of the text; false once encoding has stopped (Finish()
  // says why), after which pieces are ignored.
  bool Feed(std::string_view utf8);
  // Writes what is held back and ends the text (a character cut off at its
  // end is invalid input). Call once.
  [[nodiscard]] EncodeResult Finish();

 private:
  struct Converter;

  void Append(std::string_view bytes);
  void Flush();
  void Invalid();

  ByteSink sink_;
  std::unique_ptr<Converter> converter_;  // null for UTF-8
  EncodeResult result_;
  std::string piece_;  // normalised, whole characters, not yet written
  uint64_t line_ = 1;  // the line the next byte belongs to
  uint64_t pieceFirstLine_ = 1;
  bool pendingCr_ = false;  // the last byte was a CR: a LF next is its pair
  char partial_[4] = {};    // a character cut off at the end of the last piece
  size_t partialSize_ = 0;
};

// Streams `utf8` to the sink encoded in `charset`: FileEncoder on one piece.
[[nodiscard]] EncodeResult EncodeForFile(std::string_view utf8, const std::string& charset, const ByteSink& sink);

}  // namespace plenwick
