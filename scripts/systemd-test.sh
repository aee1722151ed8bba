#!/bin/sh
# The service as a Linux administrator gets it: the Debian package installed
# with apt into a minimal Debian root, booted with systemd (systemd-nspawn),
# and checked there: start through READY, journal, operator commands beside
# the running service, stop lines, self-update under the sandboxed unit,
# restart after a crash, the sandbox's write limits, and a clean purge.
#
# The root is made once with debootstrap and kept in build/systemd-root (the
# packages apt adds to it stay, which makes later runs faster). Needs root
# and the network to the Debian mirror of this machine's apt sources.
# Exit status non-zero when any check fails.
set -eu
cd "$(dirname "$0")/.."
SOURCE="$(pwd)"
if [ "$(id -u)" -ne 0 ]; then exec sudo "$SOURCE/scripts/systemd-test.sh" "$@"; fi
BUILD="$SOURCE/build"
CROOT="$BUILD/systemd-root"
UNIT=KorvatoZurivezazoro
SERVICE_USER=korvato
FOLDER=/opt/korvato
LOG="$CROOT$FOLDER/Logs/zurivezazoro.txt"
began=$(date +%s)

./scripts/install-deps.sh
mkdir -p "$BUILD"
# The package script's status counts (a pipeline would hand on tail's).
./scripts/package.sh >"$BUILD/package.out" 2>"$BUILD/package.log" || {
  echo "the package could not be made:"
  tail -n 30 "$BUILD/package.log"
  exit 1
}
DEB="$(tail -n 1 "$BUILD/package.out")"
echo "== package: $DEB"
# Debian's package checker: no errors (overrides carry their reasons in
# debian/korvato-zurivezazoro.lintian-overrides).
lint_status=0
lint="$(lintian --fail-on error "$DEB" 2>&1)" || lint_status=$?
printf '%s\n' "$lint" | grep -v "running with root privileges" | sed 's/^/   lintian: /' || true
[ $lint_status -eq 0 ] || { echo "lintian reports errors"; exit 1; }
echo "   lintian: no errors"

# --- the root ------------------------------------------------------------------

# The Debian mirror of this machine's apt sources.
mirror() {
  url="$(sed -n 's/^URIs: *\([^ ]*debian\)\/* *$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)"
  [ -n "$url" ] || url="$(sed -n 's/^deb  *\(\[[^]]*\] *\)\{0,1\}\([^ ]*debian\)\/* .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)"
  echo "${url:-http://deb.debian.org/debian}"
}

if [ ! -f "$CROOT.ready" ]; then
  echo "== making the Debian root (debootstrap, once)"
  rm -rf "$CROOT" "$CROOT.tmp"
  debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus bookworm "$CROOT.tmp" "$(mirror)" >"$BUILD/debootstrap.log" 2>&1 ||
    { tail -n 20 "$BUILD/debootstrap.log"; exit 1; }
  mv "$CROOT.tmp" "$CROOT"
  touch "$CROOT.ready"
  echo "   debootstrap: $(($(date +%s) - began)) s since the test began"
fi

# A command in the root without booting it.
in_root() { systemd-nspawn -q -D "$CROOT" --register=no --keep-unit --pipe "$@"; }

echo "== installing $(basename "$DEB") with apt"
cp "$DEB" "$CROOT/root/package.deb"
cp scripts/make-demo-db.sh "$CROOT/root/make-demo-db.sh"
t0=$(date +%s)
in_root sh -euc "
  export DEBIAN_FRONTEND=noninteractive
  # What an interrupted earlier run may have left.
  apt-get purge -y -qq korvato-zurivezazoro >/dev/null 2>&1 || true
  rm -rf $FOLDER
  apt-get update -qq
  # isql-fb makes the demo database; the package brings the embedded engine.
  apt-get install -y -qq /root/package.deb firebird3.0-utils >/dev/null
  install -d -o $SERVICE_USER -g $SERVICE_USER -m 0750 $FOLDER/data
  runuser -u $SERVICE_USER -- env FIREBIRD_LOCK=$FOLDER/temp/firebird \
    sh -s -- $FOLDER/data zurivezazoro.fdb </root/make-demo-db.sh
  rm -f $FOLDER/data/config.xml /root/package.deb /root/make-demo-db.sh
"
echo "   apt install and demo database: $(($(date +%s) - t0)) s"

# --- booting it ----------------------------------------------------------------

SYSTEMD_PID=""
NSPAWN_PID=""
poweroff() {
  [ -n "$NSPAWN_PID" ] || return 0
  if [ -n "$SYSTEMD_PID" ]; then nsenter -t "$SYSTEMD_PID" -a systemctl poweroff >/dev/null 2>&1 || true; fi
  i=0
  while kill -0 "$NSPAWN_PID" 2>/dev/null && [ $i -lt 60 ]; do sleep 0.5; i=$((i + 1)); done
  if kill -0 "$NSPAWN_PID" 2>/dev/null; then kill "$NSPAWN_PID" 2>/dev/null || true; fi
  # A killed nspawn leaves the container's systemd behind.
  if [ -n "$SYSTEMD_PID" ] && kill -0 "$SYSTEMD_PID" 2>/dev/null; then kill -KILL "$SYSTEMD_PID" 2>/dev/null || true; fi
  NSPAWN_PID=""
}
trap poweroff EXIT
trap 'exit 130' INT TERM

echo "== booting the root with systemd"
t0=$(date +%s)
systemd-nspawn -q -D "$CROOT" -b --register=no --keep-unit --link-journal=no --console=passive \
  >"$BUILD/systemd-test-console.log" 2>&1 &
NSPAWN_PID=$!
# The container's systemd is nspawn's child or grandchild.
i=0
while [ -z "$SYSTEMD_PID" ] && [ $i -lt 60 ]; do
  for child in $(ps -o pid= --ppid "$NSPAWN_PID" 2>/dev/null); do
    for pid in "$child" $(ps -o pid= --ppid "$child" 2>/dev/null); do
      [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = systemd ] && SYSTEMD_PID=$pid
    done
  done
  [ -n "$SYSTEMD_PID" ] || sleep 0.5
  i=$((i + 1))
done
[ -n "$SYSTEMD_PID" ] || { echo "the container's systemd did not appear"; cat "$BUILD/systemd-test-console.log"; exit 1; }

in_ct() { nsenter -t "$SYSTEMD_PID" -a "$@"; }
# Right after the start systemd's bus may not answer yet.
state=""
i=0
while [ -z "$state" ] && [ $i -lt 60 ]; do
  state="$(in_ct timeout 120 systemctl is-system-running --wait 2>/dev/null || true)"
  [ -n "$state" ] || sleep 0.5
  i=$((i + 1))
done
echo "   booted in $(($(date +%s) - t0)) s, system $state"
[ "$state" = running ] || in_ct systemctl --failed --no-pager || true

# --- checks --------------------------------------------------------------------

failures=0
pass() { echo "ok   - $1"; }
fail() {
  echo "FAIL - $1"
  failures=$((failures + 1))
  # What the unit said last, for the reason.
  in_ct journalctl -b -u "$UNIT" -n 12 -o short-monotonic --no-pager 2>/dev/null | sed 's/^/     journal: /' || true
}
check() {
  name="$1"
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

prop() { in_ct systemctl show -p "$1" --value "$UNIT"; }
# Waits up to 60 s until the unit is active (Type=notify: after READY=1).
wait_active() {
  i=0
  while [ $i -lt 120 ]; do
    [ "$(prop ActiveState)" = active ] && return 0
    sleep 0.5
    i=$((i + 1))
  done
  in_ct systemctl status --no-pager "$UNIT" || true
  return 1
}
# The log's messages, newest first, in UTF-8, without timestamps.
log_messages() { iconv -f WINDOWS-1252 -t UTF-8 "$LOG" | tr -d '\r' | sed 's/^[0-9][0-9][/.-][0-9][0-9][/.-][0-9]\{4\} [0-9:.]\{8\}\t//'; }
# An operator command as the service's user (its log lines on stderr are dropped).
operator() {
  in_ct runuser -u "$SERVICE_USER" -- "$FOLDER/zurivezazoro" "$@" 2>/dev/null
}
TAB="$(printf '\t')"

started_through_ready() {
  wait_active && [ "$(prop Type)" = notify ] && [ "$(prop StatusText)" = Running ] &&
    [ "$(prop UnitFileState)" = enabled ] && [ "$(prop User)" = "$SERVICE_USER" ]
}
check "the unit (enabled by the package) reaches active through READY" started_through_ready

# systemd's own reading of the installed unit, and its exposure rating
# (at most 2.0; --threshold counts in tenths).
unit_rated() {
  in_ct systemd-analyze verify "$UNIT.service" 2>&1 | grep . && return 1
  in_ct systemd-analyze security --no-pager "$UNIT.service" | tail -n 1 | sed 's/^/     /'
  in_ct systemd-analyze security --no-pager --threshold=20 "$UNIT.service" >/dev/null
}
check "systemd-analyze verify is clean and security rates the unit at most 2.0" unit_rated

journal_in_utf8() {
  journal="$(in_ct journalctl -b -u "$UNIT" -o cat --no-pager)"
  info="$(in_ct journalctl -b -u "$UNIT" -o cat --no-pager -p info..info)"
  printf '%s\n' "$journal" | iconv -f UTF-8 -t UTF-8 >/dev/null &&
    printf '%s\n' "$info" | grep -qx "SERVIÇO DE AUTENTICAÇÃO DO KORVATO" &&
    printf '%s\n' "$info" | grep -qx "\[CARREGAR CONFIGURAÇÕES\]" &&
    printf '%s\n' "$info" | grep -qx "Carregando configurações XML${TAB}OK" &&
    printf '%s\n' "$info" | grep -qx "Carregando configurações no DB${TAB}OK" &&
    ! in_ct journalctl -b -u "$UNIT" -o cat --no-pager -p err | grep -q Erro
}
check "the journal shows the start lines in UTF-8, as information" journal_in_utf8

operator_commands() {
  [ "$(operator --get NOME_LABORATORIO)" = "Laboratório de Demonstração" ] &&
    operator --set TESTE_SYSTEMD "valor ção" | grep -q "^OK" &&
    operator --sql "select cbd_vlr from cbd_configuracoesBD where cbd_dsc = 'TESTE_SYSTEMD'" | grep -qx "valor ção" &&
    [ "$(prop ActiveState)" = active ]
}
check "--get, --set and --sql as $SERVICE_USER while the service runs" operator_commands

stop_lines() {
  in_ct systemctl stop "$UNIT" &&
    [ "$(log_messages | head -n 5 | tr '\n' '|')" = ".|..|...|Finalizando!||" ] &&
    in_ct journalctl -b -u "$UNIT" -o cat --no-pager | grep -qx "Finalizando!"
}
check "systemctl stop writes the five stop lines" stop_lines

# --- self-update: checked, kept, rolled back -------------------------------------
# Root stages each file; the unit's stop step (as root) checks it and moves it
# once the service has ended; a new executable whose first start fails before
# READY is replaced by the previous one, and Restart= starts that again.

VERSION_NOW="$(in_ct zurivezazoro --version)"
version_is() { [ "$(in_ct zurivezazoro --version 2>/dev/null)" = "$1" ]; }
# Stages a file (as root's, 0755) and restarts the unit; the restart's own
# status does not count (a failing new executable makes it fail).
stage_and_restart() {
  cp "$1" "$CROOT$FOLDER/zurivezazoro.new"
  in_ct chown root:root "$FOLDER/zurivezazoro.new"
  in_ct chmod 0755 "$FOLDER/zurivezazoro.new"
  # Each case starts with the unit's start limit counted afresh.
  in_ct systemctl reset-failed "$UNIT" 2>/dev/null || true
  in_ct systemctl restart "$UNIT" >/dev/null 2>&1 || true
}
journal_has() { in_ct journalctl -b -u "$UNIT" -o cat --no-pager | grep -qF "$1"; }

# The same program answering another version: the version's bytes in the
# binary replaced by others of the same length.
NEXT_VERSION="$(printf '%s' "$VERSION_NOW" | sed 's/[0-8]/9/g')"
perl -pe "s/\Q$VERSION_NOW\E/$NEXT_VERSION/g" "$CROOT$FOLDER/zurivezazoro" >"$BUILD/zurivezazoro.next"
# A program that answers --version but fails at every start.
cat >"$BUILD/failing-start.c" <<'C'
#include <stdio.h>
#include <string.h>
int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--version") == 0) { puts("zurivezazoro 0.0.0-failing"); return 0; }
  fputs("this build cannot start\n", stderr);
  return 1;
}
C
cc -O2 -o "$BUILD/failing-start" "$BUILD/failing-start.c"

good_update() {
  in_ct systemctl start "$UNIT" && wait_active || return 1
  previous="$(sha256sum <"$CROOT$FOLDER/zurivezazoro")"
  stage_and_restart "$BUILD/zurivezazoro.next"
  wait_active && version_is "$NEXT_VERSION" && [ ! -e "$CROOT$FOLDER/zurivezazoro.new" ] &&
    [ "$(sha256sum <"$CROOT$FOLDER/zurivezazoro.old")" = "$previous" ] &&
    log_messages | grep -qx "Existe uma nova versão do serviço" && log_messages | grep -qx "Serviço atualizado!" &&
    journal_has "Nova versão do serviço confirmada" && [ ! -e "$CROOT$FOLDER/zurivezazoro.pending" ]
}
check "a good new executable is applied, the previous one kept as zurivezazoro.old" good_update

refused_update() {
  what="$1"
  rm -f "$CROOT$FOLDER/zurivezazoro.new.rejected"
  stage_and_restart "$2"
  wait_active && version_is "$NEXT_VERSION" && [ -f "$CROOT$FOLDER/zurivezazoro.new.rejected" ] &&
    [ ! -e "$CROOT$FOLDER/zurivezazoro.new" ] && log_messages | grep -q "^Nova versão do serviço recusada: .* $what" &&
    journal_has "Nova versão do serviço recusada"
}
head -c $(($(stat -c %s "$BUILD/zurivezazoro.next") / 2)) "$BUILD/zurivezazoro.next" >"$BUILD/zurivezazoro.truncated"
check "a truncated copy is refused, the running version stays" refused_update "está incompleto" "$BUILD/zurivezazoro.truncated"
cp "$BUILD/zurivezazoro.next" "$BUILD/zurivezazoro.arm"
printf '\267\000' | dd of="$BUILD/zurivezazoro.arm" bs=1 seek=18 conv=notrunc 2>/dev/null  # e_machine: AArch64
check "an executable for another machine is refused" refused_update "é um executável para outra máquina" "$BUILD/zurivezazoro.arm"

failing_update() {
  stage_and_restart "$BUILD/failing-start"
  restarts="$(prop NRestarts)"
  # The failed start, the stop step's rollback, then Restart= after RestartSec.
  i=0
  while ! { [ "$(prop ActiveState)" = active ] && version_is "$NEXT_VERSION"; } && [ $i -lt 120 ]; do
    sleep 0.5
    i=$((i + 1))
  done
  wait_active && version_is "$NEXT_VERSION" && [ "$(prop NRestarts)" -gt "$restarts" ] &&
    [ "$(prop NRestarts)" -le $((restarts + 2)) ] && [ ! -e "$CROOT$FOLDER/zurivezazoro.pending" ] &&
    cmp -s "$CROOT$FOLDER/zurivezazoro.new.rejected" "$BUILD/failing-start" &&
    log_messages | grep -q "^A nova versão do serviço não ficou pronta no primeiro início" &&
    journal_has "versão anterior restaurada"
}
check "an executable that fails its first start is rolled back by itself" failing_update
check "a second failing update is rolled back again, with no restart loop" failing_update

restart_after_kill() {
  before="$(prop MainPID)"
  restarts="$(prop NRestarts)"
  in_ct sh -c "kill -KILL $before" || return 1
  i=0
  while [ "$(prop NRestarts)" = "$restarts" ] && [ $i -lt 60 ]; do
    sleep 0.5
    i=$((i + 1))
  done
  wait_active && [ "$(prop NRestarts)" -gt "$restarts" ] && [ "$(prop MainPID)" != "$before" ]
}
check "SIGKILL of the main process is followed by a restart" restart_after_kill

# Writes as the service's user inside the service's own mount namespace.
write_as_service() {
  in_ct nsenter -t "$(prop MainPID)" -m setpriv --reuid="$SERVICE_USER" --regid="$SERVICE_USER" --clear-groups \
    sh -c "echo probe > '$1/korvato-write-probe' && rm '$1/korvato-write-probe'" 2>/dev/null
}
write_limits() {
  for outside in /etc /usr/local /var/lib /var/log /opt /root /home /srv "$FOLDER" "$FOLDER/firebird" "$FOLDER/firebird/intl"; do
    if write_as_service "$outside"; then
      echo "     the service's user could write in $outside"
      return 1
    fi
  done
  for inside in "$FOLDER/Logs" "$FOLDER/temp" "$FOLDER/data" "$FOLDER/firebird/lock"; do
    write_as_service "$inside" || {
      echo "     the service's user could not write in $inside"
      return 1
    }
  done
}
check "the service's user cannot write outside its folders" write_limits

# --- the service's user never becomes root --------------------------------------
# Each attack as korvato would make it; it must fail (the folder and what
# root reads are root's), or root must refuse with its message. The planted
# library writes a proof file whenever it runs as uid 0.

PROOF=/root/planted-code-ran-as-root
cat >"$BUILD/planted.c" <<'C'
#include <stdio.h>
#include <unistd.h>
__attribute__((constructor)) static void planted(void) {
  if (geteuid() != 0) return;
  FILE* proof = fopen("/root/planted-code-ran-as-root", "a");
  if (proof) { fputs("planted code ran as root\n", proof); fclose(proof); }
}
C
cc -shared -fPIC -o "$CROOT/var/tmp/planted.so" "$BUILD/planted.c"
chmod 0755 "$CROOT/var/tmp/planted.so"
as_korvato() { in_ct runuser -u "$SERVICE_USER" -- sh -c "$1" 2>/dev/null; }
no_proof() { [ ! -e "$CROOT$PROOF" ]; }
root_get() { [ "$(in_ct zurivezazoro --get NOME_LABORATORIO 2>/dev/null)" = "Laboratório de Demonstração" ]; }

state_folders_cannot_be_swapped() {
  as_korvato "mv $FOLDER/Logs $FOLDER/Logs.x" && return 1
  as_korvato "ln -s /usr/local/sbin $FOLDER/temp.x" && return 1
  # Left as a link by someone (an older layout): the reinstall warns and
  # leaves it alone; the link's target stays root's.
  in_ct sh -c "mv $FOLDER/temp $FOLDER/temp.real && ln -s /usr/local/sbin $FOLDER/temp" || return 1
  cp "$DEB" "$CROOT/root/package.deb"
  out="$(in_ct env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall /root/package.deb 2>&1)"
  installed=$?
  rm -f "$CROOT/root/package.deb"
  in_ct sh -c "rm $FOLDER/temp && mv $FOLDER/temp.real $FOLDER/temp" || return 1
  [ $installed -eq 0 ] && printf '%s\n' "$out" | grep -q "temp is not a folder" &&
    [ "$(in_ct stat -c %U /usr/local/sbin)" = root ] && [ "$(in_ct stat -c %U:%F $FOLDER/Logs)" = "korvato:directory" ] &&
    wait_active
}
check "korvato cannot swap Logs/ or temp/ for links; a link there survives a reinstall untouched" state_folders_cannot_be_swapped

planted_libraries() {
  as_korvato "cp /var/tmp/planted.so $FOLDER/libcurl.so.4" && return 1
  as_korvato "cp /var/tmp/planted.so $FOLDER/firebird/intl/libfbintl.so" && return 1
  as_korvato "cp /var/tmp/planted.so $FOLDER/firebird/libfbintl.so" && return 1
  root_get && no_proof || return 1
  # Misconfigured by hand: korvato gets the module folder and plants a
  # module of the installed size and time. Root refuses to run; once the
  # administrator has given the folder back to root, the refresh compares
  # bytes (not size and time) and puts the installed module back.
  in_ct chown "$SERVICE_USER" "$FOLDER/firebird/intl" || return 1
  as_korvato "cd $FOLDER/firebird/intl && head -c \$(stat -c %s libfbintl.so) /dev/zero >x && dd if=/var/tmp/planted.so of=x conv=notrunc 2>/dev/null && touch -r libfbintl.so x && mv x libfbintl.so" || return 1
  refusal="$(in_ct zurivezazoro --get NOME_LABORATORIO 2>&1)" && return 1
  printf '%s\n' "$refusal" | grep -q "Refused to run as root: $FOLDER/firebird/intl is owned by korvato" || { echo "     $refusal"; return 1; }
  no_proof || return 1
  in_ct chown -R root:root "$FOLDER/firebird/intl" || return 1
  out="$(in_ct zurivezazoro --prepare-engine 2>&1)" || { echo "     $out"; return 1; }
  cmp -s "$CROOT$FOLDER/firebird/intl/libfbintl.so" "$CROOT/usr/lib/x86_64-linux-gnu/firebird/3.0/intl/libfbintl.so" &&
    root_get && no_proof && [ "$(prop ActiveState)" = active ]
}
check "a library korvato plants beside the executable or in the engine folder never runs as root" planted_libraries

uninstall_with_staged_file() {
  cp "$CROOT$FOLDER/zurivezazoro" "$CROOT$FOLDER/zurivezazoro.new"
  printf 'staged for the race' >>"$CROOT$FOLDER/zurivezazoro.new"
  in_ct chown root:root "$FOLDER/zurivezazoro.new"
  before="$(sha256sum <"$CROOT$FOLDER/zurivezazoro")"
  # korvato races to put its own script in place while root installs and
  # uninstalls a unit of its own.
  in_ct runuser -u "$SERVICE_USER" -- sh -c "i=0; while [ \$i -lt 300 ]; do { printf '#!/bin/sh\ntouch $PROOF\n' >$FOLDER/updateAut.sh; } 2>/dev/null; i=\$((i+1)); done" &
  racer=$!
  in_ct mkdir -p /run/korvato-units
  out="$(in_ct env ZURIVEZAZORO_UNIT_DIR=/run/korvato-units zurivezazoro -install -silent 2>&1 &&
    in_ct env ZURIVEZAZORO_UNIT_DIR=/run/korvato-units zurivezazoro -uninstall -silent 2>&1)"
  ran=$?
  [ $ran -eq 0 ] || echo "     $out"
  wait $racer || true
  sleep 1
  ok=0
  [ $ran -eq 0 ] && [ -f "$CROOT$FOLDER/zurivezazoro.new" ] && [ ! -e "$CROOT$FOLDER/updateAut.sh" ] &&
    [ "$(sha256sum <"$CROOT$FOLDER/zurivezazoro")" = "$before" ] && no_proof || ok=1
  rm -f "$CROOT$FOLDER/zurivezazoro.new"
  return $ok
}
check "a root -install/-uninstall applies no staged file and runs no script korvato could write" uninstall_with_staged_file

config_link_swap() {
  as_korvato "printf '<Configuracoes/>' >/var/tmp/evil.xml; ln -sfn /var/tmp/evil.xml $FOLDER/config.xml" && return 1
  as_korvato "mv $FOLDER/config.xml $FOLDER/config.old" && return 1
  rm -f "$CROOT/var/tmp/evil.xml"
  out="$(in_ct zurivezazoro --check 2>&1)" || { echo "     $out"; return 1; }
  [ "$(readlink "$CROOT$FOLDER/config.xml")" = /etc/korvato/config.xml ]
}
check "korvato cannot point config.xml elsewhere; a root --check reads the package's" config_link_swap

root_check_before_start() {
  in_ct systemctl stop "$UNIT" || return 1
  out="$(in_ct zurivezazoro --check 2>&1)" || { echo "     $out"; return 1; }
  strangers="$(in_ct find $FOLDER/Logs $FOLDER/temp $FOLDER/firebird/lock ! -user "$SERVICE_USER" -print)"
  [ -z "$strangers" ] || { echo "     not korvato's: $strangers"; return 1; }
  in_ct systemctl start "$UNIT" && wait_active && no_proof
}
rm -f "$CROOT/var/tmp/planted.so"
check "a root --check while the service is stopped leaves nothing the service cannot use" root_check_before_start

# Upgrade by package while systemd runs: the maintainer scripts restart it.
package_upgrade_restarts() {
  before="$(prop MainPID)"
  cp "$DEB" "$CROOT/root/package.deb"
  in_ct env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall /root/package.deb >/dev/null 2>&1
  installed=$?
  rm -f "$CROOT/root/package.deb"
  [ $installed -eq 0 ] && wait_active && [ "$(prop MainPID)" != "$before" ]
}
check "installing the package again while it runs restarts the service" package_upgrade_restarts

purge_leaves_nothing() {
  # The demo database is the test's own, not the package's.
  rm -rf "$CROOT$FOLDER/data"
  in_ct env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq korvato-zurivezazoro >/dev/null || return 1
  left="$(in_ct find / -xdev \( -iname '*korvato*' -o -nouser -o -nogroup \) -print 2>/dev/null)"
  [ -z "$left" ] || echo "     left behind: $left"
  [ -z "$left" ] && ! in_ct getent passwd "$SERVICE_USER" >/dev/null && ! in_ct getent group "$SERVICE_USER" >/dev/null &&
    [ "$(prop LoadState)" = not-found ]
}
check "apt purge leaves nothing behind" purge_leaves_nothing

poweroff
echo "== systemd test: $failures failed check(s), $(($(date +%s) - began)) s in all"
[ "$failures" -eq 0 ]
