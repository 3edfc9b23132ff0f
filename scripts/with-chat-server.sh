#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command beside a throwaway chat server (scripts/chat-server.sh serve: a fresh folder, free ports)
# and stops the server when the command ends, whatever ends it: the command's exit, a signal to this
# script, or this script killed outright (the server then ends with it, through the kernel's
# parent-death signal).
#
#   scripts/with-chat-server.sh DIR CMD [ARGS...]
#
# The command sees the server's address in the environment (TQ_CHAT_DIR, TQ_CHAT_DOMAIN, TQ_CHAT_HOST,
# TQ_CHAT_PORT, TQ_CHAT_DIRECT_TLS_PORT, TQ_CHAT_HTTPS_PORT, TQ_CHAT_UPLOAD, TQ_CHAT_CA); its exit
# status is this script's.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: with-chat-server.sh DIR CMD [ARGS...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
shift
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

setpriv --pdeathsig TERM -- "$here/chat-server.sh" serve "$dir" >"$dir/serve.log" 2>&1 </dev/null &
serve=$!
trap 'kill "$serve" 2>/dev/null || true; wait "$serve" 2>/dev/null || true' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
"$here/chat-server.sh" wait-ready "$dir" "$serve" || { cat "$dir/serve.log" >&2; exit 1; }
set -a
# shellcheck disable=SC1091
. "$dir/server.env"
set +a
rc=0
"$@" || rc=$?
exit "$rc"
