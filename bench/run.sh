#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every benchmark of the library beside what it is measured against, built in Release, and one table of
# the ratios with their goals, each before and after: "after" is this tree, "before" the commit
# TQ_BENCH_BEFORE (default 363015d), built beside it in the same run (bench/before-tree.sh). Each ratio is
# taken from runs in which both of its sides ran side by side; where a path runs its program more than
# once, before and after take turns and the median counts.
# Usage: bench/run.sh [path...]   paths: config copy transfers archive storage (default: all)
#   config     tqconfig.xml load against xmlwf, time and peak memory, for each shape of file, before and
#              after (bench/config_vs_xmlwf.sh)
#   copy       one large clip against cp, and the clone on an XFS image as root (bench/copy_vs_cp.sh)
#   transfers  a progress report on the 19th of 19 transfers against one on a table of one, before and
#              after
#   archive    a whole saved conversation against cp -r of its clips, and the expansion per byte, before
#              and after (needs 1.2 GB in TMPDIR)
#   storage    listing and clearing 100,000 files against a readdir loop and rm -rf
#   chat       a 256 MB clip from ann to bob through a chat server against the curl tool alone, and what
#              the library's progress path costs each client (bench/chat_vs_curl.sh; needs 700 MB)
# TQ_BENCH_ROUNDS (default 3) sets how many turns before and after take.
set -euo pipefail
cd "$(dirname "$0")/.."
paths=("$@")
[ ${#paths[@]} -eq 0 ] && paths=(config copy transfers archive storage chat)
build=build/bench
logs=$build/run
jobs=${TQ_JOBS:-4}
before_ref=${TQ_BENCH_BEFORE-363015d}
rounds=${TQ_BENCH_ROUNDS:-3} # turns of before and after, for the paths that run a program of each

scripts/install-deps.sh linux bench tools chat
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
mkdir -p "$logs"
# The archive's files go to this disk (not a folder in memory), where a flush costs what it costs.
export TQ_BENCH_DISK=$PWD/$build/disk
mkdir -p "$TQ_BENCH_DISK"

rows=()
row() { rows+=("$(printf '| %-58s | %9s | %-22s |' "$1" "$2" "$3")"); }
# The first number after `key` on the line of `log` that holds `pattern`.
pick() { grep -m1 -- "$2" "$1" | sed -n "s/.*$3[^0-9]*\([0-9][0-9.]*\).*/\1/p"; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs `program` of this tree and of the tree before in turns, `rounds` times each, the order changing
# every round; each run's output goes to $logs/<path>-<side>-<round>.txt. `before` empty: this tree only.
takeTurns() {
  local path=$1 before=$2 after=$3
  shift 3
  local r side program
  rm -f "$logs/$path"-*.txt # no figure of an earlier run is taken for one of this run
  for ((r = 1; r <= rounds; r++)); do
    local sides=(after before)
    ((r % 2)) && sides=(before after)
    for side in "${sides[@]}"; do
      [ "$side" = before ] && [ -z "$before" ] && continue
      [ "$side" = before ] && program=$before || program=$after
      "$program" "$@" >"$logs/$path-$side-$r.txt" 2>&1
      cat "$logs/$path-$side-$r.txt" >&2
    done
  done
}
# The median over the rounds of one side of the number that `pick` finds.
pickMedian() {
  local path=$1 side=$2 r values=()
  shift 2
  for ((r = 1; r <= rounds; r++)); do
    [ -f "$logs/$path-$side-$r.txt" ] && values+=("$(pick "$logs/$path-$side-$r.txt" "$@")")
  done
  median "${values[@]}"
}
# The program `target` of the tree before, or nothing when no commit is set.
beforeProgram() {
  [ -n "$before_ref" ] && echo "$(bench/before-tree.sh --this-bench "$before_ref" "$1")/bench/$1"
  return 0
}

for path in "${paths[@]}"; do
  log=$logs/$path.txt
  echo "bench/run.sh: $path" >&2
  case "$path" in
    config)
      # Each shape of file, the load as it was (before) and as it is (load), in one run.
      TQ_BENCH_BEFORE=$before_ref bench/config_vs_xmlwf.sh 9 20 | tee "$log" >&2
      for shape in blocks levels deep texts; do
        for run in before load; do
          line=$(sed -n "/^shape $shape:/,/^shape /p" "$log" | grep -m1 "^  $run:" || true)
          label="configuration, 20 MB $shape, $([ "$run" = load ] && echo after || echo before)"
          row "$label: time / xmlwf" "$(echo "$line" | sed -n 's/.*time ratio: \([0-9.]*\).*/\1/p')" "at most 1.2"
          row "$label: peak memory / xmlwf" "$(echo "$line" | sed -n 's/.*peak ratio: \([0-9.]*\).*/\1/p')" "at most 1.2"
        done
      done
      ;;
    copy)
      bench/copy_vs_cp.sh 512 9 | tee "$log" >&2
      row "copy of one 512 MB clip / cp and sync" "$(pick "$log" 'goal: at most 1.05' 'ratio')" "at most 1.05"
      clone=$(pick "$log" 'library 1 GB / 16 MB' '16 MB:')
      row "clone on XFS, 1 GB / 16 MB (constant time: about 1)" "${clone:-not run}" "about 1 (not 64)"
      ;;
    transfers)
      # The ratio of one run: the medians of its interleaved repetitions, 19th of 19 over a table of one.
      takeTurns transfers "$(beforeProgram bench_transfers)" "$build/bench/bench_transfers" \
        --benchmark_filter=BM_ProgressReport --benchmark_repetitions=9 \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
      for side in before after; do
        for ((r = 1; r <= rounds; r++)); do
          f="$logs/transfers-$side-$r.txt"
          [ -f "$f" ] && awk '$1 == "BM_ProgressReport/1_median" { one = $4 } $1 == "BM_ProgressReport/19_median" { last = $4 }
                     END { if (one > 0) printf "ratio: %.2f\n", last / one }' "$f" >>"$f"
        done
        row "progress report, 19th of 19 / table of one, $side" "$(pickMedian transfers $side '^ratio' ':')" \
          "at most 1.15"
      done
      ;;
    archive)
      takeTurns archive "$(beforeProgram bench_archive)" "$build/bench/bench_archive"
      # Both sides of each ratio are durable when they end: the save and My Clips save flush what they
      # publish, cp -r is followed by sync -f and cp by sync of its file.
      for side in before after; do
        row "archive save, 10 MB and 1,000 clips / cp -r + sync -f, $side" \
          "$(pickMedian archive $side '^save' ':')" "at most 1.1"
      done
      row "My Clips save of a 100 KB clip / cp + sync FILE" "$(pickMedian archive after '^My Clips' ':')" \
        "at most 1.1"
      for side in before after; do
        row "archive expansion per byte, 100 MB / 1 MB, $side" "$(pickMedian archive $side '^expansion' ':')" \
          "at most 1.2"
      done
      ;;
    storage)
      "$build/bench/bench_storage" | tee "$log" >&2
      row "listing 100,000 files / readdir loop" "$(pick "$log" '^listing' '=')" "keep at the limit (1.06)"
      row "clearing 100,000 files / rm -rf" "$(pick "$log" '^clearing' '=')" "keep at the limit (0.87)"
      ;;
    chat)
      TQ_BENCH_BUILD=$build bench/chat_vs_curl.sh 256 3 | grep -v '^  \|^==\|^$\|^chat:\|^tqhost' | tee "$log" >&2
      row "chat, 256 MB ann to bob through the server / curl alone" "$(pick "$log" '^chat transfer' 'ratio')" "at most 1.05"
      row "progress path per chunk, upload / its transfer" "$(pick "$log" "ann's upload" 'ratio')" "report"
      row "progress path per chunk, download / its transfer" "$(pick "$log" "bob's download" 'ratio')" "report"
      ;;
    *) echo "bench/run.sh: unknown path $path" >&2; exit 2 ;;
  esac
done

printf '| %-58s | %9s | %-22s |\n' "path" "ratio" "goal"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..60})" "$(printf -- '-%.0s' {1..11})" "$(printf -- '-%.0s' {1..24})"
printf '%s\n' "${rows[@]}"
