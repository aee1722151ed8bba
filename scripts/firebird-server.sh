#!/usr/bin/env bash
# Starts or stops a Firebird server on 127.0.0.1:3050 for the tests.
#
#   firebird-server.sh start   sets the SYSDBA password and starts the server
#   firebird-server.sh stop    stops the server this script started
#
# The password is $ZURI_FB_SERVER_PASSWORD, else the one of the previous
# start, else a new random one. start writes it to $STATE/server.env as
# ZURI_FB_SERVER_PASSWORD=... for the test script to source; $STATE is
# $ZURI_FB_SERVER_DIR, by default build-fbserver/ in the source tree.
#
# The password is written through the embedded engine straight into the
# security database, which is only safe while no server runs: an embedded
# write under a running server can leave the lock table hung. So start
# refuses to touch it when any Firebird server process is alive.
# The server's process id is kept in $STATE/server.pid, its output in
# $STATE/server.log.
set -eu

STATE="${ZURI_FB_SERVER_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build-fbserver}"
PIDFILE="$STATE/server.pid"
ENVFILE="$STATE/server.env"
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
SERVER=/usr/sbin/firebird
PORT=3050

# A live (not zombie) process with this id.
alive() {
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  case "$state" in Z*) return 1 ;; esac
}

our_pid() {
  [ -f "$PIDFILE" ] || return 1
  pid=$(cat "$PIDFILE")
  [ -n "$pid" ] && alive "$pid" && echo "$pid"
}

any_server_running() {
  ps -eo stat=,comm= | awk '$1 !~ /^Z/ && ($2 == "firebird" || $2 == "fbguard") { found = 1 } END { exit !found }'
}

port_open() {
  (exec 3<>/dev/tcp/127.0.0.1/$PORT) 2>/dev/null
}

start() {
  if pid=$(our_pid); then
    echo "Firebird server already running (pid $pid)"
    return 0
  fi
  if any_server_running; then
    echo "Another Firebird server is running; not touching its security database" >&2
    return 1
  fi
  mkdir -p /tmp/firebird "$STATE"
  PASSWORD="${ZURI_FB_SERVER_PASSWORD:-}"
  if [ -z "$PASSWORD" ] && [ -f "$ENVFILE" ]; then
    PASSWORD=$(sed -n "s/^ZURI_FB_SERVER_PASSWORD='\(.*\)'$/\1/p" "$ENVFILE")
  fi
  [ -n "$PASSWORD" ] || PASSWORD=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  case "$PASSWORD" in *"'"*)
    echo "The server password must not contain a single quote" >&2
    return 1 ;;
  esac
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$PASSWORD" |
    timeout 60 isql-fb -q -user SYSDBA "$SECURITY_DB" >/dev/null
  printf "ZURI_FB_SERVER_PASSWORD='%s'\n" "$PASSWORD" >"$ENVFILE"
  setsid "$SERVER" >"$STATE/server.log" 2>&1 </dev/null &
  echo $! >"$PIDFILE"
  i=0
  until port_open; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! our_pid >/dev/null; then
      echo "Firebird server did not start; see $STATE/server.log" >&2
      stop || true
      return 1
    fi
    sleep 0.1
  done
  echo "Firebird server running on 127.0.0.1:$PORT (pid $(cat "$PIDFILE"))"
}

stop() {
  if pid=$(our_pid); then
    kill -TERM "$pid"
    i=0
    while alive "$pid"; do
      i=$((i + 1))
      if [ $i -gt 100 ]; then
        kill -KILL "$pid" 2>/dev/null || true
        break
      fi
      sleep 0.1
    done
  fi
  rm -f "$PIDFILE"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
