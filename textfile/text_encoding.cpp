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

bool IsUtf8Name(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  return name == "UTF8";
}

// Collects normalised UTF-8 and hands it on in pieces that end on a character
// boundary, keeping count of the lines passed.
class Normaliser {
 public:
  explicit Normaliser(std::string_view text) : text_(text) {}

  // Fills `out` with the next piece; false at the end or on malformed input.
  bool Next(std::string* out, EncodeResult* error) {
    out->clear();
    while (pos_ < text_.size() && out->size() < kChunk) {
      const char c = text_[pos_];
      if (c == '\r' || c == '\n') {
        out->append("\r\n");
        ++line_;
        pos_ += (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ? 2 : 1;
        continue;
      }
      // Copy the run up to the next line break in one go, checking it is UTF-8.
      size_t end = pos_;
      const size_t limit = std::min(text_.size(), pos_ + kChunk);
      while (end < limit && text_[end] != '\r' && text_[end] != '\n') {
        char32_t cp;
        const size_t n = DecodeUtf8(text_.substr(end), &cp);
        if (n == 0) {
          error->status = EncodeResult::Status::InvalidInput;
          error->character = 0xFFFD;
          error->line = line_;
          return false;
        }
        end += n;
      }
      out->append(text_.substr(pos_, end - pos_));
      pos_ = end;
    }
    return !out->empty();
  }

  uint64_t line() const { return line_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  uint64_t line_ = 1;
};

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
  if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII") return "UTF-8";
  return name;
}

EncodeResult EncodeForFile(std::string_view utf8, const std::string& charset, const ByteSink& sink) {
  EncodeResult result;
  Normaliser normaliser(utf8);
  std::string piece;
  piece.reserve(kChunk + 8);

  if (IsUtf8Name(charset)) {
    while (normaliser.Next(&piece, &result)) {
      if (!sink(piece)) {
        result.status = EncodeResult::Status::SinkFailed;
        break;
      }
    }
    return result;
  }

  const iconv_t opened = iconv_open(charset.c_str(), "UTF-8");
  if (opened == reinterpret_cast<iconv_t>(-1)) {
    result.status = EncodeResult::Status::UnknownCharset;
    return result;
  }
  const IconvHandle cd(opened);
  std::vector<char> out(kChunk * 4 + 64);
  for (uint64_t first_line = 1; result.ok();) {
    first_line = normaliser.line();
    if (!normaliser.Next(&piece, &result)) break;
    char* in = piece.data();
    size_t in_left = piece.size();
    while (in_left > 0) {
      char* dst = out.data();
      size_t out_left = out.size();
      const size_t rc = iconv(cd.get(), &in, &in_left, &dst, &out_left);
      const int err = errno;
      if (dst != out.data() && !sink(std::string_view(out.data(), static_cast<size_t>(dst - out.data())))) {
        result.status = EncodeResult::Status::SinkFailed;
        break;
      }
      if (rc == static_cast<size_t>(-1) && err != E2BIG) {
        // EILSEQ: not representable. EINVAL cannot happen: pieces end on character boundaries.
        result.status = EncodeResult::Status::Unrepresentable;
        Locate(piece, static_cast<size_t>(in - piece.data()), first_line, &result);
        break;
      }
    }
  }
  if (result.ok()) {
    // Flush any shift state of stateful encodings.
    char* dst = out.data();
    size_t out_left = out.size();
    iconv(cd.get(), nullptr, nullptr, &dst, &out_left);
    if (dst != out.data() && !sink(std::string_view(out.data(), static_cast<size_t>(dst - out.data())))) {
      result.status = EncodeResult::Status::SinkFailed;
    }
  }
  return result;
}

}  // namespace plenwick
