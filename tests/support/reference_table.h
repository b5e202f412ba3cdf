// A reference reader of CSV and TSV text, sharing nothing with
// core/table.h: the whole text in memory, one character at a time, by the
// rules that header states. Used by the fuzz target to check the streaming
// reader on arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plenwick::testing {

struct ReferenceTable {
  std::vector<std::vector<std::string>> records;
  // The first fault, as core/table.h names it; "" when none.
  std::string fault;
  uint64_t row = 0;
  size_t column = 0;
};

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF), decoded bit by bit.
inline bool ReferenceUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b >> 5) == 6) {
      n = 1;
      cp = b & 0x1F;
    } else if ((b >> 4) == 14) {
      n = 2;
      cp = b & 0x0F;
    } else if ((b >> 3) == 30) {
      n = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;  // cut short
    for (size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 2) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

inline ReferenceTable ReadReferenceTable(std::string_view text, char delimiter) {
  ReferenceTable t;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t i = 0;
  uint64_t row = 0;
  auto at_line_break = [&](size_t k) { return k < text.size() && (text[k] == '\r' || text[k] == '\n'); };
  auto skip_line_break = [&](size_t k) {
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') return k + 2;
    return k + 1;
  };
  while (i < text.size()) {
    ++row;
    if (at_line_break(i)) {  // a blank line
      i = skip_line_break(i);
      continue;
    }
    std::vector<std::string> record;
    for (;;) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        ++i;
        for (;;) {
          if (i == text.size()) {
            t.fault = "UnclosedQuote";
            t.row = row;
            t.column = record.size() + 1;
            return t;
          }
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          field += text[i++];
        }
        if (i < text.size() && text[i] != delimiter && !at_line_break(i)) {
          t.fault = "TextAfterQuote";
          t.row = row;
          t.column = record.size() + 1;
          return t;
        }
      } else {
        while (i < text.size() && text[i] != delimiter && !at_line_break(i)) field += text[i++];
      }
      record.push_back(field);
      if (i < text.size() && text[i] == delimiter) {
        ++i;
        continue;
      }
      if (i < text.size()) i = skip_line_break(i);
      break;
    }
    for (size_t c = 0; c < record.size(); ++c) {
      if (!ReferenceUtf8(record[c])) {
        t.fault = "NotInEncoding";
        t.row = row;
        t.column = c + 1;
        return t;
      }
    }
    if (t.records.empty() && !record.empty() && record[0].substr(0, 3) == "\xEF\xBB\xBF") record[0].erase(0, 3);
    t.records.push_back(std::move(record));
  }
  return t;
}

}  // namespace plenwick::testing
