#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds, for 32-bit Windows, what Debian ships no Windows build of: Expat, from Debian's own source
# package, with the same mingw-w64 toolchain as the library. GoogleTest needs nothing here: the tests
# build it from the sources that Debian's googletest package installs.
#
# Usage: scripts/build-windows-deps.sh [prefix]   (default: build/windows-deps/prefix)
#
# The source package is fetched through a private apt configuration whose only entries are deb-src twins
# of the machine's own Debian entries, so the machine's apt setup is left as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
prefix=${1:-$source_dir/build/windows-deps/prefix}
work=$(dirname "$prefix")
stamp=$prefix/.expat-built

if [ -f "$stamp" ] && [ -f "$prefix/lib/libexpat.a" ]; then
  echo "build-windows-deps: Expat for Windows is in $prefix ($(cat "$stamp"))"
  exit 0
fi
mkdir -p "$work"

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
rm -rf "$work/src"
mkdir -p "$work/src"
# Newest version first; a version whose files the archive no longer serves gives way to the next.
fetched=""
for version in $(apt-cache "${apt_private[@]}" showsrc expat | awk '/^Version:/ {print $2}' | sort -rVu); do
  if (cd "$work/src" && apt-get "${apt_private[@]}" source "expat=$version"); then
    fetched=$version
    break
  fi
  echo "build-windows-deps: expat $version could not be fetched, trying an older one" >&2
  rm -rf "$work/src" && mkdir -p "$work/src"
done
[ -n "$fetched" ] || { echo "build-windows-deps: no source package of expat could be fetched" >&2; exit 1; }
# Debian's orig tarball is upstream's repository, whose library lives in expat/; a release tarball has
# it at the top.
package_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'expat-*' | head -n1)
expat_src=$package_dir
[ -f "$expat_src/CMakeLists.txt" ] || expat_src=$package_dir/expat
[ -n "$package_dir" ] && [ -f "$expat_src/CMakeLists.txt" ] || {
  echo "build-windows-deps: the expat source package has no CMakeLists.txt" >&2
  exit 1
}

# --- Expat: static, with no tools, tests, examples or documentation -----------------------------------
rm -rf "$work/expat-build"
cmake -S "$expat_src" -B "$work/expat-build" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_TESTS=OFF \
  -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
# Debian builds Expat with autotools, which defines its switches as 1, and its patches test them so
# (#if XML_DTD == 1); Expat's CMake build defines them empty. Give them the autotools value.
config_header=$(find "$work/expat-build" -name expat_config.h | head -n1)
sed -i -E 's/^#define ([A-Z_]+)$/#define \1 1/' "$config_header"
cmake --build "$work/expat-build" -j"${TQ_JOBS:-4}"
cmake --install "$work/expat-build"
echo "expat $fetched" >"$stamp"
echo "build-windows-deps: $(cat "$stamp") installed for Windows in $prefix"
