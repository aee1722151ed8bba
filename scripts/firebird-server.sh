#!/usr/bin/env bash
# Starts or stops a private Firebird server for the tests, on 127.0.0.1 and a
# port of its own. It never uses or writes the machine's Firebird setup
# (/etc/firebird, /var/lib/firebird) and runs beside a server the machine may
# already have on 3050.
#
#   firebird-server.sh start [PROFILE]   builds the instance, sets SYSDBA's password, starts the server
#   firebird-server.sh stop [PROFILE]    stops the server this script started
#
# PROFILE is how the server is set up, as laboratories set up theirs:
#   default    Firebird's own defaults (Srp, wire encryption when the client
#              agrees); variables ZURI_FB_SERVER_PASSWORD and ZURI_FB_SERVER_PORT
#   legacy     kept for old clients: AuthServer = Legacy_Auth, UserManager =
#              Legacy_UserManager, WireCrypt = Disabled; SYSDBA is a user of
#              the legacy user manager; variables ZURI_FB_LEGACY_SERVER_*
#   hardened   Srp256 only, wire encryption required (AuthServer = Srp256,
#              WireCrypt = Required); variables ZURI_FB_HARDENED_SERVER_*
# Each profile is its own instance, with its own port, password, security
# database and lock folder, so all three run side by side.
#
# The default instance lives in $STATE: $ZURI_FB_SERVER_DIR, by default
# build-fbserver/ in the source tree; the others in $STATE/legacy and
# $STATE/hardened.
#   root/        the folder named by FIREBIRD for the server and for the
#                embedded engine that sets the password: its own firebird.conf,
#                databases.conf and security3.fdb (created at start), links to
#                the installed files that need no change
#   lock/        the lock folder (FIREBIRD_LOCK)
#   server.pid   the server's process id; server.log its output
#   server.env   the profile's password and port variables (PREFIX_PASSWORD='...'
#                and PREFIX_PORT=...) for the test script to source
#
# The password is the profile's password variable, else the one of the
# previous start, else a new random one. The port is the profile's port
# variable (it must be free), else the previous one while it is free, else a
# new free one.
#
# A killed run leaves nothing that blocks the next: a pid file whose process is
# not this instance's server is dropped, and the lock folder is cleared at
# start when no process has a file of it open.
#
# The server writes its own log to the folder compiled into the Firebird
# package (/var/log/firebird); that folder cannot be moved by configuration.
# So does every embedded attach of the tests. Run as root, the first of them
# would create the machine's log as root's, and the machine's own server
# (user firebird) could no longer write it: start and stop leave that file
# to the firebird user (scripts/keep-machine-firebird-log.sh).
#
# server.env holds the test server's password: readable by its owner only.
set -eu

PROFILE="${2:-default}"
STATE="${ZURI_FB_SERVER_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build-fbserver}"
case "$PROFILE" in
  default) PREFIX=ZURI_FB_SERVER ;;
  legacy) PREFIX=ZURI_FB_LEGACY_SERVER STATE="$STATE/legacy" ;;
  hardened) PREFIX=ZURI_FB_HARDENED_SERVER STATE="$STATE/hardened" ;;
  *)
    echo "Unknown server profile: $PROFILE (default, legacy or hardened)" >&2
    exit 2
    ;;
esac
PASSWORD_VAR="${PREFIX}_PASSWORD"
PORT_VAR="${PREFIX}_PORT"
ROOT="$STATE/root"
LOCK="$STATE/lock"
PIDFILE="$STATE/server.pid"
ENVFILE="$STATE/server.env"
LOGFILE="$STATE/server.log"
INSTALLED=/usr/lib/x86_64-linux-gnu/firebird/3.0
SERVER=/usr/sbin/firebird

# The machine's Firebird log stays its server's (see that script).
keep_machine_log_writable() {
  sh "$(dirname "$0")/keep-machine-firebird-log.sh"
}

# A live (not zombie) process with this id.
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  case "$state" in Z*) return 1 ;; esac
}

# Whether the process is this instance's server: the server program started
# with this instance's root folder. A pid file may outlive its process and the
# id be reused by another.
is_our_server() {
  alive "$1" &&
    [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$SERVER" ] &&
    tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -qxF "FIREBIRD=$ROOT"
}

running_pid() {
  local pid
  [ -f "$PIDFILE" ] || return 1
  pid=$(cat "$PIDFILE")
  [ -n "$pid" ] && is_our_server "$pid" && echo "$pid"
}

# Ids of the processes that have a file of the lock folder open or mapped.
lock_folder_users() {
  {
    find /proc/[0-9]*/fd -lname "$LOCK/*" 2>/dev/null || true
    grep -lF "$LOCK/" /proc/[0-9]*/maps 2>/dev/null || true
  } | cut -d/ -f3 | sort -u
}

# A server of this instance whose pid file was lost (a start killed before it
# wrote the file) still holds the lock folder: it is stopped like the others.
stop_orphans() {
  local pid
  for pid in $(lock_folder_users); do
    if is_our_server "$pid"; then
      echo "Stopping a server of this instance left without its pid file (pid $pid)"
      stop_pid "$pid"
    fi
  done
}

prepare_lock_folder() {
  local users
  stop_orphans
  users=$(lock_folder_users)
  if [ -z "$users" ]; then
    rm -rf "$LOCK"
  else
    echo "Keeping the lock folder $LOCK: in use by process $(echo $users)"
  fi
  mkdir -p "$LOCK"
}

# Whether anything listens on the TCP port, on any address.
port_in_use() {
  [ -n "$(ss -Hltn "sport = :$1")" ]
}

# Whether the process listens on 127.0.0.1:port.
listens() {
  ss -Hltnp "src 127.0.0.1 and sport = :$2" | grep -qF "pid=$1,"
}

valid_port() {
  case "$1" in '' | *[!0-9]*) return 1 ;; esac
  [ "$1" -ge 1 ] && [ "$1" -le 65535 ]
}

# A port below the kernel's range for outgoing connections, so a client
# socket cannot take it in the meantime.
free_port() {
  local i port
  for i in $(seq 50); do
    port=$((20000 + RANDOM % 12000))
    port_in_use "$port" || { echo "$port"; return 0; }
  done
  echo "No free port found for the Firebird server" >&2
  return 1
}

choose_port() {
  local previous wanted="${!PORT_VAR:-}"
  if [ -n "$wanted" ]; then
    if ! valid_port "$wanted"; then
      echo "$PORT_VAR is not a port number: $wanted" >&2
      return 1
    fi
    if port_in_use "$wanted"; then
      echo "Port $wanted ($PORT_VAR) is already in use" >&2
      return 1
    fi
    echo "$wanted"
    return 0
  fi
  previous=$(sed -n "s/^$PORT_VAR=\([0-9]*\)\$/\1/p" "$ENVFILE" 2>/dev/null || true)
  if [ -n "$previous" ] && ! port_in_use "$previous"; then
    echo "$previous"
  else
    free_port
  fi
}

choose_password() {
  local password="${!PASSWORD_VAR:-}"
  if [ -z "$password" ] && [ -f "$ENVFILE" ]; then
    password=$(sed -n "s/^$PASSWORD_VAR='\(.*\)'\$/\1/p" "$ENVFILE")
  fi
  [ -n "$password" ] || password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  case "$password" in *"'"*)
    echo "The server password must not contain a single quote" >&2
    return 1 ;;
  esac
  echo "$password"
}

# The instance's root folder: the installed files that need no change are
# linked; the configuration names the bind address, the port and the
# security database of this instance.
build_root() {
  local port="$1" entry name
  rm -rf "$ROOT"
  mkdir -p "$ROOT"
  for entry in "$INSTALLED"/*; do
    name=$(basename "$entry")
    case "$name" in
      firebird.conf | databases.conf | include) continue ;;
      intl)
        # The engine loads its character-set module only from a real file
        # in the folder, never through a link.
        mkdir "$ROOT/intl"
        cp "$entry/libfbintl.so" "$ROOT/intl/"
        ln -s "$entry/fbintl.conf" "$ROOT/intl/fbintl.conf"
        continue ;;
    esac
    ln -s "$entry" "$ROOT/$name"
  done
  cat >"$ROOT/firebird.conf" <<EOF
# Private test server: loopback only, its own port and security database.
# Only the engine provider: an attach that fails here is not handed on to
# another server on this machine (the Loopback provider tries localhost:3050).
Providers = Engine12
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $ROOT/security3.fdb
ServerMode = Super
UdfAccess = None
EOF
  profile_settings >>"$ROOT/firebird.conf"
  cat >"$ROOT/databases.conf" <<EOF
security.db = $ROOT/security3.fdb
{
	RemoteAccess = false
}
EOF
}

# The profile's part of the server's firebird.conf.
profile_settings() {
  case "$PROFILE" in
    legacy) printf "AuthServer = Legacy_Auth\nUserManager = Legacy_UserManager\nWireCrypt = Disabled\n" ;;
    hardened) printf "AuthServer = Srp256\nWireCrypt = Required\n" ;;
  esac
}

# Statements that set SYSDBA's password in a new security database. A legacy
# server checks logins against the legacy user manager's table, which a new
# database lacks: it is made first, with the columns that manager reads and
# writes.
security_statements() {
  local password="$1"
  case "$PROFILE" in
    legacy)
      cat <<EOF
create domain plg\$id as integer;
create domain plg\$passwd as varchar(64) character set octets;
create table plg\$users (
  plg\$user_name sec\$user_name not null primary key,
  plg\$group_name sec\$user_name, plg\$uid plg\$id, plg\$gid plg\$id,
  plg\$passwd plg\$passwd not null, plg\$comment rdb\$description,
  plg\$first_name sec\$name_part, plg\$middle_name sec\$name_part, plg\$last_name sec\$name_part);
create view plg\$view_users as select * from plg\$users
  where current_user = 'SYSDBA' or current_role = 'RDB\$ADMIN' or current_user = plg\$users.plg\$user_name;
commit;
create or alter user SYSDBA password '$password' using plugin Legacy_UserManager;
EOF
      ;;
    *) echo "create or alter user SYSDBA password '$password' using plugin Srp;" ;;
  esac
}

# Creates the security database with SYSDBA's password, through the embedded
# engine with the instance's own configuration, before the server runs.
create_security_database() {
  local password="$1"
  {
    printf "set bail on;\ncreate database '%s' user SYSDBA;\n" "$ROOT/security3.fdb"
    security_statements "$password"
    printf "commit;\n"
  } >"$STATE/security.sql"
  FIREBIRD="$ROOT" FIREBIRD_LOCK="$LOCK" timeout 60 isql-fb -q -i "$STATE/security.sql" >"$STATE/security.log" 2>&1 || {
    rm -f "$STATE/security.sql"
    echo "Could not create the security database $ROOT/security3.fdb:" >&2
    cat "$STATE/security.log" >&2
    return 1
  }
  rm -f "$STATE/security.sql"
}

describe() {
  local pid="$1" port
  port=$(sed -n "s/^$PORT_VAR=\([0-9]*\)\$/\1/p" "$ENVFILE")
  echo "Firebird server running on 127.0.0.1:$port (pid $pid); instance in $STATE" \
    "(FIREBIRD=$ROOT, FIREBIRD_LOCK=$LOCK, settings in $ENVFILE)"
}

start() {
  local pid port password i
  mkdir -p "$STATE"
  keep_machine_log_writable
  [ ! -f "$ENVFILE" ] || chmod 0600 "$ENVFILE"
  if pid=$(running_pid); then
    describe "$pid"
    return 0
  fi
  rm -f "$PIDFILE"
  prepare_lock_folder
  password=$(choose_password)
  port=$(choose_port)
  build_root "$port"
  create_security_database "$password"
  rm -f "$ENVFILE.new"
  (umask 077 && printf "%s='%s'\n%s=%s\n" "$PASSWORD_VAR" "$password" "$PORT_VAR" "$port" >"$ENVFILE.new")
  mv "$ENVFILE.new" "$ENVFILE"

  FIREBIRD="$ROOT" FIREBIRD_LOCK="$LOCK" setsid "$SERVER" >"$LOGFILE" 2>&1 </dev/null &
  pid=$!
  echo "$pid" >"$PIDFILE"
  i=0
  until listens "$pid" "$port"; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! alive "$pid"; then
      echo "Firebird server did not start listening on 127.0.0.1:$port; see $LOGFILE" >&2
      stop >/dev/null || true
      return 1
    fi
    sleep 0.1
  done
  describe "$pid"
}

# Asks the server to end, and kills it when it has not within 10 s.
stop_pid() {
  local pid="$1" i=0
  kill -TERM "$pid" 2>/dev/null || true
  while alive "$pid"; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then
      kill -KILL "$pid" 2>/dev/null || true
      break
    fi
    sleep 0.1
  done
}

stop() {
  local pid
  if pid=$(running_pid); then
    stop_pid "$pid"
    echo "Firebird server stopped (pid $pid)"
  fi
  stop_orphans
  rm -f "$PIDFILE"
  keep_machine_log_writable
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: $0 start|stop [default|legacy|hardened]" >&2
    exit 2
    ;;
esac
