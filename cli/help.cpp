/*
 * Builds the help text: a wrapped description, two usage lines, and wrapped note paragraphs as the
 * footer. HelpFormatter plugs these into CLI11, puts ", " between option names and wraps each
 * option's description to the columns right of kOptionColumn. Wrap measures words in terminal
 * columns through DisplayWidth and Columns. The empty slot in kNotes is filled with NumeralsNote
 * when the notes are built, so that paragraph follows the numeral table.
 */
#include "cli/help.h"

#include "cli/messages.h"
#include "core/numeral.h"
#include "core/utf.h"

namespace plenwick::cli {
namespace {

// Option names take this many columns; descriptions get kHelpWidth minus this.
constexpr size_t kOptionColumn = 30;

constexpr const char* kDescription =
    "Writes one copy of a template per value of a range, or per combination of the values of several variables, "
    "every variable replaced by its value.";

// Paragraphs, wrapped when printed.
constexpr const char* kNotes[] = {
    "Single range: --variable NAME --start FIRST --end LAST [--step N]: numbers -2147483648..2147483647, or with "
    "--letters letter codes A..FXSHRXW (A..Z, AA, AB, ..., either case); up or down from FIRST toward LAST, every "
    "N-th value; LAST is written only when a step lands on it.",

    nullptr,  // the numerals, from their table: NumeralsNote()

    "Several variables: --range NAME=FIRST..LAST[..STEP] and --list NAME=FILE, repeatable. Two numbers make a number "
    "range, two letter codes a letter range (small letters when both bounds are written small); a bound written with "
    "a leading zero pads every value to the wider bound's width, at most 50 characters (01..12: 01 02 ... 12; "
    "-05..5: -05 ... 000 ... 005). "
    "A list runs over the lines of a UTF-8 file ('-': standard input): an empty line is an empty value, a CR before "
    "a line break is dropped, a final line break ends the last line; a list without lines makes an empty batch, "
    "with a warning. "
    "Variables are nested in the order given, the first varying slowest; --zip advances them together and stops "
    "with the shortest; a list that is zipped or given first is read as the run goes. Names are replaced left to "
    "right without overlaps; where two names match at one place the longer wins. A variable that never occurs in "
    "the template is reported on stderr; the run goes on.",

    "Tables: --table FILE reads a CSV file as spreadsheets write it (RFC 4180: quoted fields with doubled quotes, "
    "commas and line breaks inside quotes, CR LF or LF, a byte-order mark dropped, blank lines skipped); "
    "--table-format tsv splits at tabs instead. Its first row names the columns, and each column is a variable, "
    "{city} for the column city (--table-names '<<*>>' makes it <<city>>). The columns move together, a row per "
    "item, and nest or zip with the other variables as a list does. --table-encoding GB18030 reads a table in that "
    "character set. A bad header or row (a field too many or too few, an open quote, an empty or repeated name, "
    "bytes not valid in the encoding) ends the run with status 1, naming the file, row and column.",

    "A file per item: --output-each PATH-TEMPLATE writes each item to the file PATH-TEMPLATE names with the "
    "variables replaced. The folder is the template up to the last '/' before the first variable; folders below it "
    "are made as needed. A value holding '/', a name with a '.' or '..' part, an empty part or a control character, "
    "a symbolic link or a non-regular file at a name or on the way, and two items naming one file are refused before "
    "anything is written. Each file is written atomically (a temporary file renamed over it), an existing one "
    "replaced unless --no-clobber refuses the run; the file system is synced once at the end. A failed run names "
    "the file it stopped at and how many were written.",

    "Progress: a run writing --output or --output-each for more than a second shows one line on stderr when it is "
    "a terminal (--progress: always; --no-progress: never): items and bytes written, the rate, and the percentage "
    "and time left where the total is known.",

    "Files: --template-file is read as UTF-8, its byte-order mark dropped and every line break (LF or CR LF) "
    "converted to the --eol line break, including a final one, which is then part of every item. --variable-file is "
    "read the same way, so a name spanning lines still matches the template. --separator-file is used exactly as it "
    "is, byte-order mark dropped. '-' reads standard input (at most one file may).",

    "Values: --name=VALUE gives any option its value, an empty one included (--separator=); every option but "
    "--range, --list, --table and --format is given at most once, and a flag takes no value.",

    "Output is UTF-8 without a byte-order mark and without a line break after the last item.",

    "Exit status: 0 written (warnings included); 1 the batch cannot be made as asked (an empty template, --start or "
    "--end given empty; a file that cannot be read, is not UTF-8 or cannot be written; too little memory); 2 a usage "
    "mistake (an unknown, repeated or excluded option, a missing option or value, a stray argument, a value out of "
    "range).",
};

std::string NumeralsNote() {
  // Each table entry adds its name, and its summary after a space when it has one, separated by ",
  // ", so the list follows kNamedNumerals as it stands.
  std::string numerals;
  for (const NamedNumeral& named : kNamedNumerals) {
    if (!numerals.empty()) numerals += ", ";
    numerals.append(named.name);
    if (!named.summary.empty()) numerals.append(" ").append(named.summary);
  }
  return "Numerals: --format FORMAT for the single range, --format NAME=FORMAT for a --range variable (repeatable): " +
         numerals +
         ". Bounds and steps stay decimal (--range '{h}=0..255' --format '{h}=hex'); --width (at most 50) and "
         "zero-led bounds pad " +
         NumeralNames(&Numeral::positional, ", ", " and ") +
         ", the sign first. --repeat N writes every item N times in a row.";
}

// Columns a character takes on a terminal: two for the wide East Asian
// ranges, one for the rest.
size_t Columns(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                    (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
  // Everything outside these ranges counts as one column, control and combining characters
  // included.
  return wide ? 2 : 1;
}

size_t DisplayWidth(std::string_view utf8) {
  size_t width = 0;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0xFFFD;
    const size_t length = DecodeUtf8(utf8.substr(i), &c);
    width += Columns(c);
    // A zero length still advances one byte, so invalid UTF-8 cannot stall the loop, and that byte
    // still adds Columns(c).
    i += length != 0 ? length : 1;
  }
  return width;
}

class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(kOptionColumn); }

  std::string make_description(const CLI::App*) const override { return HelpDescription(); }
  std::string make_usage(const CLI::App*, std::string) const override { return UsageLines(); }
  std::string make_footer(const CLI::App*) const override { return HelpNotes(); }

  // "-h, --help" as GNU tools and help2man write it.
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string names = CLI::Formatter::make_option_name(option, positional);
    // `at += 2` steps over the comma and the space just inserted: "-h,--help" becomes "-h,
    // --help".
    for (size_t at = 0; (at = names.find(',', at)) != std::string::npos; at += 2) names.insert(at + 1, " ");
    return names;
  }

  // Wrapped to the columns right of the names; CLI11 indents each line after
  // the first to that column.
  std::string make_option_desc(const CLI::Option* option) const override {
    std::string text = Wrap(option->get_description(), kHelpWidth - kOptionColumn);
    // Wrap ends its text with '\n'; it is dropped so the description ends without a line break.
    if (!text.empty()) text.pop_back();
    return text;
  }
};

}  // namespace

std::string Wrap(std::string_view text, size_t width) {
  std::string out;
  size_t line = 0;  // columns on the current line
  // Words are split at single spaces, and runs of spaces give empty words that are skipped. A word
  // wider than `width` is never split; it stands alone on its line.
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    if (word.empty()) continue;
    const size_t columns = DisplayWidth(word);
    // At width 10, "abc defg" fills 8 columns, and " hij" would reach 12, so "hij" starts a new
    // line, giving "abc defg\nhij\n". A wide character counts two columns toward the limit.
    if (line != 0 && line + 1 + columns > width) {
      out += '\n';
      line = 0;
    }
    if (line != 0) {
      out += ' ';
      ++line;
    }
    out += word;
    line += columns;
  }
  // An empty or all-space text gives an empty string, not a lone line break.
  if (!out.empty()) out += '\n';
  return out;
}

std::string UsageLines() {
  // TRANSLATORS: the two usage lines start with these words, the second
  // indented by two spaces; the command lines after them stay as they are.
  return std::string(Tr("Usage:")) + " plenwick-batch --template TEXT --start FIRST --end LAST [OPTIONS]\n  " +
         Tr("or: ") + " plenwick-batch --template TEXT {--range|--list} NAME=VALUES... [OPTIONS]\n";
}

std::string HelpDescription() { return Wrap(kDescription, kHelpWidth); }

std::string HelpNotes() {
  std::string notes;
  for (const char* paragraph : kNotes) {
    // Each wrapped paragraph ends with '\n', so this extra '\n' leaves a blank line between
    // paragraphs.
    if (!notes.empty()) notes += '\n';
    // The null slot in kNotes is where the numerals paragraph goes.
    notes += Wrap(paragraph != nullptr ? std::string(paragraph) : NumeralsNote(), kHelpWidth);
  }
  return notes;
}

std::shared_ptr<CLI::Formatter> MakeHelpFormatter() { return std::make_shared<HelpFormatter>(); }

}  // namespace plenwick::cli
