// The Windows side of system.h.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cwctype>
#include <random>

#include "cli/each_output.h"
#include "cli/messages.h"
#include "cli/system.h"
#include "textfile/output_target.h"
#include "textfile/windows_text.h"
#include "textfile/write_all.h"

namespace plenwick::cli {
namespace {

int64_t g_stdin_start = 0;
// The standard streams the caller closed, held by a handle that reads and
// writes nothing.
bool g_held_closed[3] = {false, false, false};

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Ctrl+C, Ctrl+Break, the console closed, the user logging off or the
// system shutting down: the temporary file goes, and the default handler
// then ends the process as it would have.
BOOL WINAPI RemoveTemporaryOnInterruption(DWORD) {
  if (OutputCommitted()) ::ExitProcess(0);
  RemovePendingTemporaryFile();
  RemovePendingEachTemporary();
  return FALSE;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return args;
}

void HoldClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE || handle == reinterpret_cast<HANDLE>(-2) || handle == nullptr) {
      // A handle with no access to anything: every read and write fails.
      const HANDLE none =
          ::CreateFileW(L"NUL", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      const int held =
          none == INVALID_HANDLE_VALUE ? -1 : ::_open_osfhandle(reinterpret_cast<intptr_t>(none), _O_BINARY);
      if (held >= 0 && held != fd) {
        ::_dup2(held, fd);
        ::_close(held);
      }
      g_held_closed[fd] = true;
    }
    // Bytes as they are: no LF becomes CR LF, no Ctrl+Z ends the input.
    ::_setmode(fd, _O_BINARY);
  }
}

void HandleInterruptions() { ::SetConsoleCtrlHandler(RemoveTemporaryOnInterruption, TRUE); }

const char* ErrorText(int error) {
  // glibc's words, where the C runtime's differ or are missing.
  switch (error) {
    case ENOENT: return "No such file or directory";
    case EACCES: return "Permission denied";
    case EEXIST: return "File exists";
    case EISDIR: return "Is a directory";
    case ENOTDIR: return "Not a directory";
    case ENOSPC: return "No space left on device";
    case EILSEQ: return "Invalid or incomplete multibyte or wide character";
    case EINVAL: return "Invalid argument";
    case ELOOP: return "Too many levels of symbolic links";
    case ENAMETOOLONG: return "File name too long";
    case EROFS: return "Read-only file system";
    case EBADF: return "Bad file descriptor";
    case EPIPE: return "Broken pipe";
    case EIO: return "Input/output error";
    case ENOMEM: return "Cannot allocate memory";
    case EMFILE: return "Too many open files";
    case EFBIG: return "File too large";
    case ENOTEMPTY: return "Directory not empty";
    case EPERM: return "Operation not permitted";
    case ECANCELED: return "Operation canceled";
    case ENXIO: return "No such device or address";
    default: return std::strerror(error);
  }
}

bool IsTerminal(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(HandleOf(fd), &mode) != 0;
}

double MonotonicSeconds() { return static_cast<double>(::GetTickCount64()) / 1000; }

bool IdentityOf(int fd, FileIdentity* identity) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return false;
  *identity = {};
  if (::GetFileType(handle) != FILE_TYPE_DISK) return true;
  // A file without an identity (wine's standard streams on a Unix file
  // give none) is read as a stream is, and is no other file.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) return true;
  identity->directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  identity->regular = !identity->directory;
  identity->size = identity->regular ? (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow : 0;
  identity->device = info.dwVolumeSerialNumber;
  identity->inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

InputDescriptor OpenInput(const std::string& path) {
  InputDescriptor input;
  input.standardInput = path == "-";
  if (input.standardInput) {
    input.fd = 0;
  } else {
    std::wstring wide;
    if (!WideFromUtf8(path, &wide)) {
      input.error = ErrorText(EILSEQ);
      return input;
    }
    // A folder opens too (backup semantics), to be named as one.
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      input.error = ErrorText(ErrnoOf(::GetLastError()));
      return input;
    }
    input.fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (input.fd < 0) {
      ::CloseHandle(handle);
      input.error = ErrorText(EMFILE);
      return input;
    }
  }
  if (!IdentityOf(input.fd, &input.identity)) {
    input.error = ErrorText(ErrnoOf(::GetLastError()));
  } else if (input.identity.directory) {
    input.error = Tr("it is a directory");
  }
  return input;
}

void CloseInput(int fd) {
  if (fd >= 0) ::_close(fd);
}

int64_t ReadSome(int fd, char* buffer, size_t capacity) {
  // As a read of a closed descriptor fails (the handle's own error varies).
  if (fd >= 0 && fd <= 2 && g_held_closed[fd]) return -EBADF;
  const auto count = static_cast<unsigned>(std::min(capacity, size_t{INT_MAX}));
  const int n = ::_read(fd, buffer, count);
  return n < 0 ? -errno : n;
}

int Rewind(int fd) { return ::_lseeki64(fd, 0, SEEK_SET) == 0 ? 0 : errno; }

void* ProvideMemory(size_t size) { return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void FreeProvided(void* memory, size_t) { ::VirtualFree(memory, 0, MEM_RELEASE); }

bool ReplacesOpenFiles() { return false; }

bool NameTheSystemReserves(std::string_view part) {
  if (part.find_first_of("\\:*?\"<>|") != std::string_view::npos) return true;
  if (part.back() == '.' || part.back() == ' ') return true;
  std::string stem(part.substr(0, part.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (stem == device) return true;
  }
  // COM1..COM9 and LPT1..LPT9, and their superscript forms ¹ ² ³.
  if (stem.size() >= 4 && (stem.starts_with("COM") || stem.starts_with("LPT"))) {
    const std::string_view number = std::string_view(stem).substr(3);
    if (number.size() == 1 && number[0] >= '1' && number[0] <= '9') return true;
    if (number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3") return true;
  }
  return false;
}

int MakeStandardInputRewindable() {
  FileIdentity identity;
  if (!IdentityOf(0, &identity)) return EBADF;
  if (identity.regular) {
    g_stdin_start = ::_lseeki64(0, 0, SEEK_CUR);
    return g_stdin_start < 0 ? errno : 0;
  }
  // A copy in the temporary folder that the system removes once the run
  // ends, however it ends.
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return ENOENT;
  static std::mt19937_64 random{std::random_device{}()};
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    wchar_t name[40];
    std::swprintf(name, 40, L".plenwick-stdin-%08llx", static_cast<unsigned long long>(random() & 0xFFFFFFFF));
    handle = ::CreateFileW((std::wstring(folder) + name).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return ErrnoOf(::GetLastError());
  }
  if (handle == INVALID_HANDLE_VALUE) return EEXIST;
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return EMFILE;
  }
  char buffer[65536];
  for (;;) {
    const int n = ::_read(0, buffer, sizeof buffer);
    if (n == 0) break;
    const int error = n < 0 ? errno : WriteAll(fd, std::string_view(buffer, static_cast<size_t>(n)));
    if (error != 0) {
      ::_close(fd);
      return error;
    }
  }
  if (::_dup2(fd, 0) != 0) {
    const int error = errno;
    ::_close(fd);
    return error;
  }
  ::_close(fd);
  g_stdin_start = 0;
  return ::_lseeki64(0, 0, SEEK_SET) < 0 ? errno : 0;
}

bool RewindStandardInput() {
  FileIdentity identity;
  if (!IdentityOf(0, &identity) || !identity.regular) return true;
  return ::_lseeki64(0, g_stdin_start, SEEK_SET) >= 0;
}

}  // namespace plenwick::cli
