// The two ways reading the command line can fail, thrown by the readers of
// values and files and caught once, where the run's status is decided.
#pragma once

#include <string>

namespace plenwick::cli {

// A mistake in the command line: status 2.
struct UsageError {
  std::string message;
};

// A file that cannot be read or does not hold UTF-8: status 1.
struct InputError {
  std::string message;
};

}  // namespace plenwick::cli
