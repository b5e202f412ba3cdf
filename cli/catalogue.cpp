// The messages' translations, read through gettext from the catalogues.
#include <libintl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <string>

#include "cli/messages.h"

namespace plenwick::cli {
namespace {

constexpr const char* kDomain = "plenwick-batch";

// The catalogues' folder from the program's own: installed or in the build
// tree, the program and its catalogues keep the same relative places.
std::string LocaleDir() {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return PLENWICK_LOCALEDIR;
  std::string dir(exe, static_cast<size_t>(n));
  dir.erase(dir.rfind('/') + 1);
  return dir + PLENWICK_LOCALEDIR_FROM_BINDIR;
}

}  // namespace

void SetUpMessages() {
  // Messages and the character set they are written in; the batch itself is
  // UTF-8 whatever the locale.
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  const int saved = errno;
  ::bindtextdomain(kDomain, LocaleDir().c_str());
  errno = saved;
}

const char* Tr(const char* english) { return ::dgettext(kDomain, english); }

}  // namespace plenwick::cli
