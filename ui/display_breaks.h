// Display breaks: how a text pane shows lines of megabytes.
//
// The editor lays out a whole line whenever it shows or changes it, and
// measures every character of it through Qt's text layout (a keystroke in a
// line of 8.9 MB: 7 s). A pane therefore splits every line longer than
// kDisplayLine bytes into editor lines of at most that length, by LF bytes
// that are not part of the text: display breaks.
//
// The pane's real line breaks are CR LF, so a LF that does not follow a CR is
// a display break, whatever the history of edits that left it there: undo
// and redo need no bookkeeping. That holds only while the text is
// CR-LF-only; a text with a bare CR or LF is shown without breaks.
//
// Example, with a display line of 8 bytes: "one, two, three" is held as
// "one, \ntwo, \nthree", and read back as "one, two, three".
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>  // memrchr
#include <optional>
#include <string>
#include <string_view>

namespace plenwick::ui {

// The length of editor line display breaks aim at, in bytes. A keystroke
// lays out its own line again, and showing a place lays out every line in
// view whole: with 1 KiB lines a keystroke in an 8.9 MB line takes 1-2 ms and
// a jump to its middle 22 ms (4 KiB: 4.6 and 80 ms).
inline constexpr size_t kDisplayLine = 1024;
// A break goes after the first space or tab once a line holds kDisplayLine -
// kBreakLeeway bytes; else, before kLongestDisplayLine bytes, at the last
// word that follows a punctuation mark, else at the last change between a
// word and punctuation, else at the last character boundary.
inline constexpr size_t kBreakLeeway = 256;
inline constexpr size_t kLongestDisplayLine = kDisplayLine + kBreakLeeway;

// Whether a LF at some place, after `before` (0 at the start), is a display
// break.
[[nodiscard]] constexpr bool IsDisplayBreak(char byte, char before) { return byte == '\n' && before != '\r'; }

// Removes the display breaks from `text` in place; `before` is the byte in
// front of it (0 at the start of the document). For std::string,
// std::u16string and QByteArray alike.
template <typename Text>
void RemoveDisplayBreaks(Text& text, char before = 0) {
  auto out = text.begin();
  auto previous = static_cast<typename Text::value_type>(before);
  for (auto in = text.begin(); in != text.end(); ++in) {
    const auto unit = *in;
    if (unit != '\n' || previous == '\r') *out++ = unit;
    previous = unit;
  }
  text.resize(static_cast<decltype(text.size())>(out - text.begin()));
}

// Whether every line break in `text` is CR LF.
[[nodiscard]] bool IsCrLfOnly(std::string_view text);

// `text` with every CR, LF and CR LF made CR LF.
[[nodiscard]] std::string WithCrLf(std::string_view text);

class BreakFinder;

// `text` with display breaks where `finder` puts them; nullopt when it puts
// none.
[[nodiscard]] std::optional<std::string> WithDisplayBreaks(std::string_view text, BreakFinder finder);

// Finds where display breaks go in a text that arrives in pieces. Feed()
// each piece in order; it calls `cut(offset)` for each break to insert before
// the piece's byte at `offset`, in increasing order. Breaks go where
// kBreakLeeway says, never next to a CR. Once a bare CR or LF has been fed no
// more breaks are found and CrLfOnly() turns false (a CR that ends the text
// counts only after Finish()).
class BreakFinder {
 public:
  // `column`: the bytes already on the line before the first piece;
  // `before`: the byte in front of the first piece (0 for none).
  explicit BreakFinder(size_t column = 0, char before = 0) : m_column(column), m_before(before) {}

  template <typename Cut>
  void Feed(std::string_view piece, Cut cut) {
    if (piece.empty() || !m_crLfOnly) return;
    if (CrLfOnlyIn(piece)) {
      FeedCrLfOnly(piece, cut);
    } else {
      FeedWithBareBreaks(piece, cut);
    }
    m_before = piece.back();
  }
  void Finish() {
    if (m_before == '\r') m_crLfOnly = false;
  }
  [[nodiscard]] bool CrLfOnly() const { return m_crLfOnly; }

 private:
  // Whether every CR of `piece` is followed by a LF and every LF follows a
  // CR (m_before in front of it; a CR at its end waits for the next piece).
  [[nodiscard]] bool CrLfOnlyIn(std::string_view piece) const;

  // A piece without a bare CR or LF. Where a LF comes within the bytes the
  // line may still take, every line up to it needs no break: the piece is
  // searched backwards from that reach, a step per display line rather than
  // per line (10,000,000 short lines took 80 ms a line at a time).
  template <typename Cut>
  void FeedCrLfOnly(std::string_view piece, Cut cut) {
    constexpr size_t kRoom = kDisplayLine - kBreakLeeway;
    for (size_t pos = 0; pos < piece.size();) {
      const size_t room = m_column < kRoom ? kRoom - m_column : 0;
      const size_t reach = std::min(piece.size(), pos + room + 1);
      if (const void* lf = memrchr(piece.data() + pos, '\n', reach - pos)) {
        pos = static_cast<size_t>(static_cast<const char*>(lf) - piece.data()) + 1;
        m_column = 0;
        continue;
      }
      if (piece.size() - pos <= room) {
        m_column += piece.size() - pos;
        return;
      }
      // The line from `pos` needs breaks.
      const size_t end = LineEnd(piece, pos);
      BreakLine(piece, pos, end, cut);
      m_column += end - pos;
      pos = end;
      if (end < piece.size()) {
        m_column = 0;
        ++pos;
      }
    }
  }

  // Cuts the line from `pos` (m_column bytes into it) to `end` where it is
  // longer than the breaks allow; moves `pos` to the last cut.
  template <typename Cut>
  void BreakLine(std::string_view piece, size_t& pos, size_t end, Cut cut) {
    while (m_crLfOnly && end > pos && m_column + (end - pos) > kDisplayLine - kBreakLeeway) {
      const size_t at = CutPoint(piece, pos, end);
      if (at == std::string_view::npos) break;
      cut(at);
      m_column = 0;
      pos = at;
    }
  }

  // Any piece, a line at a time, up to its first bare CR or LF.
  template <typename Cut>
  void FeedWithBareBreaks(std::string_view piece, Cut cut) {
    if (m_before == '\r' && piece.front() != '\n') m_crLfOnly = false;
    // Bare CRs are found by count, once for the piece, rather than by a
    // search of every line.
    const auto carriageReturns = static_cast<size_t>(std::count(piece.begin(), piece.end(), '\r'));
    size_t pairs = 0;  // the piece's CRs that its LFs follow
    for (size_t pos = 0; pos < piece.size() && m_crLfOnly;) {
      const size_t end = LineEnd(piece, pos);
      BreakLine(piece, pos, end, cut);
      m_column += end - pos;
      pos = end;
      if (end < piece.size()) {  // a LF
        if ((end > 0 ? piece[end - 1] : m_before) != '\r') m_crLfOnly = false;
        if (end > 0 && piece[end - 1] == '\r') ++pairs;
        m_column = 0;
        ++pos;
      }
    }
    // A CR ending the piece waits for the next piece's LF.
    if (m_crLfOnly && carriageReturns != pairs + (piece.back() == '\r' ? 1 : 0)) m_crLfOnly = false;
  }

  // The offset of the next LF in `piece` from `pos`, or its size.
  [[nodiscard]] static size_t LineEnd(std::string_view piece, size_t pos);
  // Where to break the line that runs from `pos` (m_column bytes into it) to
  // `end`, or npos when the piece holds no place for it.
  [[nodiscard]] size_t CutPoint(std::string_view piece, size_t pos, size_t end) const;

  size_t m_column;
  char m_before;
  bool m_crLfOnly = true;
};

}  // namespace plenwick::ui
