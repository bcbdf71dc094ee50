#!/usr/bin/env bash
# The Debian package as a user gets it: builds it (build/package, service port of the release
# build + 100, so that it never meets the other tests' services), installs it with apt-get,
# checks its desktop entry, AppStream metadata and man pages, runs tests/package/package_test.py
# (the installed program as an unprivileged user with an empty home, on $DISPLAY), and removes
# the package again. Installing needs root: as another user it prints why it skips.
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

release_port=$(cmake -N -L build/release 2>/dev/null | sed -n 's/^VELTRACE_SERVICE_PORT:STRING=//p')
port=$((${release_port:-18443} + 100))
echo "=== package: build (service port $port)"
cmake --preset package -DVELTRACE_SERVICE_PORT="$port" >/dev/null
rm -f build/package/veltrace_*.deb
cmake --build --preset package --target package
deb=$(ls build/package/veltrace_*.deb)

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
for size in 16 22 24 32 48 64 128 256; do
  test -s "/usr/share/icons/hicolor/${size}x${size}/apps/veltrace.png"
done

userdel "$user" 2>/dev/null || true
useradd --no-create-home --home-dir "$home" --shell /bin/sh --user-group "$user"
chown "$user:$user" "$home"
chmod 700 "$home"
/usr/bin/python3 tests/package/package_test.py --desktop-entry "$desktop_entry" --user "$user" \
  --port "$port" ${1:+--shots "$1"}

cleanup
trap - EXIT
if [ -e /usr/bin/veltrace ] || [ -e /usr/bin/veltrace-ocrd ]; then
  echo "package test: the package was not removed" >&2
  exit 1
fi
echo "=== package: removed again; $((SECONDS - started)) s in all"
