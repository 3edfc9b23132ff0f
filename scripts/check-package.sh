#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the packages with CPack and uses them as their users would.
#   linux    the three Debian packages (libtqsessionmanager1, libtqsessionmanager-dev, tqhost) from a
#            build for the /usr prefix: the development package holds the manual pages, the HTML
#            reference and the examples; lintian reports no error; all are installed with dpkg -i on this
#            machine; the example host is built against the system install through find_package and
#            pkg-config and run, and the installed tqhost chats through the installed chat server (both as
#            an unprivileged user when run as root, so that nothing is written into /usr); all are
#            removed again, whatever ends the run.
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
chat_stop=()
cleanup() {
  if [ ${#chat_stop[@]} -gt 0 ]; then "${chat_stop[@]}" >/dev/null 2>&1 || true; fi
  if [ ${#installed[@]} -gt 0 ]; then $SUDO dpkg -r "${installed[@]}" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

check_linux() {
  scripts/install-deps.sh linux package docs tools chat
  local build=build/package
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_TOOLS=ON -DTQHOST_CHAT=ON -DTQ_WERROR="${TQ_WERROR:-ON}" >/dev/null
  cmake --build "$build" -j"$jobs" >/dev/null
  rm -rf "$build/packages"
  (cd "$build" && cpack -G DEB >/dev/null)
  local runtime dev tools
  runtime=$(ls "$build"/packages/libtqsessionmanager1_*.deb)
  dev=$(ls "$build"/packages/libtqsessionmanager-dev_*.deb)
  tools=$(ls "$build"/packages/tqhost_*.deb)
  dpkg-deb -f "$tools" Depends | grep -q "libtqsessionmanager1 (= " || die "tqhost does not depend on the library"
  for deb in "$runtime" "$dev" "$tools"; do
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
  lintian --allow-root "$runtime" "$dev" "$tools" >"$work/lintian" 2>&1 || true
  sed 's/^/  lintian: /' "$work/lintian"
  ! grep -q '^E:' "$work/lintian" || die "lintian reports errors"
  say "lintian: no errors"

  for p in libtqsessionmanager1 libtqsessionmanager-dev tqhost; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      die "$p is installed on this machine already; the check would replace it"
    fi
  done
  installed=(tqhost libtqsessionmanager-dev libtqsessionmanager1)
  $SUDO dpkg -i "$runtime" "$dev" "$tools" >/dev/null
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
  check_chat "$home" "${run[@]}"

  $SUDO dpkg -r "${installed[@]}" >/dev/null
  installed=()
  [ ! -e /usr/include/tqsessionmanager.h ] || die "dpkg -r left the headers behind"
  [ ! -e /usr/bin/tqhost ] || die "dpkg -r left tqhost behind"
  say "removed again"
}

# The installed tqhost and its chat server as a person uses them (a user of its own, HOME $1, through the
# command $2...): the server started in its default folder, two accounts, a short conversation with a
# picture, the server stopped. A watcher that ends with this script stops the server whatever ends it.
check_chat() {
  local home=$1
  shift
  local as=("$@" env -i PATH="$PATH" HOME="$home")
  local page
  for page in tqhost tqhost-chat-server; do
    if command -v man >/dev/null; then
      man -w "$page" >/dev/null 2>&1 || die "man finds no page $page"
    else
      [ -f "/usr/share/man/man1/$page.1.gz" ] || die "the package has no manual page $page"
    fi
  done
  local state=$home/.local/state/tqhost-chat-server
  chat_stop=(/usr/bin/tqhost-chat-server stop "$state")
  setpriv --pdeathsig TERM -- bash -c 'trap "\"\$@\"; exit 0" TERM; while :; do sleep 1; done' stop \
    "${chat_stop[@]}" 2>/dev/null &
  local guard=$!
  "${as[@]}" tqhost-chat-server start >"$work/out" 2>&1 || { cat "$work/out"; die "tqhost-chat-server start"; }
  sed 's/^/  /' "$work/out"
  grep -q "listens on 127.0.0.1 only" "$work/out" || die "the chat server does not say where it listens"
  local user
  for user in ann bob; do
    "${as[@]}" tqhost-chat-server account "$user" >"$work/out" 2>&1 ||
      { cat "$work/out"; die "tqhost-chat-server account $user"; }
  done
  local port https
  port=$(sed -n 's/^port = //p' "$state/accounts/ann.account")
  https=$(sed -n 's/^upload-origin = .*://p' "$state/accounts/ann.account")
  ss -Hltn "( sport = :$port or sport = :$https )" | awk '{print $4}' | grep -q -v '^127\.0\.0\.1:' &&
    die "the chat server listens beyond loopback"
  local chat=$home/chat
  "${as[@]}" mkdir -p "$chat"
  "${as[@]}" cp /usr/share/tqsessionmanager/media/sample.jpg "$chat/view.jpg"
  printf '%s\n' 'wait-online bob 60' 'say bob Hello from the package' 'send bob view.jpg' \
    'wait-text bob 60 arrived' quit | "${as[@]}" tee "$chat/ann.steps" >/dev/null
  printf '%s\n' 'wait-online ann 60' 'wait-text ann 60 Hello from the package' 'wait-clip ann 60' \
    'expect-file ann view.jpg' 'say ann The picture arrived' quit | "${as[@]}" tee "$chat/bob.steps" >/dev/null
  local pids=() status=0
  for user in ann bob; do
    "${as[@]}" /usr/bin/tqhost --folder "$chat/$user" chat --account "$state/accounts/$user.account" \
      --script "$chat/$user.steps" >"$work/$user.out" 2>&1 &
    pids+=($!)
  done
  wait "${pids[0]}" || status=1
  wait "${pids[1]}" || status=1
  [ "$status" -eq 0 ] || { sed 's/^/  ann | /' "$work/ann.out"; sed 's/^/  bob | /' "$work/bob.out"; die "the installed tqhost could not chat"; }
  "${chat_stop[@]}"
  chat_stop=()
  kill "$guard" 2>/dev/null || true
  wait "$guard" 2>/dev/null || true
  ! ss -Hltn "( sport = :$port or sport = :$https )" | grep -q . || die "the chat server still listens after its stop"
  say "the installed tqhost: ann and bob chatted and sent a picture through the installed chat server"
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
  # tqhost.exe carries its chat libraries inside (static) and loads the library at run time: it imports
  # DLLs that come with Windows and nothing else, and runs its chat mode from the unpacked zip.
  rm -rf "$work/zip-tree" && mkdir -p "$work/zip-tree"
  unzip -q -d "$work/zip-tree" "$zip"
  local exe imports foreign
  exe=$(find "$work/zip-tree" -path '*/bin/tqhost.exe' | head -n1)
  imports=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}')
  foreign=$(grep -vxE 'kernel32\.dll|user32\.dll|shell32\.dll|advapi32\.dll|msvcrt\.dll|ws2_32\.dll|crypt32\.dll|bcrypt\.dll|secur32\.dll|iphlpapi\.dll|dnsapi\.dll' \
    <<<"$imports" || true)
  [ -z "$foreign" ] || die "tqhost.exe needs DLLs that do not come with Windows: $(tr '\n' ' ' <<<"$foreign")"
  tests/support/win32/wine-run.sh build/windows/wine "$(dirname "$exe")" "$exe" --help >"$work/out" 2>&1 ||
    { cat "$work/out"; die "tqhost.exe from the zip does not run"; }
  grep -q '^ *chat' "$work/out" || { cat "$work/out"; die "tqhost.exe in the zip has no chat mode"; }
  say "tqhost.exe in the zip has its chat mode and imports only system DLLs: $(tr '\n' ' ' <<<"$imports")"
}

for part in "${parts[@]}"; do
  case "$part" in
    linux) check_linux ;;
    windows) check_windows ;;
    *) die "unknown part $part" ;;
  esac
done
