#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A chat server of one's own for `tqhost chat`: Prosody from Debian, on 127.0.0.1 only, with the
# configuration, data, certificate authority and server certificate of its own in one folder. Installed
# with tqhost's package as tqhost-chat-server; in the source tree it is scripts/chat-server.sh.
#
#   start [DIR]            start the server that keeps its state in DIR, made when missing: its CA and
#                          certificate, its accounts, offline messages and uploads, and its ports (taken
#                          again when they are free). Prints where it listens and what it made.
#   stop [DIR]             stop it (no error when none runs)
#   status [DIR]           say whether it runs, and where it listens
#   account NAME [DIR]     make NAME@localhost with a new random password, and write DIR/accounts/
#                          NAME.account (ready for `tqhost chat --account`) and NAME.password (mode 0600);
#                          an account that exists keeps its password (--new-password gives it a new one)
#   adduser DIR NAME PASSWORD_FILE   make NAME@localhost with the password that the file holds
#   serve DIR              a throwaway server in the foreground: DIR is emptied first, and the server
#                          runs until this process is told to stop (scripts/with-chat-server.sh)
#   wait-ready DIR PID     wait until the serve of process PID is ready
#
# DIR defaults to build/chat-server in the source tree and to $XDG_STATE_HOME/tqhost-chat-server
# (~/.local/state/tqhost-chat-server) when installed.
# DIR/server.env holds shell assignments while the server runs: TQ_CHAT_DOMAIN, TQ_CHAT_HOST,
# TQ_CHAT_PORT (client connections, STARTTLS required), TQ_CHAT_DIRECT_TLS_PORT (client connections
# over direct TLS, `tls = direct` in an account file), TQ_CHAT_HTTPS_PORT (the upload service),
# TQ_CHAT_UPLOAD (its address), TQ_CHAT_CA (the file that the clients check the server's certificate
# against), TQ_CHAT_DIR and TQ_CHAT_SERVE_PID (the serving process: SIGUSR1 restarts the server).
# A password is never given on a command line, where every user of the machine could read it: it goes to
# the server's tool through a pipe, and lives in files that only their owner may read.
# TQ_CHAT_KEY, when set, is the kind of key of the CA and the server as openssl's -newkey names it
# (rsa:2048) in place of P-256: Wine's check of a certificate chain fails an ECDSA signature whose r or s
# is shorter than 32 bytes, so the tests of Windows clients under Wine take RSA.
# Prosody refuses to run as root; as root the server runs as the unprivileged user that Debian's package
# made (prosody), and DIR is given to that user (its accounts folder stays the caller's).
set -euo pipefail

prog=$(basename "$0")
here=$(cd "$(dirname "$0")" && pwd)

die() {
  echo "$prog: $*" >&2
  exit 1
}

usage="usage: $prog start|stop|status [DIR] | account NAME [DIR] [--new-password]
       $prog adduser DIR NAME PASSWORD_FILE | serve DIR | wait-ready DIR PID"
[ $# -ge 1 ] || die "$usage"
action=$1
shift
domain=localhost
upload=upload.localhost
host=127.0.0.1
# How long the certificates hold, and how long before their end a start makes new ones.
cert_days=365
renew_days=7

default_dir() {
  if [ -f "$here/../CMakeLists.txt" ] && [ -f "$here/with-chat-server.sh" ]; then
    echo "$here/../build/chat-server"
  else
    echo "${XDG_STATE_HOME:-$HOME/.local/state}/tqhost-chat-server"
  fi
}

for tool in prosody openssl python3; do
  command -v "$tool" >/dev/null ||
    die "$tool is not installed (Debian's package $tool; in the source tree scripts/install-deps.sh chat)"
done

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

# Whether the ports can be bound now, as the server binds them (SO_REUSEADDR: a port whose last
# connections wait out their close is free to it).
ports_free() {
  python3 - "$@" <<'EOF'
import socket, sys
for port in sys.argv[1:]:
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", int(port)))
    except OSError:
        sys.exit(1)
    finally:
        s.close()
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
  rm -rf "$certs"
  mkdir -p "$certs"
  # A CA of this folder's own, and a server certificate that it signs for the name and the address the
  # clients connect to. The CA's key is dropped once it has signed, so that nothing else can be signed
  # with it; new certificates come with a new CA.
  local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1)
  [ -z "${TQ_CHAT_KEY:-}" ] || key=(-newkey "$TQ_CHAT_KEY")
  openssl req -x509 "${key[@]}" -nodes -days "$cert_days" \
    -subj "/CN=tqhost chat server CA" -keyout "$certs/ca.key" -out "$certs/ca.pem" 2>/dev/null
  openssl req "${key[@]}" -nodes \
    -subj "/CN=$domain" -keyout "$certs/$domain.key" -out "$certs/$domain.csr" 2>/dev/null
  printf 'subjectAltName=DNS:%s,DNS:%s,IP:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    "$domain" "$upload" "$host" >"$certs/ext.cnf"
  openssl x509 -req -in "$certs/$domain.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" -CAcreateserial \
    -days "$cert_days" -extfile "$certs/ext.cnf" -out "$certs/$domain.crt" 2>/dev/null
  rm -f "$certs/$domain.csr" "$certs/ca.key" "$certs/ext.cnf" "$certs/ca.srl"
  chmod 600 "$certs/$domain.key"
}

# Whether the kept certificates serve for a while yet.
certificates_good() {
  local certs=$1
  [ -f "$certs/ca.pem" ] && [ -f "$certs/$domain.crt" ] && [ -f "$certs/$domain.key" ] || return 1
  local seconds=$((renew_days * 86400))
  openssl x509 -checkend "$seconds" -noout -in "$certs/ca.pem" >/dev/null 2>&1 &&
    openssl x509 -checkend "$seconds" -noout -in "$certs/$domain.crt" >/dev/null 2>&1
}

write_config() {
  local c2s=$1 https=$2 direct=$3
  cat >"$dir/prosody.cfg.lua" <<EOF
-- Made by $prog for the folder it lies in: loopback only, nothing outside this folder.
pidfile = "$dir/prosody.pid"
data_path = "$dir/data"
admin_socket = "$dir/prosody.sock"
log = { { levels = { min = "info" }, to = "file", filename = "$dir/prosody.log" } }

interfaces = { "$host" }
local_interfaces = { "$host" }
c2s_ports = { $c2s }
c2s_interfaces = { "$host" }
c2s_require_encryption = true
-- Clients that speak TLS from the first byte (direct TLS), with the same certificate.
c2s_direct_tls_ports = { $direct }
c2s_direct_tls_interfaces = { "$host" }
c2s_direct_tls_ssl = { certificate = "$dir/certs/$domain.crt", key = "$dir/certs/$domain.key" }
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
-- offline: a message to someone who is away waits on the server and is delivered when they log in, as
-- on any server that people use; a clip's message waits the same way, and its file waits on the upload
-- service below.
-- smacks: stream management, so that a client whose connection was cut resumes its stream where the
-- server kept it (for ten minutes), losing nothing that was sent either way meanwhile.
modules_enabled = { "roster", "saslauth", "tls", "disco", "ping", "posix", "admin_shell", "offline", "smacks" }
modules_disabled = { "s2s" }

VirtualHost "$domain"
  ssl = { certificate = "$dir/certs/$domain.crt", key = "$dir/certs/$domain.key" }

-- An upload stays four weeks, so that a clip sent to someone who is away for a while is still there when
-- its waiting message reaches them; all uploads together are held to 32 GB.
Component "$upload" "http_file_share"
  ssl = { certificate = "$dir/certs/$domain.crt", key = "$dir/certs/$domain.key" }
  http_host = "$upload"
  http_external_url = "https://$domain:$https/"
  http_file_share_size_limit = 1024 * 1024 * 1024
  http_file_share_daily_quota = 16 * 1024 * 1024 * 1024
  http_file_share_global_quota = 32 * 1024 * 1024 * 1024
  http_file_share_expires_after = 28 * 86400
EOF
}

# The folder that a start keeps or a throwaway serve empties, given to Prosody's user as root. Its
# accounts folder (account files and passwords) stays the caller's and is closed to everyone else.
prepare() {
  local keep=$1
  if [ "$keep" = yes ]; then
    rm -f "$dir/server.env" "$dir/prosody.pid" "$dir/prosody.sock" "$dir/made"
  else
    find "$dir" -mindepth 1 -maxdepth 1 ! -name serve.log -exec rm -rf {} +
  fi
  mkdir -p "$dir/data"
  if [ "$keep" = yes ] && certificates_good "$dir/certs"; then
    made_certs=kept
  else
    make_certificates "$dir/certs"
    made_certs=made
  fi
  if [ "$(id -u)" -eq 0 ]; then
    find "$dir" -path "$dir/accounts" -prune -o -exec chown prosody:prosody {} +
    setpriv --reuid=prosody --regid=prosody --init-groups -- test -w "$dir/data" ||
      die "the user prosody cannot reach $dir (a folder above it is closed to other users)"
  fi
}

# Writes DIR/accounts/NAME.account for the server's current ports. The password file and the CA are
# named by their full paths, so that the account file may be copied elsewhere.
write_account() {
  local name=$1
  local file=$dir/accounts/$name.account
  cat >"$file.part" <<EOF
# $name@$domain on the chat server in $dir; written again when its ports change.
address = $name@$domain
host = $host
port = $TQ_CHAT_PORT
password-file = $dir/accounts/$name.password
ca-file = $dir/certs/ca.pem
upload-origin = https://$domain:$TQ_CHAT_HTTPS_PORT
EOF
  mv "$file.part" "$file"
}

# Starts Prosody in the background with this folder's configuration; it ends with this shell.
run_prosody() {
  setpriv --pdeathsig KILL "${user[@]}" -- \
    prosody --config "$dir/prosody.cfg.lua" -F >>"$dir/prosody.out" 2>&1 </dev/null &
}

# Runs the server as a child of this shell until the server ends or this shell is told to stop. The
# server asks the kernel to end it when this shell ends (pdeathsig), so a run that is killed outright
# leaves no server listening. $1 is yes for a start that keeps its state.
serve() {
  local keep=$1
  prepare "$keep"
  local user=()
  [ "$(id -u)" -eq 0 ] && user=(--reuid=prosody --regid=prosody --init-groups)
  local attempt c2s="" https="" direct="" ports=new
  if [ "$keep" = yes ] && [ -f "$dir/ports" ]; then
    read -r c2s https direct <"$dir/ports" || true
    # A folder from before the direct TLS port keeps its other ports and takes a new one for it.
    [ -n "$direct" ] || [ -z "$https" ] || read -r direct < <(free_ports 1)
    if [ -n "$c2s" ] && [ -n "$https" ] && [ -n "$direct" ] && ports_free "$c2s" "$https" "$direct"; then
      ports=reused
    else
      ports="moved from $c2s, $https and $direct, which another program holds"
    fi
  fi
  pid=
  trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi; rm -f "$dir/server.env"; exit 0' TERM INT HUP
  for attempt in 1 2 3; do
    [ "$ports" = reused ] && [ "$attempt" -eq 1 ] || read -r c2s https direct < <(free_ports 3)
    write_config "$c2s" "$https" "$direct"
    [ "$(id -u)" -ne 0 ] || chown prosody:prosody "$dir/prosody.cfg.lua"
    run_prosody
    pid=$!
    for _ in $(seq 100); do
      if listening "$c2s" "$https" "$direct"; then
        TQ_CHAT_PORT=$c2s
        TQ_CHAT_HTTPS_PORT=$https
        if [ "$keep" = yes ]; then
          echo "$c2s $https $direct" >"$dir/ports"
          local account
          for account in "$dir"/accounts/*.account; do
            [ -e "$account" ] || continue
            account=$(basename "$account" .account)
            write_account "$account"
          done
          printf 'certificates=%q\nports=%q\n' "$made_certs" "$ports" >"$dir/made"
        fi
        printf '%s\n' "TQ_CHAT_DIR=$dir" "TQ_CHAT_DOMAIN=$domain" "TQ_CHAT_HOST=$host" "TQ_CHAT_PORT=$c2s" \
          "TQ_CHAT_DIRECT_TLS_PORT=$direct" "TQ_CHAT_HTTPS_PORT=$https" "TQ_CHAT_UPLOAD=$upload" \
          "TQ_CHAT_CA=$dir/certs/ca.pem" "TQ_CHAT_SERVE_PID=$$" >"$dir/server.env.part"
        mv "$dir/server.env.part" "$dir/server.env"
        # SIGUSR1 restarts the server in place, on the same ports with the same data, as a server that
        # people use is restarted: the clients' connections and transfers are cut.
        restart=no
        trap 'restart=yes; kill "$pid" 2>/dev/null || true' USR1
        while true; do
          wait "$pid" || true
          # A signal ends the wait, not the server.
          ! kill -0 "$pid" 2>/dev/null || continue
          [ "$restart" = yes ] || break
          restart=no
          echo "$prog: restarting the server" >>"$dir/prosody.out"
          run_prosody
          pid=$!
          for _ in $(seq 100); do
            if listening "$c2s" "$https" "$direct" || ! kill -0 "$pid" 2>/dev/null; then break; fi
            sleep 0.1
          done
          # Told again meanwhile, it goes round once more.
          [ "$restart" = yes ] || listening "$c2s" "$https" "$direct" || break
        done
        rm -f "$dir/server.env"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
    [ "$ports" = reused ] && ports="moved from $c2s, $https and $direct, which the server could not take"
    echo "$prog: attempt $attempt did not come up; its log:" >&2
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

running() {
  [ -f "$dir/server.pid" ] && [ -f "$dir/server.env" ] && kill -0 "$(cat "$dir/server.pid")" 2>/dev/null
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

# Where the server listens, and the accounts it has files for.
describe() {
  # shellcheck disable=SC1091
  . "$dir/server.env"
  echo "The chat server in $dir listens on $host only:"
  echo "  chat (XMPP, STARTTLS)      $host port $TQ_CHAT_PORT, for addresses NAME@$domain"
  echo "  chat (XMPP, direct TLS)    $host port $TQ_CHAT_DIRECT_TLS_PORT (tls = direct in an account file)"
  echo "  file uploads (HTTPS)       https://$domain:$TQ_CHAT_HTTPS_PORT/ ($upload)"
  echo "  certificate authority      $dir/certs/ca.pem"
  local names=() account
  for account in "$dir"/accounts/*.account; do
    [ -e "$account" ] && names+=("$(basename "$account" .account)")
  done
  if [ ${#names[@]} -gt 0 ]; then
    echo "  accounts                   ${names[*]} (files in $dir/accounts)"
  else
    echo "  accounts                   none yet ($prog account NAME $dir makes one)"
  fi
}

# Reads the password from the file and gives it to the server's tool on its standard input, which asks
# for it twice. $1 is adduser or passwd.
set_password() {
  local verb=$1 name=$2 file=$3 password err
  [ -r "$file" ] || die "cannot read the password file $file"
  password=$(head -n 1 "$file")
  [ -n "$password" ] || die "the password file $file is empty"
  if ! err=$(printf '%s\n%s\n' "$password" "$password" |
    as_server prosodyctl --config "$dir/prosody.cfg.lua" "$verb" "$name@$domain" 2>&1 >/dev/null); then
    die "could not set the password of $name@$domain: $(printf '%s\n' "$err" | tail -n 3)"
  fi
}

plain_name() {
  [[ "$1" =~ ^[a-z0-9][a-z0-9._-]{0,31}$ ]] || die "not a plain account name (a-z, 0-9, . _ -): $1"
}

exists() {
  as_server test -f "$dir/data/$domain/accounts/$1.dat"
}

adduser() {
  local name=$1 file=$2
  plain_name "$name"
  set_password adduser "$name" "$file"
  exists "$name" || die "could not make $name@$domain"
}

account() {
  local name=$1 renew=$2
  plain_name "$name"
  [ -f "$dir/prosody.cfg.lua" ] && [ -f "$dir/ports" ] || die "no server was started in $dir ($prog start $dir)"
  mkdir -p "$dir/accounts"
  chmod 700 "$dir/accounts"
  local password=$dir/accounts/$name.password verb=adduser
  if exists "$name"; then
    if [ -f "$password" ] && [ "$renew" = no ]; then
      echo "$name@$domain exists already and keeps its password"
      verb=""
    elif [ -f "$password" ] || [ "$renew" = yes ]; then
      verb=passwd
    else
      die "$name@$domain exists, but its password file $password is gone: --new-password gives it a new one"
    fi
  fi
  if [ -n "$verb" ]; then
    (umask 077 && head -c 18 /dev/urandom | base64 >"$password.part")
    set_password "$verb" "$name" "$password.part"
    mv "$password.part" "$password"
    [ "$verb" = adduser ] && echo "made $name@$domain with a new random password" ||
      echo "gave $name@$domain a new random password"
  fi
  # The ports of the running server, else those that the last start took.
  if [ -f "$dir/server.env" ]; then
    # shellcheck disable=SC1091
    . "$dir/server.env"
  else
    read -r TQ_CHAT_PORT TQ_CHAT_HTTPS_PORT _ <"$dir/ports"
  fi
  write_account "$name"
  echo "  account file   $dir/accounts/$name.account"
  echo "  password file  $password (only you may read it)"
  echo "  chat with:     tqhost chat --account $dir/accounts/$name.account"
}

# The folder: the one given, else the default, as a full path.
# $2 is make for the actions that make the folder; the others leave a missing one alone.
use_dir() {
  dir=${1:-$(default_dir)}
  if [ "${2:-}" = make ]; then
    mkdir -p "$dir"
  elif [ ! -d "$dir" ]; then
    dir=$(realpath -m "$dir")
    return
  fi
  dir=$(cd "$dir" && pwd)
}

case "$action" in
  start)
    [ $# -le 1 ] || die "$usage"
    use_dir "${1:-}" make
    if running; then
      describe
      echo "It was running already; $prog stop $dir stops it."
      exit 0
    fi
    stop
    # The state (offline messages, uploads, passwords' hashes) is for its owner alone.
    [ "$(id -u)" -eq 0 ] || chmod 700 "$dir"
    # Detached from the caller's session: it runs until stop.
    setsid "$here/$prog" serve-kept "$dir" >"$dir/serve.log" 2>&1 </dev/null &
    (wait_ready $!) || { cat "$dir/serve.log" >&2; exit 1; }
    echo $! >"$dir/server.pid"
    describe
    # shellcheck disable=SC1091
    . "$dir/made"
    if [ "$certificates" = made ]; then
      echo "Made a new certificate authority and server certificate (they hold $cert_days days)."
    else
      echo "Kept its certificate authority, certificate, accounts and stored messages."
    fi
    [ "$ports" = reused ] || [ "$ports" = new ] || echo "The ports $ports; the account files say the new ones."
    echo "$prog stop $dir stops it; a start again keeps the accounts, the CA and the ports."
    ;;
  serve)
    [ $# -eq 1 ] || die "$usage"
    use_dir "$1" make
    serve no
    ;;
  serve-kept)
    use_dir "$1" make
    serve yes
    ;;
  wait-ready)
    [ $# -eq 2 ] || die "$usage"
    use_dir "$1"
    wait_ready "$2"
    ;;
  stop)
    [ $# -le 1 ] || die "$usage"
    use_dir "${1:-}"
    stop
    ;;
  status)
    [ $# -le 1 ] || die "$usage"
    use_dir "${1:-}" make
    if running; then
      describe
    else
      echo "No chat server runs in $dir ($prog start $dir starts it)."
      exit 3
    fi
    ;;
  account)
    renew=no
    args=()
    for a in "$@"; do
      case "$a" in
        --new-password) renew=yes ;;
        -*) die "$usage" ;;
        *) args+=("$a") ;;
      esac
    done
    [ ${#args[@]} -ge 1 ] && [ ${#args[@]} -le 2 ] || die "$usage"
    use_dir "${args[1]:-}"
    [ -d "$dir" ] || die "no server was started in $dir ($prog start $dir)"
    account "${args[0]}" "$renew"
    ;;
  adduser)
    [ $# -eq 3 ] || die "$usage"
    use_dir "$1"
    adduser "$2" "$3"
    ;;
  *) die "$usage" ;;
esac
