/*
 * Turns UTF-8 text into a plain-text file's bytes in two stages. LineBreakStage takes pieces split
 * anywhere, checks the UTF-8, and carries a cut-off character into the next call. It also rewrites
 * each line break and gathers whole-character pieces of about 64 KiB tagged with their first line.
 * FileEncoder sends those pieces to CharsetStage, which passes UTF-8 through or converts it with
 * iconv into the sink. A charset failure is copied into the line stage, so later Feeds are
 * ignored; Finish drains the line stage before ending the conversion.
 */
#include "textfile/text_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/utf.h"

namespace plenwick {
namespace {

constexpr size_t kChunk = 64 * 1024;

// Compares after uppercasing and removing hyphens, so "utf-8", "UTF8" and "Utf-8" all skip iconv.
bool IsUtf8Name(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  return name == "UTF8";
}

// Whether `bytes`, which DecodeUtf8 refuses, are the start of a well-formed
// sequence that was cut off, rather than malformed.
bool CutOff(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes.front());
  // The length comes from the lead byte: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. Continuation
  // bytes and 0xC0/0xC1 give 0.
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // Only a run shorter than its sequence, with every byte after the lead a continuation byte,
  // counts as cut off. "\xE2\x82" is cut off; "\xE2\x41" is malformed.
  if (length == 0 || lead > 0xF4 || bytes.size() >= length) return false;
  for (size_t i = 1; i < bytes.size(); ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

// Line and character of the unconvertible sequence at `offset` of `piece`,
// whose first line is `first_line`.
void Locate(std::string_view piece, size_t offset, uint64_t first_line, EncodeResult* result) {
  // Pieces hold CR LF only, so counting LF counts lines.
  result->line = first_line + static_cast<uint64_t>(std::count(piece.begin(), piece.begin() + offset, '\n'));
  char32_t cp = 0xFFFD;
  (void)DecodeUtf8(piece.substr(offset), &cp);
  result->character = cp;
}

struct IconvClose {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose>;

}  // namespace

std::string LocaleCharset() {
  const char* codeset = nl_langinfo(CODESET);
  const std::string name = codeset != nullptr ? codeset : "";
  // An empty or plain ASCII codeset is treated as UTF-8.
  if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII") return "UTF-8";
  return name;
}

// The line-break stage.

LineBreakStage::LineBreakStage(std::string line_break, LinePieceSink out)
    : lineBreak_(std::move(line_break)), out_(std::move(out)) {
  piece_.reserve(kChunk + 8);
}

void LineBreakStage::Invalid() {
  result_.status = EncodeResult::Status::InvalidInput;
  result_.character = 0xFFFD;
  result_.line = line_;
}

bool LineBreakStage::Feed(std::string_view text) {
  if (!result_.ok()) return false;
  // First the rest of a character that the last piece cut off.
  while (partialSize_ > 0 && !text.empty()) {
    partial_[partialSize_++] = text.front();
    text.remove_prefix(1);
    const std::string_view held(partial_, partialSize_);
    char32_t cp;
    if (DecodeUtf8(held, &cp) == held.size()) {
      Append(held);
      partialSize_ = 0;
    } else if (!CutOff(held)) {
      Invalid();
      return false;
    }
  }
  size_t run = 0;  // the start of the bytes not yet appended
  size_t pos = 0;
  while (pos < text.size() && result_.ok()) {
    const char c = text[pos];
    if (c == '\r' || c == '\n') {
      Append(text.substr(run, pos - run));
      // CR emits the break and sets pendingCr_, and an LF right after only clears it. So "a\r\nb"
      // gets one break and "a\n\nb" two, even when CR and LF arrive in different Feeds.
      if (c == '\r' || !pendingCr_) {
        ++line_;
        Append(lineBreak_);
      }
      pendingCr_ = c == '\r';
      run = ++pos;
      continue;
    }
    pendingCr_ = false;
    if (static_cast<unsigned char>(c) < 0x80) {
      ++pos;
    } else {
      char32_t cp;
      const size_t n = DecodeUtf8(text.substr(pos), &cp);
      // Decoding refused: a malformed byte stops the stage. A cut-off sequence can only be the
      // piece's tail, so up to three bytes wait in partial_.
      if (n == 0) {
        if (!CutOff(text.substr(pos))) {
          Invalid();
          return false;
        }
        Append(text.substr(run, pos - run));
        partialSize_ = text.size() - pos;
        text.copy(partial_, partialSize_, pos);
        return result_.ok();
      }
      pos += n;
    }
    // A long run with no line break is still handed on about every kChunk bytes, always at a
    // character boundary.
    if (pos - run >= kChunk) {
      Append(text.substr(run, pos - run));
      run = pos;
    }
  }
  if (result_.ok()) Append(text.substr(run));
  return result_.ok();
}

void LineBreakStage::Append(std::string_view bytes) {
  if (!result_.ok()) return;
  piece_.append(bytes);
  if (piece_.size() >= kChunk) Flush();
}

void LineBreakStage::Flush() {
  // pieceFirstLine_ takes line_ after the flush, the line of the next byte appended.
  if (result_.ok() && !piece_.empty()) out_(piece_, pieceFirstLine_);
  piece_.clear();
  pieceFirstLine_ = line_;
}

EncodeResult LineBreakStage::Finish() {
  // Bytes still held at the end are an unfinished character.
  if (result_.ok() && partialSize_ > 0) Invalid();
  Flush();
  return result_;
}

// The character-set stage.

struct CharsetStage::Converter {
  IconvHandle cd;
  std::vector<char> out;
};

CharsetStage::CharsetStage(const std::string& charset, ByteSink sink) : sink_(std::move(sink)) {
  // For UTF-8, converter_ stays null and Put hands pieces to the sink unchanged.
  if (IsUtf8Name(charset)) return;
  const iconv_t opened = iconv_open(charset.c_str(), "UTF-8");
  // A failed open leaves UnknownCharset, which FileEncoder copies into the line stage at once.
  if (opened == reinterpret_cast<iconv_t>(-1)) {
    result_.status = EncodeResult::Status::UnknownCharset;
    return;
  }
  // The output buffer is four times kChunk plus 64 bytes. A fuller conversion returns E2BIG and
  // the loop continues.
  converter_ = std::make_unique<Converter>(Converter{IconvHandle(opened), std::vector<char>(kChunk * 4 + 64)});
}

CharsetStage::~CharsetStage() = default;

bool CharsetStage::Put(std::string_view piece, uint64_t first_line) {
  if (!result_.ok() || piece.empty()) return result_.ok();
  if (!converter_) {
    if (!sink_(piece)) result_.status = EncodeResult::Status::SinkFailed;
    return result_.ok();
  }
  std::vector<char>& out = converter_->out;
  // iconv's input is not const, but it does not write to it.
  char* in = const_cast<char*>(piece.data());
  size_t in_left = piece.size();
  while (in_left > 0) {
    char* dst = out.data();
    size_t out_left = out.size();
    const size_t rc = iconv(converter_->cd.get(), &in, &in_left, &dst, &out_left);
    // errno is saved before the sink call, which could change it.
    const int err = errno;
    if (dst != out.data() && !sink_(std::string_view(out.data(), static_cast<size_t>(dst - out.data())))) {
      result_.status = EncodeResult::Status::SinkFailed;
      break;
    }
    if (rc == static_cast<size_t>(-1) && err != E2BIG) {
      // EILSEQ: not representable. EINVAL cannot happen: pieces end on character boundaries.
      result_.status = EncodeResult::Status::Unrepresentable;
      // iconv leaves in at the unconvertible character, so its offset within the piece locates the
      // line and character.
      Locate(piece, static_cast<size_t>(in - piece.data()), first_line, &result_);
      break;
    }
  }
  return result_.ok();
}

EncodeResult CharsetStage::Finish() {
  if (result_.ok() && converter_) {
    // Flush any shift state of stateful encodings.
    std::vector<char>& out = converter_->out;
    char* dst = out.data();
    size_t out_left = out.size();
    // Null input makes iconv write the bytes that return a stateful set to its initial state.
    iconv(converter_->cd.get(), nullptr, nullptr, &dst, &out_left);
    if (dst != out.data() && !sink_(std::string_view(out.data(), static_cast<size_t>(dst - out.data())))) {
      result_.status = EncodeResult::Status::SinkFailed;
    }
  }
  return result_;
}

// The two stages for a file: CR LF line breaks, then the character set.

FileEncoder::FileEncoder(const std::string& charset, ByteSink sink)
    : charset_(charset, std::move(sink)), lines_("\r\n", [this](std::string_view piece, uint64_t first_line) {
        // A charset failure is copied into the line stage, so its Feed returns false from then on.
        if (!charset_.Put(piece, first_line)) lines_.Stop(charset_.result());
      }) {
  // An unknown charset stops the line stage before any text arrives.
  if (!charset_.result().ok()) lines_.Stop(charset_.result());
}

bool FileEncoder::Feed(std::string_view utf8) { return lines_.Feed(utf8); }

EncodeResult FileEncoder::Finish() {
  const EncodeResult lines = lines_.Finish();
  // A line-stage failure, including one copied from the charset stage, is returned without ending
  // the conversion.
  if (!lines.ok()) return lines;
  return charset_.Finish();
}

EncodeResult EncodeForFile(std::string_view utf8, const std::string& charset, const ByteSink& sink) {
  FileEncoder encoder(charset, sink);
  // Feed's result is not needed: Finish reports any failure.
  encoder.Feed(utf8);
  return encoder.Finish();
}

}  // namespace plenwick
