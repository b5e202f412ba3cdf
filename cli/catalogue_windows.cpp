// The messages on Windows: English. Debian builds no libintl for MinGW-w64,
// and the catalogues' Chinese would need the console's code page besides.
#include "cli/messages.h"

namespace plenwick::cli {

void SetUpMessages() {}

const char* Tr(const char* english) { return english; }

}  // namespace plenwick::cli
