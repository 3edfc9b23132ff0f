#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds, for 32-bit Windows, what Debian ships no Windows build of, from Debian's own source packages,
# with the same mingw-w64 toolchain as the library, all static: Expat (for the library), and for the chat
# mode of tqhost libcurl (TLS through Schannel, the system's own), OpenSSL and libstrophe on it (the
# Schannel code of libstrophe takes no CA file and checks no certificate, so its TLS is OpenSSL's).
# GoogleTest needs nothing here: the tests build it from the sources that Debian's googletest package
# installs. Each library is built once per prefix: a stamp file beside it names the version.
#
# Usage: scripts/build-windows-deps.sh [prefix]   (default: build/windows-deps/prefix)
#
# The source packages are fetched through a private apt configuration whose only entries are deb-src
# twins of the machine's own Debian entries, so the machine's apt setup is left as it was. A package whose
# source this release's archive no longer serves comes from the current stable release's.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
prefix=${1:-$source_dir/build/windows-deps/prefix}
work=$(dirname "$prefix")
jobs=${TQ_JOBS:-4}
toolchain=$source_dir/cmake/toolchain-mingw-i686.cmake
cross=i686-w64-mingw32

built() { [ -f "$prefix/.$1-built" ] && [ -f "$prefix/lib/$2" ]; }
if built expat libexpat.a && built openssl libssl.a && built curl libcurl.a && built strophe libstrophe.a; then
  echo "build-windows-deps: in $prefix: $(cat "$prefix"/.{expat,openssl,curl,strophe}-built | paste -sd' ')"
  exit 0
fi
mkdir -p "$work" "$prefix"

# --- A private apt configuration with deb-src entries -------------------------------------------------
. /etc/os-release
codename=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
apt_dir=$work/apt
rm -rf "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
: >"$apt_dir/sources.list"

# Keeps, of every enabled deb entry, the suites of this release (codename, -updates, -security) and the
# main component, as deb-src. Other repositories carry no sources and are left out.
suite_re="^${codename}(-updates|-security)?$"
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  awk -v suite_re="$suite_re" '
    function flush() {
      if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no" && suites != "" && comps ~ /(^|[ \t])main([ \t]|$)/) {
        n = split(suites, s, /[ \t]+/); keep = ""
        for (i = 1; i <= n; i++) if (s[i] ~ suite_re) keep = keep (keep == "" ? "" : " ") s[i]
        if (keep != "") {
          print "Types: deb-src"; print "URIs: " uris; print "Suites: " keep; print "Components: main"
          if (signed != "") print "Signed-By: " signed
          print ""
        }
      }
      types = uris = suites = comps = signed = enabled = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^[ \t]+/, "")
      if (key == "types") types = $0; else if (key == "uris") uris = $0
      else if (key == "suites") suites = $0; else if (key == "components") comps = $0
      else if (key == "signed-by") signed = $0; else if (key == "enabled") enabled = tolower($0) }
    END { flush() }' "$file" >>"$apt_dir/sources.list.d/deb-src.sources"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  awk -v suite_re="$suite_re" '
    $1 == "deb" {
      i = 2; opts = ""
      if ($2 ~ /^\[/) { while (i <= NF) { opts = opts (opts == "" ? "" : " ") $i; if ($i ~ /\]$/) { i++; break } i++ } }
      uri = $i; suite = $(i + 1); main = 0
      for (k = i + 2; k <= NF; k++) if ($k == "main") main = 1
      if (suite ~ suite_re && main) print "deb-src " (opts == "" ? "" : opts " ") uri " " suite " main"
    }' "$file" >>"$apt_dir/sources.list"
done
if [ ! -s "$apt_dir/sources.list" ] && [ ! -s "$apt_dir/sources.list.d/deb-src.sources" ]; then
  echo "build-windows-deps: no Debian apt entry for $codename to derive a source entry from" >&2
  exit 1
fi

apt_private=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
             -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
             -o "Dir::State::Lists=$apt_dir/lists"
             -o "Dir::Cache=$apt_dir/cache"
             -o "Dir::State::extended_states=$apt_dir/extended_states"
             -o "APT::Sandbox::User=root")
apt-get "${apt_private[@]}" update

# The same entries for the current stable release, asked only for a package that this release's archive
# no longer serves the source of.
stable_dir=$work/apt-stable
stable_ready=""
apt_stable=(-o "Dir::Etc::SourceList=$stable_dir/sources.list"
            -o "Dir::Etc::SourceParts=$stable_dir/sources.list.d"
            -o "Dir::State::Lists=$stable_dir/lists"
            -o "Dir::Cache=$stable_dir/cache"
            -o "Dir::State::extended_states=$stable_dir/extended_states"
            -o "APT::Sandbox::User=root")
prepare_stable() {
  [ -n "$stable_ready" ] && return 0
  rm -rf "$stable_dir"
  mkdir -p "$stable_dir/lists/partial" "$stable_dir/cache/archives/partial" "$stable_dir/sources.list.d"
  sed -E "s/(^|[ \t])${codename}(-updates|-security)?([ \t]|$)/\1stable\2\3/g" \
    "$apt_dir/sources.list" >"$stable_dir/sources.list"
  sed -E "/^Suites:/ s/(^|[ \t])${codename}(-updates|-security)?([ \t]|$)/\1stable\2\3/g" \
    "$apt_dir/sources.list.d/deb-src.sources" >"$stable_dir/sources.list.d/deb-src.sources"
  apt-get "${apt_stable[@]}" update
  stable_ready=yes
}

# fetch PACKAGE: unpacks the newest source of PACKAGE that can be fetched into $work/src/PACKAGE and sets
# fetched (its version) and package_dir (its folder). Newest version first; a version whose files the
# archive no longer serves gives way to the next, and this release's gives way to stable's.
fetch() {
  local package=$1 config version
  fetched=""
  for config in private stable; do
    local -n opts=apt_$config
    [ "$config" = stable ] && prepare_stable
    for version in $(apt-cache "${opts[@]}" showsrc "$package" | awk '/^Version:/ {print $2}' | sort -rVu); do
      rm -rf "$work/src/$package" && mkdir -p "$work/src/$package"
      if (cd "$work/src/$package" && apt-get "${opts[@]}" source "$package=$version"); then
        fetched=$version
        break 2
      fi
      echo "build-windows-deps: $package $version could not be fetched, trying another" >&2
    done
  done
  [ -n "$fetched" ] || { echo "build-windows-deps: no source package of $package could be fetched" >&2; exit 1; }
  package_dir=$(find "$work/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n1)
}

# --- Expat: static, with no tools, tests, examples or documentation -----------------------------------
if ! built expat libexpat.a; then
  fetch expat
  # Debian's orig tarball is upstream's repository, whose library lives in expat/; a release tarball has
  # it at the top.
  expat_src=$package_dir
  [ -f "$expat_src/CMakeLists.txt" ] || expat_src=$package_dir/expat
  [ -f "$expat_src/CMakeLists.txt" ] || {
    echo "build-windows-deps: the expat source package has no CMakeLists.txt" >&2
    exit 1
  }
  rm -rf "$work/expat-build"
  cmake -S "$expat_src" -B "$work/expat-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
  # Debian builds Expat with autotools, which defines its switches as 1, and its patches test them so
  # (#if XML_DTD == 1); Expat's CMake build defines them empty. Give them the autotools value.
  config_header=$(find "$work/expat-build" -name expat_config.h | head -n1)
  sed -i -E 's/^#define ([A-Z_]+)$/#define \1 1/' "$config_header"
  cmake --build "$work/expat-build" -j"$jobs"
  cmake --install "$work/expat-build"
  echo "expat $fetched" >"$prefix/.expat-built"
fi

# --- OpenSSL, for libstrophe: the libraries alone, static, in C (its 32-bit assembly is written for ELF
# and does not assemble for PE). Nothing loads at run time: no engines, no modules, no DSO.
if ! built openssl libssl.a; then
  fetch openssl
  rm -rf "$work/openssl-build" && mkdir -p "$work/openssl-build"
  (cd "$work/openssl-build" &&
    "$package_dir/Configure" mingw --cross-compile-prefix="$cross-" --prefix="$prefix" --libdir=lib \
      --openssldir=/nonexistent no-shared no-tests no-module no-engine no-dso no-legacy no-asm &&
    make -j"$jobs" build_libs && make install_dev)
  echo "openssl $fetched" >"$prefix/.openssl-built"
fi

# --- libcurl: static, HTTP and HTTPS only, TLS through Schannel. The CA comes from the program (the
# account's CA file), never from a bundle path of the build machine.
if ! built curl libcurl.a; then
  fetch curl
  rm -rf "$work/curl-build"
  cmake -S "$package_dir" -B "$work/curl-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_NGHTTP2=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
  cmake --build "$work/curl-build" -j"$jobs"
  cmake --install "$work/curl-build"
  echo "curl $fetched" >"$prefix/.curl-built"
fi

# --- libstrophe: static, on Expat and OpenSSL, no compression. Its autotools files are not in the source
# package, so its library sources (Makefile.am's list) are compiled here directly.
if ! built strophe libstrophe.a; then
  fetch libstrophe
  src=$package_dir
  # Two slips of its Windows build: a POSIX header included outright, and a call that misses the
  # argument its function gained.
  sed -i 's|^#include <netinet/in.h>$|#ifndef _WIN32\n#include <netinet/in.h>\n#endif|' "$src/src/conn.c"
  sed -i 's/sock_error() == WSAEWOULDBLOCK/sock_error(NULL) == WSAEWOULDBLOCK/' "$src/src/resolver.c"
  sources=(auth conn crypto ctx deprecated event handler hash jid md5 rand resolver sasl scram sha1 sha256
           sha512 sock stanza tls util uuid compression_dummy tls_openssl parser_expat)
  objects=$work/strophe-build
  rm -rf "$objects" && mkdir -p "$objects"
  # What its configure script would find on mingw-w64: C99 snprintf and vsnprintf.
  printf '%s\n' "${sources[@]}" | xargs -P"$jobs" -I{} "$cross-gcc-posix" -O2 -Wall \
    -Werror=implicit-function-declaration -I"$src" -I"$src/src" -I"$prefix/include" -DXML_STATIC \
    -DHAVE_SNPRINTF -DHAVE_VSNPRINTF -D__USE_MINGW_ANSI_STDIO=1 -c "$src/src/{}.c" -o "$objects/{}.o"
  rm -f "$prefix/lib/libstrophe.a"
  "$cross-ar" rcs "$prefix/lib/libstrophe.a" $(printf "$objects/%s.o " "${sources[@]}")
  "$cross-ranlib" "$prefix/lib/libstrophe.a"
  install -m 644 "$src/strophe.h" "$prefix/include/strophe.h"
  echo "libstrophe $fetched" >"$prefix/.strophe-built"
fi

echo "build-windows-deps: in $prefix: $(cat "$prefix"/.{expat,openssl,curl,strophe}-built | paste -sd' ')"
