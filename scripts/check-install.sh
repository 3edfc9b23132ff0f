#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the built library as a user of it would and uses the install: the documentation in place,
# the host guide's own CMake lines built against it, the example host built through find_package and
# through pkg-config, the install run by an unprivileged user over a root-owned prefix,
# the library reached through a symbolic link, the Windows example against the import library under
# Wine, and the header documentation through Doxygen.
# Usage: scripts/check-install.sh [linux] [windows] [docs]   (default: all three)
#   linux    needs build/linux (scripts/test.sh linux); windows needs build/windows
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=(linux windows docs)
jobs=${TQ_JOBS:-4}

# A folder of its own under /tmp, readable by everyone, removed at the end.
work=$(mktemp -d /tmp/tq-check-install.XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

say() { printf 'check-install: %s\n' "$*"; }
die() { printf 'check-install: FAILED: %s\n' "$*" >&2; exit 1; }

check_linux() {
  [ -d build/linux ] || die "build/linux is missing; run scripts/test.sh linux first"
  local prefix=$work/linux/prefix old_prefix
  # Configured for this prefix, as a real install is: the library records the install's lib folder
  # beside $ORIGIN, for a host that reaches it through a link from elsewhere. The build's own prefix is
  # put back afterwards; neither change relinks anything.
  old_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' build/linux/CMakeCache.txt)
  cmake -S . -B build/linux -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build build/linux -j"$jobs" >/dev/null
  cmake --install build/linux >/dev/null
  cmake -S . -B build/linux -DCMAKE_INSTALL_PREFIX="${old_prefix:-/usr/local}" >/dev/null
  say "installed into $prefix"
  for f in lib/libtqsessionmanager.so lib/libquenda.so lib/lumo/resources/tqconfig.xml lib/lumo/funclips/kavo \
           include/tqsessionmanager_version.h lib/cmake/TQSessionManager/TQSessionManagerConfig.cmake \
           lib/pkgconfig/tqsessionmanager.pc bin/tqhost; do
    [ -e "$prefix/$f" ] || die "the install has no $f"
  done

  local doc=$prefix/share/doc/TQSessionManager
  for f in html/index.html html/group__tq__sessions.html html/structHostEvent.html examples/CMakeLists.txt \
           examples/host.c examples/transfer.c host-guide.md; do
    [ -e "$doc/$f" ] || die "the install has no share/doc/TQSessionManager/$f (the HTML reference needs doxygen at configure time: scripts/install-deps.sh docs)"
  done
  grep -q 'pointers' "$doc/html/structHostEvent.html" || die "the HTML reference lacks HostEvent.pointers"
  for page in tqsessionmanager tqsessionmanager-errors HostEvent TQHostOps quenda_1609 TQSaveWholeSession; do
    [ -e "$prefix/share/man/man3/$page.3.gz" ] || die "the install has no manual page $page(3)"
  done

  # The host guide's own CMake lines, as a host copies them, build the example host against the install.
  mkdir -p "$work/linux/guide"
  sed -n '/^ *```cmake$/,/^ *```$/{/```/d;s/^  //;p}' docs/host-guide.md >"$work/linux/guide/CMakeLists.txt"
  grep -q '^find_package(TQSessionManager' "$work/linux/guide/CMakeLists.txt" ||
    die "the host guide has no find_package lines"
  cp examples/host.c "$work/linux/guide/"
  cmake -S "$work/linux/guide" -B "$work/linux/guide/build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/out" 2>&1 &&
    cmake --build "$work/linux/guide/build" >>"$work/out" 2>&1 || { cat "$work/out"; die "the host guide's CMake lines"; }
  say "the host guide's CMake lines build the example against the install"

  # The example host, both ways.
  cmake -S examples -B "$work/linux/example" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/linux/example" >/dev/null
  local pc_flags
  pc_flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs tqsessionmanager)
  # shellcheck disable=SC2086
  cc -std=c99 -Wall -Wextra -Werror -o "$work/linux/host-pc" examples/host.c $pc_flags
  local home=$work/linux/home
  mkdir -p "$home"
  HOME=$home XDG_DATA_HOME= XDG_DOCUMENTS_DIR= "$work/linux/example/host" >"$work/out" ||
    { cat "$work/out"; die "the example built with find_package"; }
  say "example through find_package: $(tail -1 "$work/out")"
  HOME=$home XDG_DATA_HOME= XDG_DOCUMENTS_DIR= "$work/linux/example/transfer" >"$work/out" ||
    { cat "$work/out"; die "the transfer example built with find_package"; }
  grep -q '^saved: .*ann and bob [0-9]*\.TQsession$' "$work/out" || { cat "$work/out"; die "the transfer example saved nothing"; }
  cc -std=c99 -Wall -Wextra -Werror -o "$work/linux/transfer-pc" examples/transfer.c $pc_flags
  HOME=$home XDG_DATA_HOME= XDG_DOCUMENTS_DIR= LD_LIBRARY_PATH=$prefix/lib "$work/linux/transfer-pc" >"$work/out" ||
    { cat "$work/out"; die "the transfer example built with pkg-config"; }
  say "transfer example through find_package and pkg-config: $(grep '^saved: ' "$work/out")"
  HOME=$home XDG_DATA_HOME= XDG_DOCUMENTS_DIR= LD_LIBRARY_PATH=$prefix/lib "$work/linux/host-pc" >"$work/out" ||
    { cat "$work/out"; die "the example built with pkg-config"; }
  say "example through pkg-config: $(tail -1 "$work/out")"

  # Reached through a symbolic link from another folder, the library still finds quenda and its lumo tree.
  mkdir -p "$work/linux/link"
  ln -s "$prefix/lib/libtqsessionmanager.so.1" "$work/linux/link/libtqsessionmanager.so.1"
  HOME=$home LD_LIBRARY_PATH=$work/linux/link "$work/linux/host-pc" >"$work/out" ||
    { cat "$work/out"; die "the library reached through a symbolic link"; }
  grep -qx "resources: $prefix/lib/lumo/resources" "$work/out" || die "through a link: $(head -3 "$work/out")"
  say "through a symbolic link: quenda and the lumo tree found"

  # An unprivileged user over a root-owned prefix: start-up, a session, a theme and a clip, with the
  # per-user folder in the user's data folder and nothing written into the install.
  if [ "$(id -u)" -ne 0 ]; then
    say "not root: the root-owned install is left out"
    return
  fi
  local user=nobody group
  group=$(id -gn "$user")
  local uhome=$work/linux/user-home
  mkdir -p "$uhome"
  chown "$user:$group" "$uhome"
  find "$prefix" -exec ls -ld {} + | sort >"$work/before"
  as_user() { setpriv --reuid="$user" --regid="$group" --clear-groups env -i PATH="$PATH" HOME="$uhome" "$@"; }
  as_user "$work/linux/example/host" zoe yan >"$work/out" 2>&1 || { cat "$work/out"; die "the unprivileged user"; }
  grep -qx "clip settings: $uhome/.local/share/lumo/funclips/zoe" "$work/out" ||
    die "the user's clip settings: $(grep 'clip settings' "$work/out")"
  [ -f "$uhome/.local/share/lumo/funclips/zoe/themes.cfg" ] || die "no themes.cfg in the user's data folder"
  grep -q '^copied clip: ' "$work/out" || die "no clip copied for the user"
  as_user env XDG_DATA_HOME="$uhome/data" "$work/linux/example/host" zoe yan >"$work/out" 2>&1 ||
    { cat "$work/out"; die "the unprivileged user with XDG_DATA_HOME"; }
  [ -f "$uhome/data/lumo/funclips/zoe/themes.cfg" ] || die "XDG_DATA_HOME is not taken"
  as_user "$prefix/bin/tqhost" --version >/dev/null || die "tqhost --version"
  as_user env TMPDIR="$uhome" "$prefix/bin/tqhost" demo --pace 0 >"$work/out" 2>&1 ||
    { cat "$work/out"; die "the installed tqhost demo"; }
  ls "$uhome" | grep -q '^tqhost-' && die "tqhost left its work folder behind"
  # The suite's own shared-install tests, which only such a user can run.
  as_user env TMPDIR="$uhome" build/linux/tests/tq_behaviour_tests --gtest_filter='SharedInstall.*' \
    >"$work/out" 2>&1 || { cat "$work/out"; die "the shared-install tests as an unprivileged user"; }
  grep -q '^\[  PASSED  \] 2 tests' "$work/out" && ! grep -q SKIPPED "$work/out" ||
    { cat "$work/out"; die "the shared-install tests did not run"; }
  find "$prefix" -exec ls -ld {} + | sort >"$work/after"
  diff "$work/before" "$work/after" >/dev/null || die "the unprivileged user changed the install"
  say "unprivileged user over a root-owned install: start-up, session, theme, clip, tqhost demo, SharedInstall tests"
}

check_windows() {
  [ -d build/windows ] || die "build/windows is missing; run scripts/test.sh windows first"
  cmake --build build/windows -j"$jobs" >/dev/null
  local prefix=$work/windows/prefix
  cmake --install build/windows --prefix "$prefix" >/dev/null
  for f in bin/TQSessionManager.dll bin/TQSessionManager.dll.debug bin/quenda.dll bin/lumo/resources/tqconfig.xml \
           lib/libTQSessionManager.dll.a lib/libquenda.dll.a lib/TQSessionManager.lib lib/quenda.lib \
           lib/TQSessionManager.def lib/quenda.def bin/tqhost.exe; do
    [ -e "$prefix/$f" ] || die "the Windows install has no $f"
  done
  # The DLL carries its version and no debug information of its own.
  local version
  version=$(sed -n 's/^#define TQ_VERSION_STRING "\([0-9.]*\)"/\1/p' include/tqsessionmanager_version.h)
  strings -el "$prefix/bin/TQSessionManager.dll" | grep -A1 -x FileVersion | grep -qx "$version" ||
    die "the DLL has no version resource of $version"
  if i686-w64-mingw32-objdump -h "$prefix/bin/TQSessionManager.dll" | grep -q '\.debug_'; then
    die "the installed DLL is not stripped"
  fi
  i686-w64-mingw32-gcc-posix -std=c99 -Wall -Wextra -Werror -I"$prefix/include" -o "$work/windows/host.exe" \
    examples/host.c -L"$prefix/lib" -lTQSessionManager -static-libgcc
  mkdir -p "$work/windows/documents"
  TQ_TEST_DOCUMENTS="Z:${work//\//\\}\\windows\\documents" \
    tests/support/win32/wine-run.sh build/windows/wine "$prefix/bin" "$work/windows/host.exe" >"$work/out" 2>&1 ||
    { cat "$work/out"; die "the Windows example under Wine"; }
  grep -q '^done' "$work/out" || { cat "$work/out"; die "the Windows example did not finish"; }
  say "Windows example through the import library, under Wine: $(tr -d '\r' <"$work/out" | tail -1)"
  i686-w64-mingw32-gcc-posix -std=c99 -Wall -Wextra -Werror -I"$prefix/include" -o "$work/windows/transfer.exe" \
    examples/transfer.c -L"$prefix/lib" -lTQSessionManager -lquenda -static-libgcc
  TQ_TEST_DOCUMENTS="Z:${work//\//\\}\\windows\\documents" \
    tests/support/win32/wine-run.sh build/windows/wine "$prefix/bin" "$work/windows/transfer.exe" >"$work/out" 2>&1 ||
    { cat "$work/out"; die "the Windows transfer example under Wine"; }
  grep -q '^saved: ' "$work/out" || { cat "$work/out"; die "the Windows transfer example saved nothing"; }
  say "Windows transfer example under Wine: $(tr -d '\r' <"$work/out" | grep '^saved: ')"
  # An import library made from the installed module-definition files alone, as an MSVC host makes its
  # own with lib /def, links the example too.
  mkdir -p "$work/windows/fromdef"
  i686-w64-mingw32-dlltool -d "$prefix/lib/TQSessionManager.def" -l "$work/windows/fromdef/libTQSessionManager.a"
  i686-w64-mingw32-gcc-posix -std=c99 -I"$prefix/include" -o "$work/windows/host-def.exe" examples/host.c \
    -L"$work/windows/fromdef" -lTQSessionManager -static-libgcc
  TQ_TEST_DOCUMENTS="Z:${work//\//\\}\\windows\\documents" \
    tests/support/win32/wine-run.sh build/windows/wine "$prefix/bin" "$work/windows/host-def.exe" >"$work/out" 2>&1 ||
    { cat "$work/out"; die "the example linked through the module-definition file"; }
  grep -q '^done' "$work/out" || { cat "$work/out"; die "the example linked through the .def did not finish"; }
  say "Windows example through an import library made from TQSessionManager.def: done"
  # The CMake package: the examples through find_package with the GNU toolchain link the .dll.a, and a
  # host built by a compiler of Microsoft's kind (clang for the MSVC target, linked by lld-link, which
  # like link.exe with /SAFESEH refuses import members without their exception-handler mark) gets the
  # .lib. That host needs no C runtime, only kernel32, whose MinGW import library gets the same mark here.
  cmake -S examples -B "$work/windows/example" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
    -DTQSessionManager_DIR="$prefix/lib/cmake/TQSessionManager" >/dev/null
  cmake --build "$work/windows/example" >"$work/out" 2>&1 || { cat "$work/out"; die "the examples through find_package"; }
  grep -q "$prefix/lib/libTQSessionManager\.dll\.a" "$work/windows/example/CMakeFiles/host.dir/linkLibs.rsp" ||
    die "the GNU build links $(cat "$work/windows/example/CMakeFiles/host.dir/linkLibs.rsp"), not the .dll.a"
  TQ_TEST_DOCUMENTS="Z:${work//\//\\}\\windows\\documents" \
    tests/support/win32/wine-run.sh build/windows/wine "$prefix/bin" "$work/windows/example/host.exe" >"$work/out" 2>&1 ||
    { cat "$work/out"; die "the example built through find_package"; }
  grep -q '^done' "$work/out" || { cat "$work/out"; die "the example built through find_package did not finish"; }
  say "Windows examples through find_package (GNU toolchain, libTQSessionManager.dll.a): done"
  i686-w64-mingw32-objcopy --add-symbol @feat.00=1,local /usr/i686-w64-mingw32/lib/libkernel32.a \
    "$work/windows/kernel32.lib"
  cmake -S tests/install/msvc -B "$work/windows/msvc" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86 \
    -DCMAKE_C_COMPILER=clang -DCMAKE_C_COMPILER_TARGET=i686-pc-windows-msvc -DCMAKE_C_COMPILER_WORKS=ON \
    -DCMAKE_C_FLAGS=-ffreestanding -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld-link \
    -DCMAKE_C_STANDARD_LIBRARIES="$work/windows/kernel32.lib" \
    -DTQSessionManager_DIR="$prefix/lib/cmake/TQSessionManager" >"$work/out" 2>&1 ||
    { cat "$work/out"; die "the MSVC-kind host does not configure"; }
  grep -qx "$prefix/lib/TQSessionManager.lib" "$work/windows/msvc/import-library.txt" ||
    die "the package gives an MSVC-kind compiler $(cat "$work/windows/msvc/import-library.txt"), not TQSessionManager.lib"
  cmake --build "$work/windows/msvc" >"$work/out" 2>&1 || { cat "$work/out"; die "the MSVC-kind host does not link"; }
  TQ_TEST_DOCUMENTS="Z:${work//\//\\}\\windows\\documents" \
    tests/support/win32/wine-run.sh build/windows/wine "$prefix/bin" "$work/windows/msvc/msvc_host.exe" >"$work/out" 2>&1 ||
    { cat "$work/out"; die "the MSVC-kind host under Wine"; }
  grep -q '^house clips: ' "$work/out" || { cat "$work/out"; die "the MSVC-kind host printed no folder"; }
  say "MSVC-kind host through find_package (TQSessionManager.lib, lld-link with /SAFESEH) under Wine: done"
  # The installed tqhost finds the library beside itself and leaves nothing in the temporary folder.
  local wine_tmp=build/windows/wine/prefix/drive_c/tmp before_tmp
  before_tmp=$(ls "$wine_tmp" 2>/dev/null | grep -c '^tqhost-demo-' || true)
  TQ_TEST_DOCUMENTS="Z:${work//\//\\}\\windows\\documents" \
    tests/support/win32/wine-run.sh build/windows/wine "$prefix/bin" "$prefix/bin/tqhost.exe" demo --pace 0 \
    >"$work/out" 2>&1 || { cat "$work/out"; die "the installed tqhost under Wine"; }
  if [ "$(ls "$wine_tmp" 2>/dev/null | grep -c '^tqhost-demo-' || true)" != "$before_tmp" ]; then
    die "the installed tqhost left its work folder in $wine_tmp"
  fi
  say "installed tqhost under Wine: $(tr -d '\r' <"$work/out" | grep 'steps done')"
}

check_docs() {
  command -v doxygen >/dev/null || die "doxygen is missing (scripts/install-deps.sh docs)"
  mkdir -p "$work/docs"
  (cat docs/Doxyfile; echo "OUTPUT_DIRECTORY = $work/docs") | doxygen - >"$work/out" 2>&1 ||
    { cat "$work/out"; die "Doxygen warns"; }
  say "Doxygen: the public headers are documented without a warning"
}

for part in "${parts[@]}"; do
  case "$part" in
    linux) check_linux ;;
    windows) check_windows ;;
    docs) check_docs ;;
    *) echo "check-install: unknown part $part" >&2; exit 2 ;;
  esac
done
say "all checks passed"
