#include "core/utf.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace plenwick {

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

uint64_t Utf8Length(std::u16string_view text) {
  uint64_t length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      length += 1;
    } else if (unit < 0x800) {
      length += 2;
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      length += 4;
      ++i;
    } else {
      length += 3;  // the rest of the BMP, and an unpaired surrogate as U+FFFD
    }
  }
  return length;
}

uint64_t Utf16Length(std::string_view utf8) {
  uint64_t units = 0;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

size_t DecodeUtf8(std::string_view bytes, char32_t* code_point) {
  if (bytes.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  if (b0 < 0x80) return *code_point = b0, 1;
  size_t len;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(bytes[k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *code_point = cp;
  return len;
}

namespace {

// Writes a code point as one or two UTF-16 units; returns how many.
size_t EncodeUtf16(char32_t cp, char16_t* out) {
  if (cp < 0x10000) {
    out[0] = static_cast<char16_t>(cp);
    return 1;
  }
  cp -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

// Decodes `bytes` onto `out`; at a byte that starts no well-formed sequence,
// returns false, or writes U+FFFD and goes on when `lossy`.
bool DecodeOnto(std::u16string& out, std::string_view bytes, bool lossy) {
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    size_t len = DecodeUtf8(bytes.substr(i), &cp);
    if (len == 0) {
      if (!lossy) return false;
      cp = 0xFFFD;
      len = 1;
    }
    char16_t units[2];
    out.append(units, EncodeUtf16(cp, units));
    i += len;
  }
  return true;
}

}  // namespace

std::optional<std::u16string> Utf16FromUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  if (!DecodeOnto(out, bytes, false)) return std::nullopt;
  return out;
}

namespace {

// The length of the UTF-8 sequence at `at` (whose first byte is not ASCII),
// or 0 when it is not well-formed: two- and three-byte sequences (Latin,
// Greek, Cyrillic; CJK) checked in place, the rest by DecodeUtf8.
inline size_t SequenceAt(std::string_view bytes, size_t at) {
  const auto b0 = static_cast<unsigned char>(bytes[at]);
  const size_t left = bytes.size() - at;
  auto tail = [&](size_t k) { return (static_cast<unsigned char>(bytes[at + k]) & 0xC0) == 0x80; };
  if (b0 >= 0xE1 && b0 <= 0xEF && b0 != 0xED && left >= 3 && tail(1) && tail(2)) return 3;
  if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && tail(1)) return 2;
  char32_t cp = 0;
  return DecodeUtf8(bytes.substr(at), &cp);
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  constexpr uint64_t kHighs = 0x8080808080808080u;
  const size_t n = bytes.size();
  size_t i = 0;
  // Eight bytes at a time while they last, sixteen along runs of ASCII
  // (large templates and lists are mostly ASCII); on little-endian machines
  // a word's leading ASCII bytes are passed at once, for text with a few
  // ASCII characters between CJK ones.
  while (i + 8 <= n) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if ((word & kHighs) == 0) {
      i += 8;
      uint64_t next;
      while (i + 16 <= n && (std::memcpy(&word, bytes.data() + i, 8), std::memcpy(&next, bytes.data() + i + 8, 8),
                             ((word | next) & kHighs) == 0)) {
        i += 16;
      }
      continue;
    }
    if constexpr (std::endian::native == std::endian::little) {
      i += static_cast<size_t>(std::countr_zero(word & kHighs)) / 8;
    } else {
      while (static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    }
    const size_t length = SequenceAt(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  while (i < n) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = SequenceAt(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

size_t WriteUtf16(std::string_view utf8, char16_t* out) {
  char16_t* const start = out;
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  while (p != end) {
    uint64_t word;
    if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0)) {
      for (int k = 0; k < 8; ++k) out[k] = static_cast<char16_t>(p[k]);
      p += 8;
      out += 8;
      continue;
    }
    char32_t cp = 0;
    const size_t n = DecodeUtf8(std::string_view(p, static_cast<size_t>(end - p)), &cp);
    assert(n != 0);
    p += n;
    out += EncodeUtf16(cp, out);
  }
  return static_cast<size_t>(out - start);
}

void AppendUtf16FromUtf8(std::u16string& out, std::string_view bytes) { (void)DecodeOnto(out, bytes, true); }

}  // namespace plenwick
