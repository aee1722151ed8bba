#!/bin/sh
# Installs the Debian packages the project needs. Idempotent and quiet when
# everything is already there. Needs root (or sudo) only when something is missing.
set -eu

PACKAGES="build-essential cmake pkg-config clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  firebird-dev libfbclient2 firebird3.0-server firebird3.0-utils
  libcurl4-openssl-dev libssl-dev openssl libxml2-dev libzip-dev zip unzip
  libsystemd-dev systemd locales-all python3 libdbd-firebird-perl procps iproute2
  dpkg-dev debhelper fakeroot lintian debootstrap systemd-container"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
echo "(a fresh machine takes several minutes; apt's progress follows)"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# The server package's install scripts start a Firebird server where an init
# system runs; keep that from happening: tests start their own when needed.
$SUDO sh -c 'printf "#!/bin/sh\nexit 101\n" > /usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d'
trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
$SUDO apt-get install -y --no-install-recommends $missing
$SUDO rm -f /usr/sbin/policy-rc.d
trap - EXIT

case " $missing " in
  *" firebird3.0-server "*)
    cat <<'EOF'

Note: firebird3.0-server installed the machine's own Firebird server (unit
firebird3.0, user firebird, log /var/log/firebird/). It was not started now,
but the package enabled it for the next boot. The project never uses it: its
tests run a private server of their own (scripts/firebird-server.sh). To keep
it from starting:   sudo systemctl disable firebird3.0
To remove it:       sudo apt remove firebird3.0-server   (install-deps.sh would
                    then install it again: the project needs its engine)
EOF
    ;;
esac
