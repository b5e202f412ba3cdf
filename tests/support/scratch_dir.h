// A fresh folder under /tmp (on Windows the user's temporary folder) for one
// test, removed with everything in it when the test ends (path() is empty
// when the folder could not be made), and whole files read and written as
// bytes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace plenwick::testing {

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix) {
#ifdef _WIN32
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100 && !error; ++attempt) {
      const std::filesystem::path candidate = base / (prefix + "-" + std::to_string(random() % 1000000000));
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate;
        return;
      }
    }
#else
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace plenwick::testing
