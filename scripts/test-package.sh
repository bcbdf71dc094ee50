#!/usr/bin/env bash
# The Debian package as a user gets it: makes it from the release build (build/release, built
# here when scripts/test-all.sh has not built it yet), so that the package holds the programs the
# other tests tested; checks it with lintian; installs it with apt-get, checks its desktop entry,
# AppStream metadata, man pages and papers, runs tests/package/package_test.py (the installed
# program as an unprivileged user with an empty home, on $DISPLAY), and removes the package
# again, which must stop the user's running service. Installing needs root: as another user it
# prints why it skips.
# Usage: scripts/test-package.sh [SCREENSHOT_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if [ "$(id -u)" -ne 0 ]; then
  echo "package test: skipped: installing the package needs root (CI runs it as root)"
  exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "package test: no X display (set DISPLAY, e.g. to an Xvfb server)" >&2
  exit 1
fi
started=$SECONDS

cmake --preset release >/dev/null
port=$(cmake -N -L build/release | sed -n 's/^VELTRACE_SERVICE_PORT:STRING=//p')
echo "=== package: made from the release build (service port $port)"
rm -f build/release/veltrace_*.deb
cmake --build --preset release --target package
deb=$(ls build/release/veltrace_*.deb)
echo "=== package: lintian"
lintian --fail-on error "$deb"

# A service of the earlier tests, or of scripts/run.sh, from this tree must not hold the port
# that the installed program's service needs.
for pid in $(ss -ltnpH "sport = :$port" | grep -o 'pid=[0-9]*' | cut -d= -f2 | sort -u); do
  if [[ "$(readlink "/proc/$pid/exe")" == "$root"/build/* ]]; then kill "$pid"; fi
done
for _ in $(seq 100); do [ -z "$(ss -ltnH "sport = :$port")" ] && break; sleep 0.1; done

user=veltrace-package-test
home=$(mktemp -d /tmp/veltrace-package-home.XXXXXX)
# Ends what the test user still runs (the service), then removes the user and the package.
cleanup() {
  for pid in $(pgrep -u "$user" 2>/dev/null || true); do kill "$pid" 2>/dev/null || true; done
  for _ in $(seq 100); do pgrep -u "$user" >/dev/null 2>&1 || break; sleep 0.1; done
  userdel "$user" 2>/dev/null || true
  rm -rf "$home"
  if dpkg-query -W -f='${Status}' veltrace 2>/dev/null | grep -q 'install ok installed'; then
    apt-get remove -y -qq -o DPkg::Lock::Timeout=300 veltrace >/dev/null
  fi
}
trap cleanup EXIT

echo "=== package: install $deb"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq -o DPkg::Lock::Timeout=300 "./$deb" >/dev/null
dpkg-query -W -f='${Package} ${Version}: Depends: ${Depends}\n' veltrace
desktop_entry=$(dpkg -L veltrace | grep '^/usr/share/applications/.*\.desktop$')
metainfo=$(dpkg -L veltrace | grep '^/usr/share/metainfo/.*\.metainfo\.xml$')
desktop-file-validate "$desktop_entry"
appstreamcli validate --no-net "$metainfo"
man -w veltrace veltrace-ocrd >/dev/null
test -s /usr/share/doc/veltrace/copyright && test -s /usr/share/doc/veltrace/changelog.gz
for size in 16 22 24 32 48 64 128 256; do
  test -s "/usr/share/icons/hicolor/${size}x${size}/apps/veltrace.png"
done

userdel "$user" 2>/dev/null || true
useradd --no-create-home --home-dir "$home" --shell /bin/sh --user-group "$user"
chown "$user:$user" "$home"
chmod 700 "$home"
/usr/bin/python3 tests/package/package_test.py --desktop-entry "$desktop_entry" --user "$user" \
  --port "$port" ${1:+--shots "$1"}

echo "=== package: removal stops the running service"
certs="$home/.local/share/veltrace/certs"
runuser -u "$user" -- setsid /usr/bin/veltrace-ocrd --port "$port" --cert "$certs/server.pem" \
  --key "$certs/server.key" >/dev/null 2>&1 < /dev/null &
for _ in $(seq 300); do [ -n "$(ss -ltnH "sport = :$port")" ] && break; sleep 0.1; done
pgrep -u "$user" -x veltrace-ocrd >/dev/null
apt-get remove -y -qq -o DPkg::Lock::Timeout=300 veltrace >/dev/null
if pgrep -u "$user" -x veltrace-ocrd >/dev/null; then
  echo "package test: the service still runs after the package's removal" >&2
  exit 1
fi

cleanup
trap - EXIT
if [ -e /usr/bin/veltrace ] || [ -e /usr/bin/veltrace-ocrd ]; then
  echo "package test: the package was not removed" >&2
  exit 1
fi
echo "=== package: removed again; $((SECONDS - started)) s in all"
