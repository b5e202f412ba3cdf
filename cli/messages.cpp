/*
 * Fills a translated format's %s and %N$s placeholders with string arguments, clips values echoed
 * in messages to kEchoLimit bytes at a UTF-8 character boundary, and writes each message as one
 * program-prefixed line on stderr.
 */
#include "cli/messages.h"

#include <cstdio>
#include <string>

namespace plenwick::cli {

namespace detail {

std::string FormatArguments(const char* format, const std::vector<std::string_view>& arguments) {
  std::string out;
  size_t next = 0;  // the argument a plain %s takes
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    // "%s" or "%N$s"
    size_t index = next;
    const char* q = p + 1;
    if (*q >= '1' && *q <= '9' && q[1] == '$') {
      index = static_cast<size_t>(*q - '1');
      q += 2;
    }
    if (*q != 's') {
      out += *p;
      continue;
    }
    if (index < arguments.size()) out += arguments[index];
    // A later plain %s follows the last numbered one: "%2$s %s" with a, b, c gives "b c".
    next = index + 1;
    p = q;
  }
  return out;
}

}  // namespace detail

std::string Echo(std::string_view value) {
  if (value.size() <= kEchoLimit) return std::string(value);
  // Leaves room for "..." and steps back over continuation bytes (10xxxxxx) so the cut lands on a
  // character's first byte.
  size_t cut = kEchoLimit - 3;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return std::string(value.substr(0, cut)) + "...";
}

void Report(const std::string& message) {
  const std::string line = std::string(kProgram) + ": " + message + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace plenwick::cli
