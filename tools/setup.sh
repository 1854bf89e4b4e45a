#!/usr/bin/env bash
# Brings a Debian 12 machine up to what building and running veltoEditor needs, and
# with --test also what its tests need.
#
#   tools/setup.sh [--test]
# Idempotent: installs only what is missing, and reinstalls the npm packages only
# when package-lock.json has changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/.."

# What building and running need: compiler, CMake, GTK 4, WebKitGTK 6.0, Brotli,
# GoogleTest (the C++ unit tests are part of the normal build), and the English
# dictionary that the spelling check falls back to.
packages=(
  build-essential cmake pkg-config git
  libgtk-4-dev libwebkitgtk-6.0-dev libbrotli-dev
  googletest libgtest-dev
  hunspell-en-us
)

# What the tests add, with --test: Chromium (page tests), Xvfb + WebKitWebDriver +
# xdotool + xwininfo (program tests), poppler-utils (reading a printed PDF back),
# clang's runtime (fuzzing and sanitizers), desktop-file-utils, appstream,
# shared-mime-info, xdg-utils and GLib's gio (install checks: the entry, the metainfo,
# the article file type), mingw-w64 and icoutils (Windows resources and the core's
# Windows build), Wine (its tests), ImageMagick (screenshots). A user who only runs the editor needs none.
test_packages=(
  clang libclang-rt-14-dev
  chromium xvfb xauth webkit2gtk-driver xdotool x11-utils imagemagick poppler-utils
  desktop-file-utils appstream shared-mime-info xdg-utils libglib2.0-bin icoutils
  binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64
  g++-mingw-w64-x86-64-posix wine64
)
if [ "${1:-}" = "--test" ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
# Node.js brings its own npm on some machines (nodesource); Debian splits them.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing Debian packages: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

stamp=node_modules/.velto-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "setup: installing npm packages (npm ci)"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi
