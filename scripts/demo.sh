#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs the reference host's demo: a whole conversation driven through the library.
# Usage: scripts/demo.sh [options of tqhost demo, e.g. --folder DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${TQ_JOBS:-$(( $(nproc) > 4 ? 4 : $(nproc) ))}
scripts/install-deps.sh linux tools
cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/linux -j"$jobs" --target tqhost
# The demo's files stay for a look in build/demo unless another folder is named.
case " $* " in
  *" --folder "*) exec build/linux/tools/tqhost/tqhost demo "$@" ;;
  *) rm -rf build/demo; exec build/linux/tools/tqhost/tqhost demo --folder build/demo "$@" ;;
esac
