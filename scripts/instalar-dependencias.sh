#!/usr/bin/env bash
# Installs the Debian packages the project needs. Quick when all are present.
#   scripts/instalar-dependencias.sh             building, running and every test
#   scripts/instalar-dependencias.sh --programa  only building and running the program: no test
#                                                tool, no node, no npm
set -euo pipefail

# Building (the configure step finds the test and benchmark libraries too), the package and running.
PROGRAMA=(
  build-essential cmake pkg-config ca-certificates
  libfmt-dev libicu-dev libpcre2-dev libsqlite3-dev libcurl4-openssl-dev
  libgumbo-dev libbrotli-dev libpng-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  libgtk-3-dev libx11-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libasound2-dev
  # cpack's library dependencies of the package
  file
  # Deal posts are full of emoji; without a colour emoji font they show as empty boxes.
  fonts-noto-color-emoji
)
# What the tests, the style check, the fuzzing and the package check add.
TESTES=(
  git openssl
  xvfb xauth dbus-daemon dbus-x11 webkit2gtk-driver x11-utils xdotool imagemagick
  # The page tests' browser: Chromium's engine without the full browser's own interface around
  # it, which cost the tests twice the work per page
  chromium-headless-shell
  # A faster linker for the many test programs (the build uses it when present)
  lld
  # A real XEmbed tray for the desktop test, and a real window manager to look at the program under.
  trayer openbox
  python3-dbus python3-gi gir1.2-gtk-3.0 sqlite3 libglib2.0-bin alsa-utils
  # The accessibility bus and its client library, for the stand-in screen reader
  at-spi2-core gir1.2-atspi-2.0
  # The loopback of the tests' private network namespaces, and who listens there
  iproute2
  clang clang-tidy clang-format libclang-rt-14-dev
  desktop-file-utils appstream
  nodejs
)

so_programa=0
case "${1:-}" in
  "") ;;
  --programa) so_programa=1 ;;
  *)
    echo "uso: scripts/instalar-dependencias.sh [--programa]" >&2
    exit 2
    ;;
esac

pacotes=("${PROGRAMA[@]}")
[ "$so_programa" -eq 1 ] || pacotes+=("${TESTES[@]}")

sudo_=""
[ "$(id -u)" -ne 0 ] && sudo_="sudo"
export DEBIAN_FRONTEND=noninteractive

faltando=()
for p in "${pacotes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltando+=("$p")
done
if [ ${#faltando[@]} -ne 0 ]; then
  $sudo_ apt-get update -qq
  $sudo_ apt-get install -y --no-install-recommends "${faltando[@]}"
fi

[ "$so_programa" -eq 1 ] && exit 0

# npm comes with some builds of nodejs and is a package of its own in Debian's.
if ! command -v npm > /dev/null; then
  $sudo_ apt-get install -y --no-install-recommends npm
fi

# The page tests drive Debian's chromium-headless-shell through playwright-core, pinned by its
# lock file; it never downloads a browser of its own.
raiz="$(cd "$(dirname "$0")/.." && pwd)"
ui_testes="$raiz/tests/ui"
marca="$ui_testes/node_modules/.package-lock.json"
if [ ! -f "$marca" ] || [ "$ui_testes/package-lock.json" -nt "$marca" ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$ui_testes" --no-audit --no-fund --loglevel=error
fi
