#!/usr/bin/env bash
# The download for Windows: cpack makes the zip in BUILD_DIR; it must hold
# plenwick-batch.exe, the command-line page, the Windows page and the
# licence, the .exe must need no DLL but the system's, and, unpacked, run.
# Usage: windows_zip_test.sh BUILD_DIR WINE OBJDUMP
set -euo pipefail
build=$1 wine=$2 objdump=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work/package" >/dev/null)
zips=("$work"/package/plenwick-batch-*-windows-x86_64.zip)
[[ -f ${zips[0]} ]] || { echo "no zip was made" >&2; exit 1; }
(cd "$work" && cmake -E tar xf "${zips[0]}")
top=$(basename "${zips[0]}" .zip)
got=$(cd "$work/$top" && find . -type f | sort | tr '\n' ' ')
want="./LICENSE ./command-line.md ./plenwick-batch.exe ./windows.md "
[[ $got == "$want" ]] || { echo "the zip holds: $got; expected: $want" >&2; exit 1; }
# Only the system's own libraries: the C and C++ runtimes are linked in.
dlls=$("$objdump" -p "$work/$top/plenwick-batch.exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u | tr '\n' ' ')
for dll in $dlls; do
  case $dll in
    kernel32.dll | msvcrt.dll | shell32.dll | user32.dll | advapi32.dll | api-ms-win-*) ;;
    *) echo "plenwick-batch.exe needs $dll, which a Windows user does not have" >&2; exit 1 ;;
  esac
done
out=$(cd "$work/$top" && "$wine" plenwick-batch.exe --template 'No.{n}' --variable '{n}' --start 1 --end 2 </dev/null)
[[ $out == $'No.1\nNo.2' ]] || { echo "the unpacked program wrote: $out" >&2; exit 1; }
echo "zip: $top.zip, $(stat -c %s "${zips[0]}") bytes; DLLs: $dlls"
