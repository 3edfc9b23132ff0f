#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing need, when they are missing.
# Usage: scripts/install-deps.sh [linux] [bench] [i386] [windows] [browser] [tools] [fuzz] [pictures] [media]
#   [locales] [docs] [lint] [abi] [package] [chat] [federation]
#   (default: linux)
#   tools: what tqhost builds with; pictures: what the scripts that redraw the committed pictures run
#   (make-default-picture.sh, make-archive-images.sh); media: what remakes tqhost's sample movie and
#   picture; locales: the legacy locales that the text conversion is tested in (a Russian one in code
#   page 1251, a Japanese one in Shift_JIS) and that names in double-byte code pages are tested in (that
#   one, and a Chinese one each in GBK and Big5), made with localedef when the system lacks them
set -euo pipefail
groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(linux)

packages=()
for g in "${groups[@]}"; do
  case "$g" in
    # xfsprogs: the image that the power-cut sweep runs on (as root; elsewhere it skips).
    linux) packages+=(cmake make g++ libexpat1-dev googletest pkg-config xfsprogs) ;;
    # bench: Google Benchmark, and xmlwf (package expat) that the configuration load is timed against, with
    # GNU time for the peak memory of both; xfsprogs makes the image on which a copy is a clone.
    bench) packages+=(libbenchmark-dev expat time xfsprogs) ;;
    tools) packages+=(libcli11-dev libedit-dev pkg-config) ;;
    pictures) packages+=(python3 libjpeg-turbo-progs netpbm) ;;
    media) packages+=(ffmpeg) ;;
    # docs: Doxygen over the public headers (scripts/check-install.sh docs).
    docs) packages+=(doxygen) ;;
    # The browser test: Debian's chromium driven by playwright-core from npm (tests/browser). A node
    # that is already installed, with its npm, is kept.
    browser)
      packages+=(chromium fonts-dejavu-core)
      command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
      ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    # abi: the ABI check of the shared library against the description of the release (scripts/check-abi.sh).
    abi) packages+=(abigail-tools) ;;
    # package: the Debian package that CPack makes, checked by lintian (scripts/check-package.sh).
    package) packages+=(dpkg-dev lintian file) ;;
    # lint: the layout check of CI (scripts/check-format.sh).
    lint) packages+=(clang-format) ;;
    locales) packages+=(locales) ;;
    # chat: the chat mode of the reference host (libstrophe, libcurl), the server it talks to in tests,
    # the conversation and the benchmarks (Prosody, lua-unbound for its resolver, openssl for the
    # certificates that scripts/chat-server.sh makes), the hostile test peer (slixmpp), and xfsprogs for
    # the XFS image that the power-cut case of the hostile tests shuts down.
    chat) packages+=(prosody lua-unbound openssl libstrophe-dev libcurl4-openssl-dev python3 python3-slixmpp tmux
      xfsprogs) ;;
    # federation: the second chat server, of another make, that the federation test runs beside Prosody
    # (ejabberd), the resolver of the test's own network namespace (dnsmasq-base: the program without a
    # system service), a third-party client (go-sendxmpp), and ss that checks every listening socket.
    federation) packages+=(ejabberd dnsmasq-base go-sendxmpp iproute2 util-linux) ;;
    # The same suite built with -m32: multilib compilers, the i386 Expat and the reference host's libedit.
    i386) packages+=(g++-multilib libexpat1-dev:i386 libedit-dev:i386) ;;
    # The DLL cross-built with mingw-w64 and tested under Wine (32-bit); dpkg-dev unpacks the Expat
    # source package that scripts/build-windows-deps.sh builds for Windows; clang and lld build the
    # host of Microsoft's kind that scripts/check-install.sh links against the installed .lib.
    windows) packages+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 dpkg-dev clang lld) ;;
    *) echo "install-deps: unknown group $g" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  # Packages of the i386 architecture need it added to dpkg first.
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  # Another install on this machine (a second worktree's suite) may hold dpkg's lock: wait for it.
  apt=(apt-get -o DPkg::Lock::Timeout=600)
  $SUDO "${apt[@]}" update
  # Installing a chat server must not start the system's own instance of it, which would listen on every
  # address (ejabberd's with Erlang's port mapper beside it): a policy that forbids service starts holds
  # while the packages are installed.
  policy=""
  if printf '%s\n' "${missing[@]}" | grep -qxE 'prosody|ejabberd' && [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    trap '$SUDO rm -f "$policy"' EXIT
  fi
  $SUDO env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
  if [ -n "$policy" ]; then $SUDO rm -f "$policy"; fi
  # A policy that was there before and lets services start, or systemd starting units on its own, may
  # still have started the system's ejabberd and the port mapper beside it, on every address: they are
  # stopped, and kept from starting again. The tests run servers of their own, never the system's.
  if printf '%s\n' "${missing[@]}" | grep -qx ejabberd; then
    if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
      $SUDO systemctl disable --now ejabberd.service epmd.service epmd.socket 2>/dev/null || true
    fi
    # ejabberdctl stops the port mapper too when no other node uses it.
    if pgrep -u ejabberd >/dev/null 2>&1; then $SUDO ejabberdctl stop >/dev/null 2>&1 || true; fi
  fi
fi

for g in "${groups[@]}"; do
  if [ "$g" = locales ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    # locale -a names them in lower case (ru_RU.cp1251). Shift_JIS is not a superset of ASCII, which
    # localedef warns of; the locale is made all the same.
    # Each entry: the locale source, the character map, the name the locale is made under.
    for locale in ru_RU:CP1251:ru_RU.CP1251 ja_JP:SHIFT_JIS:ja_JP.SJIS zh_CN:GBK:zh_CN.GBK zh_TW:BIG5:zh_TW.BIG5; do
      IFS=: read -r source charmap name <<<"$locale"
      locale -a 2>/dev/null | grep -qixF "$name" && continue
      $SUDO localedef --no-warnings=ascii -i "$source" -f "$charmap" "$name"
    done
  fi
  # playwright-core as the lock file names it, installed again only when the lock file or package.json
  # is newer than what npm last installed (node_modules/.package-lock.json).
  if [ "$g" = browser ]; then
    browser=$(dirname "$0")/../tests/browser
    installed=$browser/node_modules/.package-lock.json
    if [ ! -e "$installed" ] || [ "$browser/package-lock.json" -nt "$installed" ] ||
      [ "$browser/package.json" -nt "$installed" ]; then
      (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error)
    fi
  fi
done
