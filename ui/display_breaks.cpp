#include "ui/display_breaks.h"

#include <algorithm>
#include <cstring>

namespace plenwick::ui {
namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The editor's classes of characters for its word moves: letters, digits,
// '_' and every character beyond ASCII are word characters; blanks and
// control characters are spaces; the rest of ASCII is punctuation.
enum class CharClass { Space, Word, Punctuation };

CharClass ClassOf(char byte) {
  const auto unit = static_cast<unsigned char>(byte);
  if (unit >= 0x80 || unit == '_' || (unit >= '0' && unit <= '9') || ((unit | 0x20) >= 'a' && (unit | 0x20) <= 'z')) {
    return CharClass::Word;
  }
  return unit <= ' ' || unit == 0x7F ? CharClass::Space : CharClass::Punctuation;
}

// The offset of the first `byte` in text[from, to), or `to`.
size_t Find(std::string_view text, char byte, size_t from, size_t to) {
  const void* at = std::memchr(text.data() + from, byte, to - from);
  return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : to;
}

}  // namespace

bool IsCrLfOnly(std::string_view text) {
  for (size_t at = Find(text, '\n', 0, text.size()); at < text.size(); at = Find(text, '\n', at + 1, text.size())) {
    if (at == 0 || text[at - 1] != '\r') return false;
  }
  for (size_t at = Find(text, '\r', 0, text.size()); at < text.size(); at = Find(text, '\r', at + 1, text.size())) {
    if (at + 1 == text.size() || text[at + 1] != '\n') return false;
  }
  return true;
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char byte = text[i];
    if (byte == '\r' || byte == '\n') {
      out += "\r\n";
      if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += byte;
    }
  }
  return out;
}

std::optional<std::string> WithDisplayBreaks(std::string_view text, BreakFinder finder) {
  std::optional<std::string> broken;
  size_t done = 0;
  finder.Feed(text, [&](size_t at) {
    if (!broken) broken.emplace().reserve(text.size() + text.size() / (kDisplayLine / 2));
    broken->append(text.substr(done, at - done)).push_back('\n');
    done = at;
  });
  if (broken) broken->append(text.substr(done));
  return broken;
}

size_t BreakFinder::LineEnd(std::string_view piece, size_t pos) { return Find(piece, '\n', pos, piece.size()); }

bool BreakFinder::CrLfOnlyIn(std::string_view piece) const {
  if ((m_before == '\r') != (piece.front() == '\n')) return false;
  // A CR at `at` exactly where a LF follows; in blocks the compiler
  // vectorises, stopping at the first block with a bare one.
  constexpr size_t kBlock = 4096;
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  for (size_t start = 0; start + 1 < piece.size(); start += kBlock) {
    const size_t end = std::min(piece.size() - 1, start + kBlock);
    unsigned char bare = 0;
    for (size_t at = start; at < end; ++at) bare |= (bytes[at] == '\r') ^ (bytes[at + 1] == '\n');
    if (bare) return false;
  }
  return true;
}

size_t BreakFinder::CutPoint(std::string_view piece, size_t pos, size_t end) const {
  // Offsets in the piece where the line reaches the lengths of kBreakLeeway.
  const auto reach = [&](size_t length) { return pos + (m_column < length ? length - m_column : 0); };
  const size_t from = reach(kDisplayLine - kBreakLeeway);
  const size_t limit = reach(kLongestDisplayLine);
  // A break is not put before a CR (its line would end twice), nor at `pos`
  // itself unless the line started in an earlier piece.
  const auto fits = [&](size_t at) { return at < end && piece[at] != '\r'; };
  const size_t first = m_column > 0 ? pos : pos + 1;
  for (size_t at = std::max(from, first); at <= limit && fits(at); ++at) {
    const char before = at > 0 ? piece[at - 1] : m_before;
    if (before == ' ' || before == '\t') return at;
  }
  if (limit >= end) return std::string_view::npos;  // a space may still come
  // No space: the last place where a word begins after a punctuation mark
  // (the next item after a separator such as ","), else the last change
  // between a word and punctuation, so that the editor's word moves and
  // word selection never stop inside a word at a break.
  const auto before = [&](size_t at) { return at > 0 ? piece[at - 1] : m_before; };
  for (size_t at = limit + 1; at-- > first;) {
    if (fits(at) && ClassOf(before(at)) == CharClass::Punctuation && ClassOf(piece[at]) == CharClass::Word) return at;
  }
  for (size_t at = limit + 1; at-- > first;) {
    if (fits(at) && !IsContinuation(piece[at]) && ClassOf(before(at)) != ClassOf(piece[at])) return at;
  }
  for (size_t at = limit + 1; at-- > first;) {
    if (!IsContinuation(piece[at]) && fits(at)) return at;
  }
  // The piece starts inside a character: the first boundary after it.
  for (size_t at = limit + 1; fits(at); ++at) {
    if (!IsContinuation(piece[at])) return at;
  }
  return std::string_view::npos;
}

}  // namespace plenwick::ui
