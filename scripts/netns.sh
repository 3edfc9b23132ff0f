#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command in network, mount and process namespaces of its own: the network has the loopback
# interface only, so no packet of the command can leave the machine, and the names it looks up are
# answered by a resolver of the run's own on 127.0.0.1 (dnsmasq), never by the host's: resolv.conf,
# hosts and nsswitch.conf are files of DIR, bound over the system's inside the mount namespace only.
# The command's processes live in the process namespace, whose end (the command's end, or this script
# killed outright) ends every one of them, servers included.
#
#   scripts/netns.sh [--optional] [--address=/NAME/ADDR]... [--srv-host=SRV,TARGET,PORT]...
#                    [--local=/NAME/]... DIR CMD [ARGS...]
#
# --address, --srv-host and --local are dnsmasq's own options, as records of the resolver (a name and
# every name under it; a service record; a domain whose names it knows all of, so that any other name
# under it does not exist, where without it the resolver refuses to answer). Without any, no resolver
# runs and every look-up fails at once.
# The command sees TQ_NETNS=1. Its exit status is this script's. Where namespaces cannot be made (they
# need root, or user namespaces), the script says so and exits 77 (SKIPPED), or with --optional runs
# the command as it is (for tests that look up no name and talk to 127.0.0.1 only).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
flags=(--net --mount --pid --fork --kill-child --mount-proc)

die() {
  echo "netns: $*" >&2
  exit 1
}

inside=0
optional=0
records=()
while [ $# -gt 0 ]; do
  case "$1" in
    --inside) inside=1 ;;
    --optional) optional=1 ;;
    --address=/*/*) records+=("$1") ;;
    --srv-host=*) records+=("$1") ;;
    --local=/*/) records+=("$1") ;;
    --*) die "unknown option $1" ;;
    *) break ;;
  esac
  shift
done
[ $# -ge 2 ] || die "usage: netns.sh [--optional] [--address=/NAME/ADDR]... [--srv-host=...]... DIR CMD [ARGS...]"
dir=$1
shift

if [ "$inside" -eq 0 ]; then
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  why=""
  if ! command -v unshare >/dev/null; then
    why="unshare is missing (util-linux)"
  elif ! command -v ip >/dev/null; then
    why="ip is missing (iproute2)"
  elif ! out=$(unshare "${flags[@]}" true 2>&1); then
    why="no namespace can be made here: ${out:-unshare failed} (it needs root)"
  fi
  if [ -n "$why" ]; then
    if [ "$optional" -eq 1 ]; then
      echo "netns: $why; running without a namespace of its own" >&2
      exec "$@"
    fi
    echo "SKIPPED: $why"
    exit 77
  fi
  if [ ${#records[@]} -gt 0 ] && ! command -v dnsmasq >/dev/null; then
    echo "SKIPPED: dnsmasq is missing (scripts/install-deps.sh federation installs dnsmasq-base)"
    exit 77
  fi
  exec unshare "${flags[@]}" -- "$0" --inside "${records[@]}" "$dir" "$@"
fi

# Inside, as the first process of the new process namespace.
ip link set lo up
others=$(ip -o link show | awk -F': ' '$2 != "lo" { print $2 }')
[ -z "$others" ] || die "the namespace has other interfaces than loopback: $others"
addresses=$(ip -o addr show | awk '{ print $4 }' | grep -vxE '127\.0\.0\.1/8|::1/128' || true)
[ -z "$addresses" ] || die "the namespace has other addresses than loopback's: $addresses"

# The mount namespace starts with a copy of every mount, other tests' loop-mounted images among them.
# Held here, such an image would outlive its own test's unmount, and that test's next mount of it would
# find the old file system again: every mount of a loop device is let go in this namespace.
awk '{ split($0, halves, " - "); split(halves[2], after, " "); if (after[2] ~ /^\/dev\/loop/) print $5 }' \
  /proc/self/mountinfo | sort -r | while IFS= read -r point; do
  umount -l "$(printf '%b' "$point")" 2>/dev/null || true
done

# Name look-ups of every process here go to the resolver below, and to nothing of the host's.
printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:2\n' >"$dir/resolv.conf"
printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$dir/hosts"
printf '%s\n' 'passwd: files' 'group: files' 'shadow: files' 'hosts: files dns' 'networks: files' \
  'protocols: files' 'services: files' 'ethers: files' 'rpc: files' 'netgroup: files' >"$dir/nsswitch.conf"
chmod 644 "$dir/resolv.conf" "$dir/hosts" "$dir/nsswitch.conf"
for f in resolv.conf hosts nsswitch.conf; do
  # A resolv.conf that is a link (to a resolver daemon's file) is replaced where it points.
  [ -e "/etc/$f" ] || die "/etc/$f is missing: there is nothing to bind the namespace's own over"
  mount --bind "$dir/$f" "/etc/$f"
done

if [ ${#records[@]} -gt 0 ]; then
  rm -f "$dir/dnsmasq.log"
  # No upstream, no hosts file, only these records: a name it does not know is unknown.
  dnsmasq --keep-in-foreground --no-resolv --no-hosts --no-poll --bind-interfaces --listen-address=127.0.0.1 \
    --port=53 --user=nobody --group=nogroup --pid-file= --log-facility="$dir/dnsmasq.log" --log-queries \
    "${records[@]}" &
  first=${records[0]#--*=}
  first=${first#/}
  first=${first%%/*}
  first=${first%%,*}
  for _ in $(seq 50); do
    getent hosts "$first" >/dev/null && break
    sleep 0.1
  done
  getent hosts "$first" >/dev/null || die "the resolver does not answer for $first (see $dir/dnsmasq.log)"
fi

export TQ_NETNS=1
"$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null || true' TERM INT HUP
rc=0
wait "$child" || rc=$?
# A signal ended the wait: wait for the command itself.
while kill -0 "$child" 2>/dev/null; do
  wait "$child" || rc=$?
done
exit "$rc"
