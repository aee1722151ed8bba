#!/bin/sh
# Keeps the machine's Firebird log as the machine's own server needs it: a
# file of the firebird user. Every Firebird engine of this machine writes its
# log to /var/log/firebird/firebird3.0.log (a path compiled into the package),
# the tests' private server and embedded attaches included; run as root, the
# first of them would create the file as root's, and the machine's server
# could no longer write it. Made so before anything of ours writes it (a root
# process then appends to it without taking it over), given back when a root
# process made it. Nothing to do without that folder or user, or when not
# run as root; a link there is not ours to follow.
set -eu
MACHINE_LOG=/var/log/firebird/firebird3.0.log
[ "$(id -u)" -eq 0 ] || exit 0
[ -d "$(dirname "$MACHINE_LOG")" ] && id firebird >/dev/null 2>&1 || exit 0
[ -L "$MACHINE_LOG" ] && exit 0
# The folder is the firebird user's: what root does there follows no link.
# The file is made by that user itself, and given back with chown -h.
if [ ! -e "$MACHINE_LOG" ]; then
  setpriv --reuid=firebird --regid=firebird --clear-groups sh -c 'umask 022; : >>"$1"' sh "$MACHINE_LOG"
elif [ -f "$MACHINE_LOG" ] && [ "$(stat -c %U "$MACHINE_LOG")" != firebird ]; then
  chown -h firebird:firebird "$MACHINE_LOG"
fi
