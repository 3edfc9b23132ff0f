#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The conversation of scripts/conversation.sh across two chat servers of different makes that federate:
# Prosody serves north.example (ann), ejabberd serves south.example (bob), each with TLS, an HTTP upload
# service and server-to-server links whose certificates come from a CA that the run makes. Everything
# runs in namespaces of the run's own (scripts/netns.sh): the network has loopback only, north.example is
# 127.0.0.2 and south.example 127.0.0.3, and the names, with their service records, are answered by a
# resolver of the run's own. Before the clients start, every listening socket of the run must be on
# loopback. ann and bob log in over direct TLS to the servers that the _xmpps-client service records
# name; then a third-party client (go-sendxmpp) sends a clip and a text to tqhost (over STARTTLS) and
# takes one from it, through each server.
# Usage: scripts/federation.sh
#   TQ_FEDERATION_DIR  where the run works (default build/federation; emptied first)
#   TQ_CONVERSATION_MB the size of the large clip in MB (default 100)
#   TQHOST             a tqhost to run; without it, the build's own is built first
#   TQ_FEDERATION_LOG  Prosody's log level (default info; debug shows each look-up and s2s step)
# Exits 77 (SKIPPED) where a server is missing or no namespace can be made; it never runs outside one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
north=north.example
south=south.example
north_ip=127.0.0.2
south_ip=127.0.0.3
north_https=5281
south_https=5443

die() {
  echo "federation: FAILED: $*" >&2
  exit 1
}

if [ "${1:-}" != --inside ]; then
  jobs=${TQ_JOBS:-$(($(nproc) > 4 ? 4 : $(nproc)))}
  dir=${TQ_FEDERATION_DIR:-build/federation}
  if [ -z "${TQHOST:-}" ]; then
    scripts/install-deps.sh linux tools chat federation
    cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build/linux -j"$jobs" --target tqhost
    TQHOST=$root/build/linux/tools/tqhost/tqhost
  fi
  for tool in prosody ejabberdctl erl dnsmasq go-sendxmpp ss curl; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is not installed (scripts/install-deps.sh chat federation installs it)"
      exit 77
    fi
  done
  "$TQHOST" --help | grep -q '^ *chat' || die "$TQHOST has no chat mode (scripts/install-deps.sh chat)"
  rm -rf "$dir"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  # The servers run as their own users: they reach their folders here, nothing else.
  chmod 755 "$dir"
  export TQHOST TQ_CONVERSATION_MB=${TQ_CONVERSATION_MB:-100}
  exec scripts/netns.sh \
    "--address=/$north/$north_ip" "--address=/$south/$south_ip" \
    "--srv-host=_xmpp-client._tcp.$north,$north,5222" "--srv-host=_xmpp-server._tcp.$north,$north,5269" \
    "--srv-host=_xmpp-client._tcp.$south,$south,5222" "--srv-host=_xmpp-server._tcp.$south,$south,5269" \
    "--srv-host=_xmpps-client._tcp.$north,$north,5223,10" "--srv-host=_xmpps-client._tcp.$north,$north,5299,0" \
    "--srv-host=_xmpps-client._tcp.$south,$south,5223" \
    "--address=/plain.example/$north_ip" "--local=/plain.example/" "--srv-host=_xmpps-client._tcp.closed.example" \
    "--srv-host=_xmpps-client._tcp.elsewhere.example,$south,5223" \
    "$dir/netns" "$0" --inside "$dir"
fi

# Inside the namespaces: what starts here ends with them.
dir=$2
[ "${TQ_NETNS:-}" = 1 ] || die "not inside a namespace of the run's own"
started=$(date +%s)
say() { echo "federation: [$(($(date +%s) - started)) s] $*"; }

# A CA of the run's own, and a certificate for each domain and its upload service.
certs=$dir/certs
mkdir -p "$certs"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj "/CN=tqsessionmanager federation CA" -keyout "$certs/ca.key" -out "$certs/ca.pem" 2>/dev/null
for domain in $north $south; do
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$domain" \
    -keyout "$certs/$domain.key" -out "$certs/$domain.csr" 2>/dev/null
  printf 'subjectAltName=DNS:%s,DNS:upload.%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth,clientAuth\n' \
    "$domain" "$domain" >"$certs/$domain.ext"
  openssl x509 -req -in "$certs/$domain.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" -CAcreateserial \
    -days 2 -extfile "$certs/$domain.ext" -out "$certs/$domain.crt" 2>/dev/null
  rm -f "$certs/$domain.csr" "$certs/$domain.ext"
done
rm -f "$certs/ca.key" "$certs/ca.srl"
chmod 600 "$certs"/*.key
chmod 755 "$certs"

# --- north.example: Prosody ---------------------------------------------------------------------------
pd=$dir/prosody
mkdir -p "$pd/data"
cp "$certs/$north.crt" "$certs/$north.key" "$certs/ca.pem" "$pd/"
cat >"$pd/prosody.cfg.lua" <<EOF
-- Made by scripts/federation.sh for one run, inside its namespace: $north_ip only.
pidfile = "$pd/prosody.pid"
data_path = "$pd/data"
admin_socket = "$pd/prosody.sock"
log = { { levels = { min = "${TQ_FEDERATION_LOG:-info}" }, to = "file", filename = "$pd/prosody.log" } }
interfaces = { "$north_ip" }
local_interfaces = { "$north_ip" }
c2s_ports = { 5222 }
c2s_interfaces = { "$north_ip" }
c2s_direct_tls_ports = { 5223 }
c2s_direct_tls_interfaces = { "$north_ip" }
s2s_ports = { 5269 }
s2s_interfaces = { "$north_ip" }
component_ports = {}
http_ports = {}
https_ports = { $north_https }
https_interfaces = { "$north_ip" }
http_interfaces = { "$north_ip" }
http_default_host = "upload.$north"
c2s_require_encryption = true
-- Servers prove who they are with certificates from the run's CA, over TLS, or not at all.
s2s_require_encryption = true
s2s_secure_auth = true
ssl = { certificate = "$pd/$north.crt", key = "$pd/$north.key", cafile = "$pd/ca.pem" }
https_ssl = { certificate = "$pd/$north.crt", key = "$pd/$north.key" }
c2s_stanza_size_limit = 8 * 1024 * 1024
limits = {}
network_settings = { min_wait = 0 }
authentication = "internal_hashed"
storage = "internal"
allow_registration = false
modules_enabled = { "roster", "saslauth", "tls", "disco", "ping", "posix", "admin_shell", "s2s" }
modules_disabled = { "offline" }

VirtualHost "$north"

Component "upload.$north" "http_file_share"
  http_host = "upload.$north"
  http_external_url = "https://upload.$north:$north_https/"
  http_file_share_size_limit = 1024 * 1024 * 1024
  http_file_share_daily_quota = 16 * 1024 * 1024 * 1024
  http_file_share_expires_after = 86400
EOF
chown -R prosody:prosody "$pd"
setpriv --reuid=prosody --regid=prosody --init-groups -- test -w "$pd/data" ||
  die "the user prosody cannot reach $pd (a folder above it is closed to other users)"
setpriv --pdeathsig KILL --reuid=prosody --regid=prosody --init-groups -- \
  prosody --config "$pd/prosody.cfg.lua" -F >"$pd/prosody.out" 2>&1 </dev/null &

# --- south.example: ejabberd, without Erlang's distribution and so without its port mapper -------------
ed=$dir/ejabberd
mkdir -p "$ed/spool" "$ed/upload" "$ed/home"
(umask 077 && cat "$certs/$south.crt" "$certs/$south.key" >"$ed/$south.pem")
cp "$certs/ca.pem" "$ed/ca.pem"
printf '%s\n' '{lookup, ["file", "dns"]}.' '{file, resolv, "/etc/resolv.conf"}.' '{file, hosts, "/etc/hosts"}.' \
  >"$ed/inetrc"
cat >"$ed/ejabberd.yml" <<EOF
# Made by scripts/federation.sh for one run, inside its namespace: $south_ip only.
hosts:
  - $south
loglevel: info
certfiles:
  - $ed/$south.pem
ca_file: $ed/ca.pem
# Servers prove who they are with certificates from the run's CA, over TLS, or not at all (no
# dialback module).
s2s_use_starttls: required
s2s_timeout: 30
s2s_dns_timeout: 5
auth_method: internal
acl:
  loopback:
    ip:
      - 127.0.0.0/8
access_rules:
  local:
    allow: all
  c2s:
    allow: all
  s2s:
    allow: all
api_permissions:
  "accounts from the run":
    from:
      - mod_http_api
    who:
      access:
        allow:
          - acl: loopback
    what:
      - register
shaper_rules: {}
listen:
  -
    port: 5222
    ip: "$south_ip"
    module: ejabberd_c2s
    starttls_required: true
    max_stanza_size: 8388608
  -
    port: 5223
    ip: "$south_ip"
    module: ejabberd_c2s
    tls: true
    max_stanza_size: 8388608
  -
    port: 5269
    ip: "$south_ip"
    module: ejabberd_s2s_in
    max_stanza_size: 8388608
  -
    port: $south_https
    ip: "$south_ip"
    module: ejabberd_http
    tls: true
    request_handlers:
      /upload: mod_http_upload
      /api: mod_http_api
modules:
  mod_disco: {}
  mod_ping: {}
  mod_roster: {}
  mod_http_api: {}
  mod_http_upload:
    host: upload.$south
    put_url: "https://upload.$south:$south_https/upload"
    docroot: $ed/upload
    max_size: 1073741824
    thumbnail: false
EOF
chown -R ejabberd:ejabberd "$ed"
erl_libs=$(sed -n "s/^ERL_LIBS='\(.*\)'$/\1/p" "$(command -v ejabberdctl)")
[ -n "$erl_libs" ] || die "cannot read where ejabberd's Erlang libraries are from ejabberdctl"
# No node name: no distribution, no port mapper (-start_epmd false), nothing for another node to reach.
(cd "$ed" && exec setpriv --pdeathsig KILL --reuid=ejabberd --regid=ejabberd --init-groups -- \
  env HOME="$ed/home" EJABBERD_CONFIG_PATH="$ed/ejabberd.yml" EJABBERD_LOG_PATH="$ed/ejabberd.log" \
  ERL_LIBS="$erl_libs" ERL_INETRC="$ed/inetrc" ERL_CRASH_DUMP="$ed/erl_crash.dump" ERL_EPMD_ADDRESS=127.0.0.1 \
  erl -noinput -start_epmd false +K true -env ERL_CRASH_DUMP_BYTES 0 -mnesia dir "\"$ed/spool\"" \
  -s ejabberd >"$ed/ejabberd.out" 2>&1 </dev/null) &

listening() {
  python3 - "$@" <<'PY'
import socket, sys
for spot in sys.argv[1:]:
    host, port = spot.rsplit(':', 1)
    try:
        socket.create_connection((host, int(port)), timeout=0.5).close()
    except OSError:
        sys.exit(1)
PY
}
spots=("$north_ip:5222" "$north_ip:5223" "$north_ip:5269" "$north_ip:$north_https" "$south_ip:5222"
  "$south_ip:5223" "$south_ip:5269" "$south_ip:$south_https")
for _ in $(seq 300); do
  listening "${spots[@]}" && break
  sleep 0.1
done
if ! listening "${spots[@]}"; then
  tail -n 20 "$pd/prosody.log" "$pd/prosody.out" "$ed/ejabberd.log" "$ed/ejabberd.out" >&2 2>/dev/null || true
  die "the servers did not come up within 30 s"
fi
say "Prosody serves $north on $north_ip, ejabberd serves $south on $south_ip"

# Every listening socket of the run (the namespace holds nothing else) is on loopback.
only_loopback() {
  local beyond
  beyond=$(ss -H -ltnu | awk '{ print $5 }' | grep -vE '^(127\.[0-9.]+|\[::1\]|::1):[0-9]+$' || true)
  [ -z "$beyond" ] || die "sockets listen beyond loopback: $beyond"
}
only_loopback
say "every listening socket is on loopback: $(ss -H -ltn | awk '{ print $4 }' | sort | tr '\n' ' ')"

# Accounts, each with a password of its own in a file that only we can read; the password travels on
# standard input, never on a command line.
accounts=$dir/accounts
mkdir -p "$accounts"
for user in ann carl; do
  (umask 077 && head -c 18 /dev/urandom | base64 >"$accounts/$user@$north.password")
  password=$(head -n 1 "$accounts/$user@$north.password")
  printf '%s\n%s\n' "$password" "$password" |
    setpriv --reuid=prosody --regid=prosody --init-groups -- \
      prosodyctl --config "$pd/prosody.cfg.lua" adduser "$user@$north" >/dev/null ||
    die "could not make $user@$north"
done
for user in bob dave; do
  (umask 077 && head -c 18 /dev/urandom | base64 >"$accounts/$user@$south.password")
  python3 -c 'import json, sys; print(json.dumps({"user": sys.argv[1], "host": sys.argv[2],
    "password": open(sys.argv[3]).readline().strip()}))' "$user" "$south" "$accounts/$user@$south.password" |
    curl -sS --fail --cacert "$certs/ca.pem" --max-time 20 -H 'Content-Type: application/json' \
      --data-binary @- "https://$south:$south_https/api/register" >/dev/null ||
    die "could not make $user@$south"
done
say "ann and carl on $north, bob and dave on $south"

# ann on north.example, bob on south.example, each trusting the other server's upload service, which is on
# loopback here as everything is; no host line, so that the servers are found through the domain's
# records ($4: the TLS mode).
account() {
  local user=$1 domain=$2 other=$3 tls=$4
  cat <<ACCOUNT
address = $user@$domain
tls = $tls
password-file = accounts/$user@$domain.password
ca-file = certs/ca.pem
upload-origin = https://upload.$domain:$( [ "$domain" = $north ] && echo $north_https || echo $south_https)
trusted-origin = https://upload.$other:$( [ "$other" = $north ] && echo $north_https || echo $south_https)
stall-timeout = 30
ACCOUNT
}
account ann $north $south direct >"$dir/ann.account"
account bob $south $north direct >"$dir/bob.account"
account ann $north $south starttls >"$dir/ann-starttls.account"
account bob $south $north starttls >"$dir/bob-starttls.account"

# Each logs in over direct TLS at the server that its domain's _xmpps-client records name; north.example's
# first record (priority 0) names a port where nothing listens, and the client goes on to the next.
echo quit >"$dir/quit.steps"
for login in "ann@$north|$north port 5299, $north port 5223" "bob@$south|$south port 5223"; do
  IFS='|' read -r login servers <<<"$login"
  user=${login%@*} domain=${login#*@}
  out=$("$TQHOST" --folder "$dir/login-$user" chat --account "$dir/$user.account" --script "$dir/quit.steps" 2>&1) ||
    die "$user did not log in over direct TLS: $out"
  grep -qxF "chat: _xmpps-client._tcp.$domain names $servers" <<<"$out" ||
    die "$user did not take the servers from the service records in their order: $out"
  grep -qF "chat: $login connects to $domain port 5223 (direct TLS, checked against $dir/certs/ca.pem)" <<<"$out" ||
    die "$user did not connect over direct TLS: $out"
done
# A domain without the record is tried itself on port 5223 (plain.example, whose address north.example's
# server holds, and which refuses the name in the TLS handshake); a record of "." alone says that there
# is no service, and nothing is tried; a record that leads elsewhere.example to south.example's server,
# whose certificate is good for south.example only, is refused: the certificate must name the account's
# domain, not the record's target, which anyone who answers the look-up could choose.
for row in "plain.example|3|plain.example has no service record; the domain itself is tried on port 5223" \
  "closed.example|3|says that the domain offers no direct TLS" \
  "elsewhere.example|4|chat: not logged in: the server's certificate is refused"; do
  IFS='|' read -r domain status line <<<"$row"
  sed "s/^address = .*/address = ann@$domain/" "$dir/ann.account" >"$dir/$domain.account"
  rc=0
  out=$("$TQHOST" --folder "$dir/login-$domain" chat --account "$dir/$domain.account" --script "$dir/quit.steps" 2>&1) ||
    rc=$?
  if [ "$rc" -ne "$status" ] || ! grep -qF "$line" <<<"$out"; then
    die "ann@$domain: not exit $status and \"$line\": $out"
  fi
done
say "ann and bob log in over direct TLS at the servers that their domains' service records name"

# shellcheck source=scripts/conversation-steps.sh
. "$root/scripts/conversation-steps.sh"
conversation_media "$dir" "$TQ_CONVERSATION_MB"
conversation_scripts "$dir" "bob@$south" "ann@$north"
say "ann and bob talk across the two servers"
conversation_run "$dir" || die "a client failed (its lines above say which step)"
conversation_check "$dir" | sed 's/^conversation:/federation:/'
say "the conversation went across"

# A third-party client, as its users run it: go-sendxmpp as carl on north.example talks to bob's tqhost
# on south.example, and as dave on south.example to ann's. Each sends a text and a clip (which it puts
# on its own server's upload service and sends as a link with an out-of-band element, naming neither
# the file nor its size), and takes a clip that tqhost sends back, which is fetched from the link that
# it printed and checked byte for byte.
export SSL_CERT_FILE=$certs/ca.pem
third() {
  local user=$1 domain=$2 tq=$3 tqdomain=$4 work=$dir/third-$1 listener client link
  mkdir -p "$work"
  (umask 077 && printf 'username: %s\npassword: %s\n' "$user@$domain" \
    "$(head -n 1 "$accounts/$user@$domain.password")" >"$work/config")
  head -c 300000 /dev/urandom >"$work/from-$user.mov"
  cp "$dir/beach.mov" "$work/beach.mov"
  cat >"$work/tq.script" <<STEPS
wait-text $user@$domain 60 third-party client
wait-clip $user@$domain 120
expect-file $user@$domain from-$user.mov
send $user@$domain beach.mov
say $user@$domain Your clip arrived whole.
quit
STEPS
  # The third-party client's listener first, so that it is online when tqhost answers; then tqhost.
  HOME=$work go-sendxmpp -f "$work/config" -d -l "$tq@$tqdomain" >"$work/listen.out" 2>"$work/listen.err" &
  listener=$!
  "$TQHOST" --folder "$work/$tq" chat --account "$dir/$tq-starttls.account" --script "$work/tq.script" \
    >"$work/$tq.out" 2>&1 &
  client=$!
  for _ in $(seq 300); do
    grep -q '^chat: logged in' "$work/$tq.out" && grep -q '<presence' "$work/listen.err" && break
    sleep 0.1
  done
  echo "Hello from a third-party client, $user@$domain." |
    HOME=$work go-sendxmpp -f "$work/config" "$tq@$tqdomain" || die "go-sendxmpp did not send $user's text"
  HOME=$work go-sendxmpp -f "$work/config" -h "$work/from-$user.mov" "$tq@$tqdomain" ||
    die "go-sendxmpp did not send $user's clip"
  if ! wait "$client"; then
    sed "s/^/$tq | /" "$work/$tq.out"
    die "tqhost as $tq did not take what go-sendxmpp sent as $user"
  fi
  for _ in $(seq 100); do
    grep -q 'arrived whole' "$work/listen.out" && break
    sleep 0.1
  done
  kill "$listener" 2>/dev/null || true
  grep -q 'Your clip arrived whole.' "$work/listen.out" || die "go-sendxmpp as $user did not get tqhost's text"
  link=$(grep -o 'https://[^ ]*/[^ /]*\.mov' "$work/listen.out" | head -n 1)
  [ -n "$link" ] || die "go-sendxmpp as $user got no link from tqhost: $(cat "$work/listen.out")"
  curl -sS --fail --max-time 30 --cacert "$certs/ca.pem" -o "$work/got.mov" "$link" || die "the link that $user got cannot be fetched"
  cmp -s "$work/got.mov" "$dir/beach.mov" || die "the clip that $user got is not the one tqhost sent"
  say "go-sendxmpp as $user@$domain and tqhost as $tq@$tqdomain sent each other a text and a clip"
}
say "a third-party client talks to tqhost through each server"
third dave $south ann $north &
dave=$!
third carl $north bob $south &
carl=$!
status=0
wait "$dave" || status=1
wait "$carl" || status=1
[ "$status" -eq 0 ] || die "the third-party client and tqhost did not understand each other"
only_loopback
say "every step held, and nothing listened beyond loopback"
