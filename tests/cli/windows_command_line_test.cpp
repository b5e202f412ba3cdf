// What only a Windows process can give plenwick-batch.exe: a command line in
// UTF-16, which may hold a lone surrogate (no Linux command line can, and
// Linux's counterpart, bytes that are not UTF-8, never reach a Windows
// program as such). The program beside this test is started with
// CreateProcessW and its standard streams in files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace {

struct ProgramRun {
  DWORD status = 0;
  std::string out;
  std::string err;
};

std::wstring ProgramBesideThis() {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self(path, n);
  return self.substr(0, self.find_last_of(L"\\/") + 1) + L"plenwick-batch.exe";
}

HANDLE Inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the program with `arguments` appended to its name on the command line.
ProgramRun RunWith(const std::filesystem::path& dir, const std::wstring& arguments) {
  const HANDLE in = Inheritable(dir / "in", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE out = Inheritable(dir / "out", GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = Inheritable(dir / "err", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::wstring command = L"\"" + ProgramBesideThis() + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  ProgramRun run;
  if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &startup, &process) ==
      0) {
    run.status = 0xFFFFFFFF;
  } else {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &run.status);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  for (const HANDLE h : {in, out, err}) ::CloseHandle(h);
  run.out = plenwick::testing::ReadFile(dir / "out");
  run.err = plenwick::testing::ReadFile(dir / "err");
  return run;
}

TEST(WindowsCommandLine, IsReadAsUtf16AndWrittenAsUtf8) {
  const plenwick::testing::ScratchDir dir("plenwick-windows");
  ASSERT_FALSE(dir.path().empty());
  struct Case {
    const char* name;
    std::wstring arguments;
    DWORD status;
    std::string out;
    std::string err_part;
  };
  const Case cases[] = {
      {"ASCII, LF kept as LF", L"--template n{n} --variable {n} --start 1 --end 2", 0, "n1\nn2", ""},
      {"outside the system's code page", L"--template \"\u00e9\u6c49{n}\" --variable {n} --start 9 --end 9", 0,
       "\xC3\xA9\xE6\xB1\x89"
       "9",
       ""},
      {"a surrogate pair", L"--template \"\U0001F600{n}\" --variable {n} --start 1 --end 1", 0,
       "\xF0\x9F\x98\x80"
       "1",
       ""},
      {"--eol crlf", L"--template x{n} --variable {n} --start 1 --end 2 --eol crlf", 0, "x1\r\nx2", ""},
      // Linux's row gives bytes that are not UTF-8; this is Windows' one.
      {"a lone high surrogate", std::wstring(L"--template \"") + wchar_t(0xD800) + L"{n}\" --start 1 --end 2", 2, "",
       "UTF-8"},
      {"a lone low surrogate",
       std::wstring(L"--template {n} --variable \"{") + wchar_t(0xDC00) + L"}\" --start 1 --end 2", 2, "", "UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = RunWith(dir.path(), c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    if (c.err_part[0] == '\0') {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    }
  }
}

}  // namespace
