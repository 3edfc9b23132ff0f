#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the packages with CPack and uses them as their users would.
#   linux    the two Debian packages (libtqsessionmanager1, libtqsessionmanager-dev) from a build for the
#            /usr prefix: the development package holds the manual pages, the HTML reference and the
#            examples; lintian reports no error; both are installed with dpkg -i on this machine; the
#            example host is built against the system install through find_package and pkg-config and
#            run (as an unprivileged user when run as root, so that nothing is written into /usr); both
#            are removed again, whatever ends the run.
#   windows  the zip of build/windows (scripts/test.sh windows first): DLLs, import libraries for GNU
#            and Microsoft linkers, module-definition files, the CMake package, headers and tqhost.
# Usage: scripts/check-package.sh [linux] [windows]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=(linux windows)
jobs=${TQ_JOBS:-4}
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

say() { printf 'check-package: %s\n' "$*"; }
die() { printf 'check-package: FAILED: %s\n' "$*" >&2; exit 1; }

work=$(mktemp -d /tmp/tq-check-package.XXXXXX)
chmod 755 "$work"
installed=()
cleanup() {
  if [ ${#installed[@]} -gt 0 ]; then $SUDO dpkg -r "${installed[@]}" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

check_linux() {
  scripts/install-deps.sh linux package docs
  local build=build/package
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_TOOLS=OFF -DTQ_WERROR="${TQ_WERROR:-ON}" >/dev/null
  cmake --build "$build" -j"$jobs" >/dev/null
  rm -rf "$build/packages"
  (cd "$build" && cpack -G DEB >/dev/null)
  local runtime dev
  runtime=$(ls "$build"/packages/libtqsessionmanager1_*.deb)
  dev=$(ls "$build"/packages/libtqsessionmanager-dev_*.deb)
  for deb in "$runtime" "$dev"; do
    say "$(basename "$deb"):"
    dpkg-deb -c "$deb" | awk '{print "  " $6 ($1 ~ /^l/ ? " -> " $8 : "")}' | sed 's|^  \./|  /|' | grep -v '/$'
  done
  # The development package carries the manual pages, the HTML reference a page per group, and the
  # examples with their CMake project.
  dpkg-deb -c "$dev" | awk '{print $6}' | sed 's|^\./|/|' >"$work/dev-files"
  for f in /usr/share/man/man3/tqsessionmanager.3.gz /usr/share/man/man3/TQSaveWholeSession.3.gz \
           /usr/share/doc/TQSessionManager/html/index.html /usr/share/doc/TQSessionManager/html/group__tq__archive.html \
           /usr/share/doc/TQSessionManager/examples/CMakeLists.txt /usr/share/doc/TQSessionManager/examples/host.c; do
    grep -qx "$f" "$work/dev-files" || die "$(basename "$dev") has no $f"
  done
  # Errors fail the check; warnings are shown.
  lintian --allow-root "$runtime" "$dev" >"$work/lintian" 2>&1 || true
  sed 's/^/  lintian: /' "$work/lintian"
  ! grep -q '^E:' "$work/lintian" || die "lintian reports errors"
  say "lintian: no errors"

  for p in libtqsessionmanager1 libtqsessionmanager-dev; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      die "$p is installed on this machine already; the check would replace it"
    fi
  done
  installed=(libtqsessionmanager-dev libtqsessionmanager1)
  $SUDO dpkg -i "$runtime" "$dev" >/dev/null
  say "installed with dpkg -i"

  # The example host against the system install, both ways.
  cmake -S examples -B "$work/example" >/dev/null
  cmake --build "$work/example" >/dev/null
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -Werror -o "$work/host-pc" examples/host.c $(pkg-config --cflags --libs tqsessionmanager)
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -Werror -o "$work/transfer-pc" examples/transfer.c \
    $(pkg-config --cflags --libs tqsessionmanager)
  local home=$work/home run=()
  mkdir -p "$home"
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$home"
    run=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups)
  fi
  for host in "$work/example/host" "$work/host-pc"; do
    "${run[@]}" env -i PATH="$PATH" HOME="$home" "$host" >"$work/out" 2>&1 ||
      { cat "$work/out"; die "$(basename "$host") against the installed packages"; }
    grep -qx "resources: /usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/lumo/resources" "$work/out" ||
      { cat "$work/out"; die "the example does not use the installed lumo tree"; }
  done
  for host in "$work/example/transfer" "$work/transfer-pc"; do
    "${run[@]}" env -i PATH="$PATH" HOME="$home" "$host" >"$work/out" 2>&1 ||
      { cat "$work/out"; die "$(basename "$host") against the installed packages"; }
    grep -q '^saved: ' "$work/out" || { cat "$work/out"; die "$(basename "$host") saved no archive"; }
  done
  say "both examples through find_package and pkg-config against the packages: $(grep '^saved: ' "$work/out")"

  $SUDO dpkg -r "${installed[@]}" >/dev/null
  installed=()
  [ ! -e /usr/include/tqsessionmanager.h ] || die "dpkg -r left the headers behind"
  say "removed again"
}

check_windows() {
  [ -d build/windows ] || die "build/windows is missing; run scripts/test.sh windows first"
  cmake --build build/windows -j"$jobs" >/dev/null
  rm -rf build/windows/packages
  (cd build/windows && cpack -G ZIP >/dev/null)
  local zip
  zip=$(ls build/windows/packages/TQSessionManager-*-win32.zip)
  unzip -Z1 "$zip" >"$work/zip"
  say "$(basename "$zip"):"
  sed 's/^/  /' "$work/zip" | grep -v '/$'
  for f in bin/TQSessionManager.dll bin/quenda.dll bin/tqhost.exe bin/lumo/resources/tqconfig.xml \
           lib/libTQSessionManager.dll.a lib/libquenda.dll.a lib/TQSessionManager.lib lib/quenda.lib \
           lib/TQSessionManager.def lib/quenda.def lib/cmake/TQSessionManager/TQSessionManagerConfig.cmake \
           include/tqsessionmanager.h include/tqsessionmanager_host.h include/quenda.h \
           include/tqsessionmanager_version.h; do
    grep -q "/$f\$" "$work/zip" || die "the zip has no $f"
  done
  say "the zip holds the DLLs, both kinds of import library, .def files, the CMake package, headers and tqhost"
}

for part in "${parts[@]}"; do
  case "$part" in
    linux) check_linux ;;
    windows) check_windows ;;
    *) die "unknown part $part" ;;
  esac
done
