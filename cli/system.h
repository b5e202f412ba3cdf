// What the command line asks of the operating system, in one place: the
// POSIX calls (system.cpp) or Windows' (system_windows.cpp). Paths and
// arguments are UTF-8 on both.
//
// Rules that differ on Windows:
//   - The arguments are read as UTF-16 (GetCommandLineW, CommandLineToArgvW)
//     and turned into UTF-8; a lone surrogate stays invalid, so the run
//     refuses it as Linux refuses bytes that are not UTF-8.
//   - The standard streams are in binary mode: a LF is written as a LF.
//   - Ctrl+C, Ctrl+Break and the console closing take the place of the
//     terminating signals.
//   - ErrorText words an errno as glibc does, so a failure reads alike on
//     both systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plenwick::cli {

// The command line's arguments, the program's name first.
[[nodiscard]] std::vector<std::string> CommandLineArguments(int argc, char** argv);

// A standard stream the caller closed keeps its number, taken by something
// on which every read and write fails, so no file the run opens lands there:
// "-" never reads another list's file and the batch never goes into one.
void HoldClosedStandardStreams();

// An interrupted run leaves no temporary file behind and ends as the
// interruption would have ended it; once the output is in place there is
// nothing to undo and it ends with 0. An interruption the caller ignores
// stays ignored.
void HandleInterruptions();

// The words for `error`, an errno.
[[nodiscard]] const char* ErrorText(int error);

// Whether `fd` is a terminal (a console on Windows).
[[nodiscard]] bool IsTerminal(int fd);

// Seconds on a monotonic clock, cheap to read: a coarse one where there is one.
[[nodiscard]] double MonotonicSeconds();

// What a descriptor is open on, for telling whether two names are one file.
struct FileIdentity {
  bool regular = false;
  bool directory = false;
  uint64_t size = 0;  // a regular file's
  uint64_t device = 0;
  uint64_t inode = 0;
};

// An input file open for reading ("-": standard input, never closed).
struct InputDescriptor {
  int fd = -1;
  bool standardInput = false;
  FileIdentity identity;
  std::string error;  // why it cannot be opened or looked at; empty when open
};
[[nodiscard]] InputDescriptor OpenInput(const std::string& path);
// Closes a descriptor OpenInput opened (not standard input's).
void CloseInput(int fd);

// What `fd` is open on; false when it cannot be told.
[[nodiscard]] bool IdentityOf(int fd, FileIdentity* identity);

// Reads up to `capacity` bytes: the count, 0 at the end, or -errno.
[[nodiscard]] int64_t ReadSome(int fd, char* buffer, size_t capacity);

// Moves `fd` to its start; 0 or errno.
[[nodiscard]] int Rewind(int fd);

// Zeroed memory for `size` bytes, its pages provided in one call where the
// system can (the first touch of a fresh page is slow); nullptr when there
// is none. Given back with FreeProvided.
[[nodiscard]] void* ProvideMemory(size_t size);
void FreeProvided(void* memory, size_t size);

// Whether a file can be replaced (renamed over) while this process holds it
// open: on POSIX, not on Windows.
[[nodiscard]] bool ReplacesOpenFiles();

// Whether a part of an --output-each file's name (path_template.h) is one
// the system would not keep as it is written: never on POSIX; on Windows a
// part that holds \ : * ? " < > | (another folder, a drive, a stream), ends
// in a dot or a space (dropped by the system), or is a device's name (CON,
// PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, CONIN$, CONOUT$, in any case, with
// or without an extension).
[[nodiscard]] bool NameTheSystemReserves(std::string_view part);

// Makes standard input readable from its start again (see each_run.h): a
// regular file is seeked back to where it started; anything else is copied
// first into an unnamed temporary file. 0 or errno.
[[nodiscard]] int MakeStandardInputRewindable();
// Puts standard input back at that start; false when it cannot be.
[[nodiscard]] bool RewindStandardInput();

}  // namespace plenwick::cli
