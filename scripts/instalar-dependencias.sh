#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Quick when all are present.
set -euo pipefail

PACOTES=(
  build-essential cmake pkg-config git ca-certificates openssl
  libfmt-dev libicu-dev libpcre2-dev libsqlite3-dev libcurl4-openssl-dev
  libgumbo-dev libbrotli-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libasound2-dev libbrotli-dev
  xvfb xauth dbus-daemon dbus-x11 webkit2gtk-driver chromium x11-utils xdotool imagemagick
  python3-dbus libglib2.0-bin alsa-utils
  clang clang-tidy clang-format libclang-rt-14-dev
  nodejs
)

faltando=()
for p in "${PACOTES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltando+=("$p")
done
if [ ${#faltando[@]} -ne 0 ]; then
  sudo_=""
  [ "$(id -u)" -ne 0 ] && sudo_="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_ apt-get update -qq
  $sudo_ apt-get install -y --no-install-recommends "${faltando[@]}"
fi

# The page tests drive Debian's chromium through playwright-core, pinned by its lock file; it never
# downloads a browser of its own.
raiz="$(cd "$(dirname "$0")/.." && pwd)"
ui_testes="$raiz/tests/ui"
marca="$ui_testes/node_modules/.package-lock.json"
if [ ! -f "$marca" ] || [ "$ui_testes/package-lock.json" -nt "$marca" ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$ui_testes" --no-audit --no-fund --loglevel=error
fi
