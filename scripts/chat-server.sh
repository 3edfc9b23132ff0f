#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The chat server that the chat client's tests, the conversation and the benchmarks talk to: Prosody from
# Debian, on 127.0.0.1 only, with a configuration, data folder, certificate authority and server
# certificate of its own in one folder (under the build folder), on ports that are free when it starts.
#
#   scripts/chat-server.sh start DIR                    make DIR, start the server, write DIR/server.env
#   scripts/chat-server.sh adduser DIR NAME PASSWORD_FILE   make NAME@localhost; the password is read from
#                                                       the file and never passed on a command line
#   scripts/chat-server.sh stop DIR                     stop the server that DIR holds (no error if none)
#   scripts/chat-server.sh serve DIR                    run it in the foreground until told to stop
#   scripts/chat-server.sh wait-ready DIR PID           wait until the serve of process PID is ready
#
# DIR/server.env holds shell assignments: TQ_CHAT_DOMAIN, TQ_CHAT_HOST, TQ_CHAT_PORT (client connections,
# TLS required), TQ_CHAT_HTTPS_PORT (the upload service), TQ_CHAT_UPLOAD (its address), TQ_CHAT_CA (the
# file that the clients check the server's certificate against) and TQ_CHAT_DIR.
# Prosody refuses to run as root; as root the server runs as the unprivileged user that Debian's package
# made (prosody), and DIR is given to that user. scripts/with-chat-server.sh starts and stops it around a
# command.
set -euo pipefail

die() {
  echo "chat-server: $*" >&2
  exit 1
}

[ $# -ge 2 ] || die "usage: chat-server.sh start|stop DIR | adduser DIR NAME PASSWORD_FILE"
action=$1
dir=$2
domain=localhost
upload=upload.localhost
host=127.0.0.1

command -v prosody >/dev/null || die "prosody is not installed (scripts/install-deps.sh chat)"

# As root, every Prosody process runs as the package's user.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=prosody --regid=prosody --init-groups -- "$@"
  else
    "$@"
  fi
}

# Ports that the kernel hands out as free; the server binds them a moment later. A port that another
# process takes meanwhile makes the start fail, and the start is tried again with new ports.
free_ports() {
  python3 - "$1" <<'EOF'
import socket, sys
socks = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
EOF
}

listening() {
  python3 - "$@" <<'EOF'
import socket, sys
for port in sys.argv[1:]:
    try:
        socket.create_connection(("127.0.0.1", int(port)), timeout=0.5).close()
    except OSError:
        sys.exit(1)
EOF
}

make_certificates() {
  local certs=$1
  mkdir -p "$certs"
  # A CA of this folder's own, and a server certificate that it signs for the name and the address the
  # clients connect to.
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
    -subj "/CN=tqsessionmanager test CA" -keyout "$certs/ca.key" -out "$certs/ca.pem" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -subj "/CN=$domain" -keyout "$certs/$domain.key" -out "$certs/$domain.csr" 2>/dev/null
  printf 'subjectAltName=DNS:%s,DNS:%s,IP:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    "$domain" "$upload" "$host" >"$certs/ext.cnf"
  openssl x509 -req -in "$certs/$domain.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" -CAcreateserial \
    -days 30 -extfile "$certs/ext.cnf" -out "$certs/$domain.crt" 2>/dev/null
  rm -f "$certs/$domain.csr" "$certs/ca.key" "$certs/ext.cnf" "$certs/ca.srl"
  chmod 600 "$certs/$domain.key"
}

write_config() {
  local c2s=$1 https=$2
  cat >"$dir/prosody.cfg.lua" <<EOF
-- Made by scripts/chat-server.sh for one run: loopback only, nothing outside this folder.
pidfile = "$dir/prosody.pid"
data_path = "$dir/data"
admin_socket = "$dir/prosody.sock"
log = { { levels = { min = "info" }, to = "file", filename = "$dir/prosody.log" } }

interfaces = { "$host" }
local_interfaces = { "$host" }
c2s_ports = { $c2s }
c2s_interfaces = { "$host" }
c2s_require_encryption = true
s2s_ports = {}
component_ports = {}
http_ports = {}
https_ports = { $https }
https_interfaces = { "$host" }
http_interfaces = { "$host" }
http_default_host = "$upload"
https_ssl = { certificate = "$dir/certs/$domain.crt", key = "$dir/certs/$domain.key" }

-- A test peer sends messages of some megabytes; the client must cope with them, so the server lets them
-- through. Nothing here is rate-limited: the tests bound their own traffic.
c2s_stanza_size_limit = 8 * 1024 * 1024
limits = {}
-- After a TLS read that leaves bytes in the TLS buffer, the server reads on after a timer, and timers
-- wait at least min_wait (1 ms by default), which holds an upload to about 5 MB/s. Without that floor
-- an upload over loopback runs at the speed of the disk.
network_settings = { min_wait = 0 }

authentication = "internal_hashed"
storage = "internal"
allow_registration = false
modules_enabled = { "roster", "saslauth", "tls", "disco", "ping", "posix", "admin_shell" }
modules_disabled = { "s2s", "offline" }

VirtualHost "$domain"
  ssl = { certificate = "$dir/certs/$domain.crt", key = "$dir/certs/$domain.key" }

Component "$upload" "http_file_share"
  ssl = { certificate = "$dir/certs/$domain.crt", key = "$dir/certs/$domain.key" }
  http_host = "$upload"
  http_external_url = "https://$domain:$https/"
  http_file_share_size_limit = 1024 * 1024 * 1024
  http_file_share_daily_quota = 16 * 1024 * 1024 * 1024
  http_file_share_expires_after = 86400
EOF
}

stop() {
  [ -f "$dir/server.pid" ] || return 0
  local pid
  pid=$(cat "$dir/server.pid" 2>/dev/null || true)
  rm -f "$dir/server.pid"
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

# Runs the server as a child of this shell until the server ends or this shell is told to stop. The
# server asks the kernel to end it when this shell ends (pdeathsig), so a run that is killed outright
# leaves no server listening.
serve() {
  find "$dir" -mindepth 1 -maxdepth 1 ! -name serve.log -exec rm -rf {} +
  mkdir -p "$dir/data"
  make_certificates "$dir/certs"
  local user=()
  if [ "$(id -u)" -eq 0 ]; then
    chown -R prosody:prosody "$dir"
    setpriv --reuid=prosody --regid=prosody --init-groups -- test -w "$dir/data" ||
      die "the user prosody cannot reach $dir (a folder above it is closed to other users)"
    user=(--reuid=prosody --regid=prosody --init-groups)
  fi
  local attempt c2s https
  pid=
  trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi; rm -f "$dir/server.env"; exit 0' TERM INT HUP
  for attempt in 1 2 3; do
    read -r c2s https < <(free_ports 2)
    write_config "$c2s" "$https"
    setpriv --pdeathsig KILL "${user[@]}" -- \
      prosody --config "$dir/prosody.cfg.lua" -F >>"$dir/prosody.out" 2>&1 </dev/null &
    pid=$!
    for _ in $(seq 100); do
      if listening "$c2s" "$https"; then
        printf '%s\n' "TQ_CHAT_DIR=$dir" "TQ_CHAT_DOMAIN=$domain" "TQ_CHAT_HOST=$host" "TQ_CHAT_PORT=$c2s" \
          "TQ_CHAT_HTTPS_PORT=$https" "TQ_CHAT_UPLOAD=$upload" "TQ_CHAT_CA=$dir/certs/ca.pem" >"$dir/server.env.part"
        mv "$dir/server.env.part" "$dir/server.env"
        wait "$pid" || true
        rm -f "$dir/server.env"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
    echo "chat-server: attempt $attempt did not come up; its log:" >&2
    tail -n 5 "$dir/prosody.log" "$dir/prosody.out" >&2 2>/dev/null || true
  done
  die "the server did not start"
}

# Waits until the serve running as process $1 has written server.env.
wait_ready() {
  local pid=$1
  for _ in $(seq 300); do
    [ -f "$dir/server.env" ] && return 0
    kill -0 "$pid" 2>/dev/null || die "the server did not start (see $dir/prosody.log)"
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  die "the server did not start within 30 s"
}

adduser() {
  local name=$1 file=$2
  [ -r "$file" ] || die "cannot read the password file $file"
  [[ "$name" =~ ^[a-z0-9][a-z0-9._-]*$ ]] || die "not a plain account name: $name"
  local password
  password=$(head -n 1 "$file")
  [ -n "$password" ] || die "the password file $file is empty"
  # prosodyctl asks for the password twice on its standard input.
  printf '%s\n%s\n' "$password" "$password" |
    as_server prosodyctl --config "$dir/prosody.cfg.lua" adduser "$name@$domain" >/dev/null 2>"$dir/adduser.err" ||
    die "could not make $name@$domain: $(tail -n 3 "$dir/adduser.err")"
  as_server test -f "$dir/data/$domain/accounts/$name.dat" || die "could not make $name@$domain"
}

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
case "$action" in
  start)
    stop
    # Detached from the caller's session: it runs until stop.
    setsid "$0" serve "$dir" >"$dir/serve.log" 2>&1 </dev/null &
    wait_ready $!
    echo $! >"$dir/server.pid"
    ;;
  serve) serve ;;
  wait-ready) wait_ready "$3" ;;
  stop) stop ;;
  adduser)
    [ $# -eq 4 ] || die "usage: chat-server.sh adduser DIR NAME PASSWORD_FILE"
    adduser "$3" "$4"
    ;;
  *) die "unknown action $action" ;;
esac
