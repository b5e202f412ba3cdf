// plenwick-batch: streams a batch from a template and a range to stdout or a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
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
    "                         (a final line break in the file is part of every item); - reads\n"
    "                         standard input\n"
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

// The whole template file, read once ("-": standard input); a byte-order
// mark is not template text.
std::string ReadTemplateFile(const std::string& path) {
  const bool standard_input = path == "-";
  const std::string name = standard_input ? std::string("standard input") : "'" + path + "'";
  auto fail = [&](const std::string& reason) {
    throw UsageError{"cannot read the template from " + name + ": " + reason};
  };
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(std::strerror(errno));
  struct FdCloser {
    int fd;
    bool owned;
    ~FdCloser() {
      if (owned) ::close(fd);
    }
  } closer{fd, !standard_input};
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) fail("it is a directory");
  std::string bytes;
  try {
    // A regular file fits at once (one byte more to see the end); anything
    // else grows as it comes.
    bytes.resize(S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : size_t{64} * 1024);
    size_t used = 0;
    for (;;) {
      if (used == bytes.size()) bytes.resize(bytes.size() * 2);
      const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(std::strerror(errno));
      if (n == 0) break;
      used += static_cast<size_t>(n);
    }
    bytes.resize(used);
  } catch (const std::bad_alloc&) {
    fail("it does not fit in memory");
  } catch (const std::length_error&) {
    fail("it does not fit in memory");
  }
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  return bytes;
}

// Every CR LF and lone LF of `text` becomes the chosen line break, in place
// where it can; lone CRs stay.
void UseLineBreaks(std::string& text, bool crlf) {
  const char* data = text.data();
  const size_t n = text.size();
  auto next = [&](char c, size_t from) {
    const void* hit = std::memchr(data + from, c, n - from);
    return hit == nullptr ? n : static_cast<size_t>(static_cast<const char*>(hit) - data);
  };
  if (!crlf) {
    size_t out = 0;
    for (size_t from = 0; from < n;) {
      const size_t cr = next('\r', from);
      std::memmove(text.data() + out, data + from, cr - from);
      out += cr - from;
      if (cr == n) break;
      if (cr + 1 == n || data[cr + 1] != '\n') text[out++] = '\r';
      from = cr + 1;
    }
    text.resize(out);
    return;
  }
  size_t lone = 0;
  for (size_t lf = next('\n', 0); lf < n; lf = next('\n', lf + 1)) lone += lf == 0 || data[lf - 1] != '\r';
  if (lone == 0) return;
  std::string out;
  out.reserve(n + lone);
  for (size_t from = 0; from < n;) {
    const size_t lf = next('\n', from);
    out.append(data + from, lf - from);
    if (lf == n) break;
    if (lf == 0 || data[lf - 1] != '\r') out.push_back('\r');
    out.push_back('\n');
    from = lf + 1;
  }
  text = std::move(out);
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

// The request views the template in `template_bytes`, which must outlive it.
GenerationRequest BuildRequest(const Options& o, std::string& template_bytes) {
  CheckBound(o.start, o.letters, "--start");
  CheckBound(o.end, o.letters, "--end");
  GenerationRequest r;
  template_bytes = o.templateFile ? ReadTemplateFile(*o.templateFile) : o.templateText.value_or("");
  if (!plenwick::IsUtf8(template_bytes)) throw UsageError{"the template is not valid UTF-8"};
  UseLineBreaks(template_bytes, o.crlf);
  r.templateUtf8 = template_bytes;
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
  std::string template_bytes;
  const GenerationRequest request = BuildRequest(options, template_bytes);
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
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "plenwick-batch: out of memory\n");
    return kExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plenwick-batch: %s\n", e.what());
    return kExitUsage;
  }
}
