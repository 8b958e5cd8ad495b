#!/usr/bin/env bash
# Installs the build into a scratch folder and, with the build folder moved out of reach, runs
# the installed program end to end on a private X server and session bus, in a throwaway home:
# --help and --version without a display, the autostart entry's start (no window shown), a
# leader-key tap that opens a session, a tavlin:// URL through xdg-open's generic opener
# bringing the window forward, and a plain start. Then builds the Debian package and runs
# lintian, desktop-file-validate and appstreamcli over what is installed.
#
# Environment:
#   BUILD_DIR       build directory, relative to the repo root (default: build); built here
#                   when it has no build yet
#   SKIP_INSTALL=1  do not install packages
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

log() { printf '[install-check.sh] %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

# shellcheck source=lib/install.sh
source "$root/scripts/lib/install.sh"
if [[ ${SKIP_INSTALL:-0} == 1 ]]; then
  log "skipping package installation (SKIP_INSTALL=1)"
else
  install_missing
fi

build_dir=${BUILD_DIR:-build}
[[ $build_dir == /* ]] || build_dir="$root/$build_dir"
if [[ ! -f $build_dir/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLIN_SANITIZE=OFF
fi
cmake --build "$build_dir" --parallel "$(nproc)" --target tavlin tavlin_application tavlin_start tavlin_data

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavlin-install.XXXXXX")
moved=""
app_pid=""
# shellcheck source=lib/private-desktop.sh
source "$root/scripts/lib/private-desktop.sh"
restore_build() {
  if [[ -n $moved ]]; then mv -- "$moved" "$build_dir" && moved=""; fi
}
cleanup() {
  local status=$?
  set +e
  if [[ -n $app_pid ]]; then stop_pid "$app_pid" tavlin; fi
  stop_private_desktop
  restore_build
  rm -rf -- "$tmp"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# --- The installed tree ----------------------------------------------------------------------
dest="$tmp/root"
DESTDIR="$dest" cmake --install "$build_dir" --prefix /usr >/dev/null
log "installed files:"
(cd "$dest" && find . -mindepth 1 ! -type d | sort) >&2
if (cd "$dest" && find . -iname '*test*' -o -iname '*bench*' -o -iname '*fuzz*' | grep .); then
  die "tests, benchmarks or fuzzers were installed"
fi
bin="$dest/usr/bin"
exe="$bin/tavlin"
[[ -x $exe ]] || die "no usr/bin/tavlin installed"

moved="$build_dir.out-of-reach.$$"
mv -- "$build_dir" "$moved"

# --- --help, -h, --version: without a display or bus -----------------------------------------
no_desktop=(env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS)
for option in --help -h; do
  out=$("${no_desktop[@]}" "$exe" "$option") || die "tavlin $option failed"
  [[ $out == Usage:* && $out == *"tavlin ke key N"* ]] || die "tavlin $option printed: $out"
done
version=$("${no_desktop[@]}" "$exe" --version) || die "tavlin --version failed"
[[ $version =~ ^tavlin\ [0-9]+\.[0-9]+\.[0-9]+\ \([^\)]+\)$ ]] || die "tavlin --version printed: $version"
log "--help, -h: usage; --version: $version"

# --- The installed program on a private desktop ----------------------------------------------
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/runtime" XDG_DATA_DIRS="$dest/usr/share:/usr/share" PATH="$bin:$PATH"
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID \
  MATE_DESKTOP_SESSION_ID WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER
mkdir -p "$HOME" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_private_x "$tmp" cookie
start_private_bus "$tmp/dbus" "$tmp/bus"
# The desktop entry as a user's desktop knows it, the handler of tavlin:// URLs.
cp "$dest/usr/share/applications/tavlin.desktop" "$XDG_DATA_HOME/applications/"
xdg-mime default tavlin.desktop x-scheme-handler/tavlin

# Waits up to `seconds` for `command` to succeed.
wait_for() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 20; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
app_out="$tmp/app.out"
printed() { grep -qF -- "$1" "$app_out"; }
configuration_shown() { xdotool search --onlyvisible --name '^Configuration$' >/dev/null 2>&1; }
start_app() {
  : >"$app_out"
  "$@" >"$app_out" 2>&1 &
  app_pid=$!
  wait_for 30 printed "tavlin: ready" || { cat "$app_out" >&2; die "no \"tavlin: ready\" from: $*"; }
}
stop_app() {
  kill -TERM "$app_pid"
  wait "$app_pid" || die "tavlin did not end cleanly on SIGTERM"
  app_pid=""
}

# The autostart entry's command: everything runs, but no window shows.
read -r -a autostart <<<"$(sed -n 's/^Exec=//p' "$dest/usr/share/tavlin/tavlin-autostart.desktop")"
((${#autostart[@]} > 0)) || die "the autostart entry has no Exec line"
start_app "${autostart[@]}"
log "${autostart[*]}: ready"

# The leader key of the first start's configuration is Super alone: a tap opens a session, whose
# input window is the one window of the program on screen (none shows while it starts hidden).
shows_window() { xdotool search --onlyvisible --pid "$app_pid" >/dev/null 2>&1; }
! shows_window || die "the autostart entry's start showed a window"
xdotool key super
wait_for 10 shows_window || { cat "$app_out" >&2; die "a tap of the leader key opened no session"; }
xdotool key Escape
wait_for 10 eval '! shows_window' || die "Escape did not end the session"
log "a leader-key tap opened a session, Escape ended it"
! configuration_shown || die "the autostart entry's start showed the configuration window"

# xdg-utils' generic opener (no desktop named) hands the URL to the installed entry's command.
xdg-open tavlin://show-configuration-window || die "xdg-open tavlin://show-configuration-window failed"
wait_for 10 configuration_shown || { cat "$app_out" >&2; die "xdg-open did not bring the window forward"; }
log "xdg-open tavlin://show-configuration-window brought the window forward"
stop_app

# A plain start shows the window.
start_app tavlin
wait_for 10 configuration_shown || { cat "$app_out" >&2; die "a plain start showed no configuration window"; }
stop_app
log "tavlin: ready, its configuration window shown"
stop_private_desktop
restore_build

# --- The package and the validators ----------------------------------------------------------
for entry in "$dest/usr/share/applications/tavlin.desktop" "$dest/usr/share/tavlin/tavlin-autostart.desktop"; do
  desktop-file-validate "$entry" || die "desktop-file-validate: ${entry#"$dest"}"
done
log "desktop-file-validate: both entries valid"
appstreamcli validate --no-net "$dest"/usr/share/metainfo/*.metainfo.xml || die "appstreamcli validate failed"

rm -f "$build_dir"/tavlin_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null) || die "cpack -G DEB failed"
debs=("$build_dir"/tavlin_*.deb)
[[ -f ${debs[0]} ]] || die "cpack made no package"
log "package ${debs[0]#"$root"/}: $(dpkg-deb -f "${debs[0]}" Depends)"
lintian --fail-on error --suppress-tags-from-file /dev/null "${debs[0]}" || die "lintian reported errors"
log "lintian: no errors"
