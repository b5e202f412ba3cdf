// plenwick-batch: streams a batch from a template and a range to stdout or a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "batch.h"
#include "output_target.h"
#include "plenwick_version.h"
#include "utf.h"

namespace {

using plenwick::GenerationOutcome;
using plenwick::GenerationRequest;

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

constexpr const char* kHelp =
    "Usage: plenwick-batch [options]\n"
    "Writes one copy of a template per value of a range, the variable replaced by the value.\n"
    "\n"
    "  --template TEXT        the template (may contain line breaks)\n"
    "  --template-file PATH   read the template from a UTF-8 file instead, used exactly as it is\n"
    "                         (a final line break in the file is part of every item)\n"
    "  --variable NAME        the variable; omitted or empty: no substitution\n"
    "  --start TEXT           start bound\n"
    "  --end TEXT             end bound (may be below the start: the run counts down)\n"
    "  --letters              bounds are letter codes (A..Z, AA.., either case); default: decimal numbers\n"
    "  --lower                write letter codes in small letters (default capitals)\n"
    "  --width N              zero-pad numbers to N digits, 0..50 (numbers only)\n"
    "  --separator TEXT       join items with TEXT exactly as given (may be empty) instead of a line break\n"
    "  --eol lf|crlf          the line break between items and for every line break of the template;\n"
    "                         default lf\n"
    "  --output PATH          write there instead of stdout: a file atomically (in place when it has\n"
    "                         more than one hard link), through symbolic links, devices and FIFOs\n"
    "                         directly\n"
    "  --help, --version\n"
    "\n"
    "Numbers run from 0 to 2147483647, letter codes from A to FXSHRXW.\n"
    "Output is UTF-8 without a byte-order mark and without a line break after the last item.\n"
    "Exit status: 0 written; 1 refused (message on stderr); 2 usage or output error.\n";

struct UsageError {
  std::string message;
};

struct Options {
  std::optional<std::string> templateText;
  std::optional<std::string> templateFile;
  std::string variable;
  std::string start;
  std::string end;
  bool letters = false;
  bool lower = false;
  std::optional<std::string> width;
  std::optional<std::string> separator;
  bool crlf = false;
  std::optional<std::string> output;
  bool help = false;
  bool version = false;
};

std::u16string ToUtf16(const std::string& bytes, const char* what) {
  std::optional<std::u16string> text = plenwick::Utf16FromUtf8(bytes);
  if (!text) throw UsageError{std::string(what) + " is not valid UTF-8"};
  return *std::move(text);
}

Options ParseArguments(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inline_value;
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
      return argv[++i];
    };
    auto flag = [&](bool& target) {
      if (inline_value) throw UsageError{arg + " takes no value"};
      target = true;
    };
    if (arg == "--template") {
      o.templateText = value();
    } else if (arg == "--template-file") {
      o.templateFile = value();
    } else if (arg == "--variable") {
      o.variable = value();
    } else if (arg == "--start") {
      o.start = value();
    } else if (arg == "--end") {
      o.end = value();
    } else if (arg == "--letters") {
      flag(o.letters);
    } else if (arg == "--lower") {
      flag(o.lower);
    } else if (arg == "--width") {
      o.width = value();
    } else if (arg == "--separator") {
      o.separator = value();
    } else if (arg == "--eol") {
      const std::string eol = value();
      if (eol != "lf" && eol != "crlf") throw UsageError{"--eol takes lf or crlf, not '" + eol + "'"};
      o.crlf = eol == "crlf";
    } else if (arg == "--output") {
      o.output = value();
      if (o.output->empty()) throw UsageError{"--output needs a file name"};
    } else if (arg == "--help") {
      flag(o.help);
    } else if (arg == "--version") {
      flag(o.version);
    } else {
      throw UsageError{"unknown option '" + arg + "' (see --help)"};
    }
  }
  if (o.templateText && o.templateFile) throw UsageError{"give --template or --template-file, not both"};
  if (o.width && o.letters) throw UsageError{"--width applies to numbers only"};
  if (o.lower && !o.letters) throw UsageError{"--lower applies to letter codes only (add --letters)"};
  return o;
}

std::string ReadTemplateFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError{"cannot read template file '" + path + "': " + std::strerror(errno)};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw UsageError{"cannot read template file '" + path + "'"};
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);  // a byte-order mark is not template text
  return bytes;
}

std::u16string WithLineBreaks(std::u16string_view text, bool crlf) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += crlf ? u"\r\n" : u"\n";
      ++i;
    } else if (text[i] == u'\n') {
      out += crlf ? u"\r\n" : u"\n";
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void CheckBound(const std::string& bound, bool letters, const char* name) {
  if (bound.empty()) return;  // the generator refuses it with its own message
  for (const char c : bound) {
    const bool ok = letters ? ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) : (c >= '0' && c <= '9');
    if (!ok) {
      throw UsageError{std::string(name) + " '" + bound + "' is not " +
                       (letters ? "a letter code (letters A-Z or a-z only)" : "a number (digits 0-9 only)")};
    }
  }
  // Decimal reading would clamp; a script asking for more must hear about it.
  const std::u16string text(bound.begin(), bound.end());
  const bool too_large = letters ? !plenwick::ValueFromText(text, plenwick::ValueKind::Letters)
                                 : plenwick::DigitsClamped(text);
  if (too_large) {
    throw UsageError{std::string(name) + " '" + bound + "' is above the largest value " +
                     (letters ? "FXSHRXW (2147483647)" : "2147483647")};
  }
}

int32_t ParseWidth(const std::string& text) {
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(text) > plenwick::kMaxDigitWidth) {
    throw UsageError{"--width takes a whole number from 0 to 50, not '" + text + "'"};
  }
  return std::stoi(text);
}

GenerationRequest BuildRequest(const Options& o) {
  CheckBound(o.start, o.letters, "--start");
  CheckBound(o.end, o.letters, "--end");
  GenerationRequest r;
  const std::string template_bytes = o.templateFile ? ReadTemplateFile(*o.templateFile) : o.templateText.value_or("");
  r.templateText = WithLineBreaks(ToUtf16(template_bytes, "the template"), o.crlf);
  r.variable = ToUtf16(o.variable, "--variable");
  r.startText = std::u16string(o.start.begin(), o.start.end());
  r.endText = std::u16string(o.end.begin(), o.end.end());
  r.kind = o.letters ? plenwick::ValueKind::Letters : plenwick::ValueKind::Digits;
  r.letterCase = o.lower ? plenwick::LetterCase::Small : plenwick::LetterCase::Capitals;
  if (o.width) {
    r.padEnabled = true;
    r.digitWidth = ParseWidth(*o.width);
    r.widthText = std::u16string(o.width->begin(), o.width->end());
  }
  if (o.separator) {
    r.separatorKind = plenwick::SeparatorKind::Custom;
    r.separator = ToUtf16(*o.separator, "--separator");
  } else if (o.crlf) {
    r.separatorKind = plenwick::SeparatorKind::LineBreak;
  } else {
    r.separatorKind = plenwick::SeparatorKind::Custom;
    r.separator.assign(1, u'\n');
  }
  return r;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Streams the batch to fd; on failure returns the errno of the write.
std::optional<int> StreamTo(int fd, const GenerationRequest& request) {
  int error = 0;
  const GenerationOutcome outcome = plenwick::StreamBatchUtf8(request, [&](std::string_view chunk) {
    if (WriteAll(fd, chunk)) return true;
    error = errno;
    return false;
  });
  (void)outcome;  // already checked before any output was opened
  if (error != 0) return error;
  return std::nullopt;
}

// An interrupted run leaves no temporary file behind; the default action
// then ends the process as the signal would have.
extern "C" void RemoveTemporaryAndRaise(int signal_number) {
  plenwick::RemovePendingTemporaryFile();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Writes the batch to `path` as OutputFile decides: atomically for a regular
// file, through links, in place for hard links, directly to devices and FIFOs.
int WriteOutputFile(const std::string& path, const GenerationRequest& request) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal_number, RemoveTemporaryAndRaise);
  auto fail = [](const plenwick::FileError& error) {
    std::fprintf(stderr, "plenwick-batch: %s\n", error.Describe().c_str());
    return kExitUsage;
  };
  std::variant<plenwick::OutputFile, plenwick::FileError> opened = plenwick::OutputFile::Open(path);
  if (const auto* error = std::get_if<plenwick::FileError>(&opened)) return fail(*error);
  plenwick::OutputFile& file = std::get<plenwick::OutputFile>(opened);
  if (const std::optional<int> error = StreamTo(file.fd(), request)) return fail({path, *error});
  const std::variant<std::monostate, plenwick::FileError> committed = file.Commit();
  if (const auto* error = std::get_if<plenwick::FileError>(&committed)) return fail(*error);
  return 0;
}

int Run(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);
  if (options.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("plenwick-batch %s\n", PLENWICK_VERSION);
    return 0;
  }
  const GenerationRequest request = BuildRequest(options);
  const GenerationOutcome check = plenwick::CheckRequest(request);
  if (!check.done()) {
    // The only silent refusal needs an empty width text, which --width never gives.
    std::fprintf(stderr, "%s\n", plenwick::Utf8FromUtf16(check.message).c_str());
    return kExitRefused;
  }
  if (options.output) return WriteOutputFile(*options.output, request);
  if (const std::optional<int> error = StreamTo(STDOUT_FILENO, request)) {
    std::fprintf(stderr, "plenwick-batch: cannot write the output: %s\n", std::strerror(*error));
    return kExitUsage;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "plenwick-batch: %s\n", e.message.c_str());
    return kExitUsage;
  }
}
