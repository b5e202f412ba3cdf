#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree a desktop
# expects: both programs, the launcher entry, the AppStream metadata and the
# icons, with the entry and the metadata passing their validators, and the
# command line's manual page, bash completion and message catalogue.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

id=org.plenwick.Plenwick
expected=(
  bin/plenwick
  bin/plenwick-batch
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/plenwick.1.gz
  share/man/man1/plenwick-batch.1.gz
  share/bash-completion/completions/plenwick-batch
  share/locale/zh_CN/LC_MESSAGES/plenwick-batch.mo
)
for size in 16 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done

status=0
for file in "${expected[@]}"; do
  if [[ ! -s $prefix/$file ]]; then
    echo "missing from the installed tree: $file"
    status=1
  fi
done
for program in plenwick plenwick-batch; do
  [[ -x $prefix/bin/$program ]] || { echo "not executable: bin/$program"; status=1; }
done
((status == 0)) || exit 1

desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"

# The manual page renders, lists the options and keeps its Chinese examples;
# the completion loads and completes them.
manual=$(LC_ALL=C.UTF-8 man -l "$prefix/share/man/man1/plenwick-batch.1.gz" 2>/dev/null)
for text in --range 'EXIT STATUS' 'SEE ALSO' 'seq(1)' '-h, --help' '第一章' '壹 贰'; do
  grep -qF -- "$text" <<<"$manual" || { echo "the manual page does not render or lacks '$text'"; exit 1; }
done
completions=$(bash -c 'source "$1"; COMP_WORDS=(plenwick-batch --ra); COMP_CWORD=1; _plenwick_batch; echo "${COMPREPLY[*]}"' \
  _ "$prefix/share/bash-completion/completions/plenwick-batch")
[[ $completions == --range ]] || { echo "bash completion of --ra gave '$completions'"; exit 1; }

# One version everywhere: the metadata's release is the programs' version.
version=$("$prefix/bin/plenwick-batch" --version | awk '{print $2}')
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  { echo "metainfo release does not name version $version"; exit 1; }
[[ $("$prefix/bin/plenwick-batch" --template 'No.{n}' --variable '{n}' --start 1 --end 2) == $'No.1\nNo.2' ]] ||
  { echo "the installed plenwick-batch does not run"; exit 1; }
# The installed program finds its catalogue: Chinese under a Chinese locale
# (compiled here when the system lacks it), English under C.UTF-8.
localedef -i zh_CN -f UTF-8 "$prefix/zh_CN.UTF-8" >/dev/null 2>&1 ||
  { echo "localedef cannot build zh_CN.UTF-8"; exit 1; }
said=$(LOCPATH=$prefix LC_ALL=zh_CN.UTF-8 "$prefix/bin/plenwick-batch" --template '' --start 1 --end 2 2>&1) || true
[[ $said == "plenwick-batch: 没有数据源。" ]] || { echo "the installed plenwick-batch said '$said' in Chinese"; exit 1; }
said=$(LC_ALL=C.UTF-8 "$prefix/bin/plenwick-batch" --template '' --start 1 --end 2 2>&1) || true
[[ $said == "plenwick-batch: the template is empty" ]] || { echo "the installed plenwick-batch said '$said'"; exit 1; }
echo "installed tree complete"
