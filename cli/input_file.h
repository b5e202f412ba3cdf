// Reading the files the command line names, and the line breaks of the texts
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plenwick::cli {

struct InputFile {
  std::string bytes;
  std::string error;  // why the file could not be read; empty when it was
};

// The whole file, read once into one buffer ("-": standard input), without a
// UTF-8 byte-order mark at its start. A folder, a missing or unreadable file,
// or one too large for memory gives the reason and no bytes.
[[nodiscard]] InputFile ReadInputFile(const std::string& path);

// A file's bytes, read once into memory that stays where it is: a regular
// file goes into pages provided in one call (the first touch of a fresh page
// is slow), anything else ("-" for standard input) is read as ReadInputFile
// reads it. A UTF-8 byte-order mark at the start is left out. The bytes stay
// valid while the object lives.
class FileBytes {
 public:
  // The bytes, or why the file could not be read (error() not empty).
  [[nodiscard]] static std::unique_ptr<FileBytes> Open(const std::string& path);
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  [[nodiscard]] std::string_view bytes() const { return bytes_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  FileBytes() = default;

  void* map_ = nullptr;
  size_t mapped_ = 0;
  std::string read_;  // the bytes when not in map_
  std::string_view bytes_;
  std::string error_;
};

// A file read as the run goes, in pieces ("-": standard input), without a
// UTF-8 byte-order mark at its start. A folder, or a missing or unreadable
// file, gives the reason at once.
class FileStream {
 public:
  [[nodiscard]] static std::unique_ptr<FileStream> Open(const std::string& path);
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  ~FileStream();

  [[nodiscard]] const std::string& error() const { return error_; }
  // The path it was opened with.
  [[nodiscard]] const std::string& path() const { return path_; }
  // Reads up to `capacity` bytes: the count, 0 at the end, or -errno.
  int64_t Read(char* buffer, size_t capacity);
  // Whether it was read to its end without giving a byte: a list with no lines.
  [[nodiscard]] bool ReadEmpty() const { return ended_ && !given_; }

  // Whether it is the regular file `device`/`inode` (through any name, or
  // on standard input; on Windows the volume and file index).
  [[nodiscard]] bool IsFile(uint64_t device, uint64_t inode) const {
    return regular_ && device_ == device && inode_ == inode;
  }
  // Reads the rest of the file into memory now, before anything can change
  // it; Read then gives those bytes. Returns why it could not be read, or
  // an empty text.
  [[nodiscard]] std::string ReadWhole();

 private:
  FileStream() = default;
  int64_t ReadPiece(char* buffer, size_t capacity);
  int64_t ReadHeld(char* buffer, size_t capacity);

  int fd_ = -1;
  bool regular_ = false;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  std::string whole_;  // after ReadWhole: the bytes Read has not given yet, from held_
  size_t held_ = 0;
  bool holding_ = false;
  bool close_ = false;
  bool started_ = false;  // whether the byte-order mark was looked for
  bool given_ = false;    // whether Read gave a byte
  bool ended_ = false;    // whether Read came to the end
  std::string path_;
  std::string error_;
};

// Every CR LF and lone LF of `text` becomes the chosen line break, in place
// where it can; lone CRs stay.
void UseLineBreaks(std::string& text, bool crlf);

}  // namespace plenwick::cli
