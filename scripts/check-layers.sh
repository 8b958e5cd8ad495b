#!/usr/bin/env bash
# Checks by grep the rules docs/ARCHITECTURE.md draws for the layers, and that no file names the
# requirements documents. Each finding is printed as file:line: text; any finding fails.
#
#   check-layers.sh   (from anywhere; it reads the files git tracks or would track)
#
# The folders and their order are those of the guide's "Layers" drawing; change both together.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

log() { printf '[check-layers.sh] %s\n' "$*" >&2; }

git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { log "error: $root is no git checkout"; exit 2; }

status=0
# report TITLE FINDINGS: prints the findings under their rule, if there are any.
report() {
  [[ -n $2 ]] || return 0
  log "$1:"
  printf '%s\n' "$2" >&2
  status=1
}

# matches PATTERN FILE...: file:line:text of the lines that match (none when there is no file).
matches() {
  local pattern=$1
  shift
  (($#)) || return 0
  grep -nIE -- "$pattern" "$@" || true
}

mapfile -t files < <(git ls-files --cached --others --exclude-standard | sort -u)
sources=()
for file in "${files[@]}"; do
  [[ -f $file && $file == src/* && $file =~ \.(h|cpp)$ ]] && sources+=("$file")
done

# The layer a path under src/ (or an include path) belongs to, and whether it is core: standard
# C++ without Qt, reaching the desktop only through the top of src/platform.
layers_awk='
function layer(path,    n, part) {
  sub(/^src\//, "", path)
  n = split(path, part, "/")
  if (part[1] == "platform") {
    if (n > 2 && part[2] ~ /^(linux|qt|x11|dbus)$/) return "platform/" part[2]
    return "platform"
  }
  if (n > 2 && ((part[1] == "engine" && part[2] == "ui") || (part[1] == "shortcutkit" && part[2] == "qt") || part[2] == "core"))
    return part[1] "/" part[2]
  return part[1]
}
function isCore(l) {
  return l ~ /^(platform|model|sandbox|shortcutkit|engine|actionediting\/core|configwindow\/core|flateditor\/core)$/
}
# The row of the drawing, from the bottom: a layer includes only its own row and those below.
function row(l) {
  if (l ~ /^platform/) return 0
  if (l == "model") return 1
  if (l == "shortcutkit") return 2
  if (l == "engine" || l == "sandbox") return 3
  if (l == "engine/ui" || l == "shortcutkit/qt") return 4
  if (l ~ /^actionediting/) return 5
  if (l ~ /^(configwindow|flateditor)/) return 6
  if (l == "app") return 7
  return -1
}
function window(l) { return l ~ /^configwindow/ ? "configwindow" : l ~ /^flateditor/ ? "flateditor" : "" }
'

# file:line:text of every quoted include that names a folder, and of every bracketed one that
# names a folder of ours.
includes=$(matches '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"]+/[^"]+"|<(platform|model|engine|sandbox|shortcutkit|actionediting|configwindow|flateditor|app)/[^>]+>)' "${sources[@]}")

# 1. Core without Qt: a core file includes only core headers (so no backend: platform/linux,
#    platform/qt, platform/x11, platform/dbus) and no Qt, X11, GLib/GIO or D-Bus header.
report "core code includes a header of a non-core layer or a backend" "$(
  awk -F: "$layers_awk"'
    { match($0, /["<][^">]+[">]/); included = substr($0, RSTART + 1, RLENGTH - 2)
      from = layer($1); to = layer(included)
      if (isCore(from) && !isCore(to)) print }' <<<"$includes"
)"
core_sources=()
for file in "${sources[@]}"; do
  case $file in
  src/platform/linux/* | src/platform/qt/* | src/platform/x11/* | src/platform/dbus/* | src/engine/ui/* | src/shortcutkit/qt/*) ;;
  src/platform/* | src/model/* | src/sandbox/* | src/shortcutkit/* | src/engine/* | src/*/core/*) core_sources+=("$file") ;;
  esac
done
report "core code includes a toolkit or desktop header" "$(
  matches '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q|Qt|X11/|xcb/|glib|gio/|gdk|dbus/|xkbcommon/xkbcommon-x11)' "${core_sources[@]}"
)"
core_cmake=()
for file in src/platform/CMakeLists.txt src/model/CMakeLists.txt src/sandbox/CMakeLists.txt src/shortcutkit/CMakeLists.txt \
  src/engine/CMakeLists.txt src/*/core/CMakeLists.txt; do
  [[ -f $file ]] && core_cmake+=("$file")
done
report "a core library links Qt, a backend or a desktop library" "$(
  matches 'Qt6?::|tavlin_platform_(linux|qt|x11|dbus)|PkgConfig::(X11|XI|XTST|XCB|GLIB|GIO|DBUS)\b' "${core_cmake[@]}"
)"

# 2. Downward only: a library includes only its own row of the drawing and those below (so
#    src/platform nothing from above it); the two windows never include each other.
report "a layer includes from a layer drawn above it" "$(
  awk -F: "$layers_awk"'
    { match($0, /["<][^">]+[">]/); included = substr($0, RSTART + 1, RLENGTH - 2)
      from = layer($1); to = layer(included)
      if (row(to) < 0) next # not one of ours (a system or generated header)
      if (row(from) < row(to) || (window(from) != "" && window(to) != "" && window(from) != window(to))) print }' <<<"$includes"
)"

# 3. Code, comments, tests, scripts and file names never name the requirements documents, by
#    name or by the numbers of their sections; only the guide (docs/) may. A line that names a
#    public standard ("the XDG Base Directory Specification") is passed over.
code=()
for file in "${files[@]}"; do
  # This script spells out the patterns it looks for.
  [[ -f $file && $file != docs/* && $file != scripts/check-layers.sh ]] && code+=("$file")
done
report "a file name names the requirements documents" "$(
  printf '%s\n' "${files[@]}" | grep -E '(^|[^A-Za-z])[Ss]pec([^a-z]|$)|[a-z]Spec([^a-z]|$)' || true
)"
report "a file names the requirements documents or their parts" "$(
  matches '(^|[^A-Za-z])([Ss]pecs?|SPECS?)([^a-z]|$)|[a-z]Specs?([^a-z]|$)|[Ss]pecifications?\b|\bParts? [0-9]+(\.[0-9]+)?\b|\bparts? [0-9]+\.[0-9]+\b' "${code[@]}" |
    grep -vE '(freedesktop|XDG|Desktop Entry|Base Directory|MIME|Associations|Icon Theme|EWMH|ICCCM|X11|XInput|D-Bus|RFC [0-9]|Unicode|ECMA|JSON) [^:]*[Ss]pecification' ||
    true
)"

# 4. One way to read a file, and files written in platform/files only: no stream, C file or Qt
#    file outside it. The instance lock opens its lock file itself (it never reads or writes it),
#    and qt::readImageFile decodes the bytes files::readFile read.
report "a file is read or written outside platform/files" "$(
  matches 'std::(i|o)?fstream|\b(fopen|fdopen|freopen)\(|(^|[^A-Za-z_>.:])::open(at)?\(|\bQFile[[:space:]]+[a-z]|\bQFile\(|QSaveFile|QImageReader|QSettings|mkstemp|(fs|filesystem)::(rename|copy_file)|[^A-Za-z_]::rename\(' "${sources[@]}" |
    grep -vE '^src/platform/files/|^src/app/InstanceLock\.cpp:.*::open\(|^src/platform/qt/ImageFile\.cpp:' || true
)"

# 5. Diagnostics through categories: only diag::printLine writes a diagnostic line. The
#    executable, its loader and the command-line client write their own few texts, and a fatal
#    error is told on standard error just before the process aborts.
report "a line is printed past diag::printLine" "$(
  matches 'std::(cout|cerr|clog)|\bq(Debug|Info|Warning|Critical)\b|\b(f|v)?printf\(|\bf?puts\(' "${sources[@]}" |
    grep -vE '^src/platform/base/Diagnostics\.cpp:|^src/app/(Application|ApplicationLoader|CommandLine)\.cpp:|^src/sandbox/OpenPanelManager\.cpp:.*Fatal error' ||
    true
)"

((status == 0)) && log "the layers hold"
exit "$status"
