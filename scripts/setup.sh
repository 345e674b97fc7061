#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need. Idempotent. With the argument
# --compositors it also installs the Wayland compositors that the window tests are tried on by hand (mutter,
# KWin with its title bar style); the test command never asks for them.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential g++ cmake ninja-build ccache pkg-config git
  # the ThreadSanitizer build's runtime
  libtsan2
  clang libclang-rt-14-dev
  # the test command's static analysis; strace tells what each analyser read, which keys its kept results
  clang-tidy-14 cppcheck jq strace
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth xdotool libxtst-dev libxfixes-dev libxdamage-dev imagemagick
  # the Wayland lane's compositor, drawing on the test display, and the X11 lane's window manager
  weston openbox
  # every locale, made ready: the tests run under de_DE.UTF-8, fr_FR (ISO-8859-1), tr_TR.UTF-8, ps_AF and
  # ja_JP.eucJP as a user's environment sets them
  locales-all
  # user interface and 2D drawing
  libgtk-3-dev librsvg2-common libx11-dev libcairo2-dev libpango1.0-dev libfontconfig-dev libfreetype-dev
  fonts-dejavu-core fonts-liberation2 fonts-wine
  # image codecs
  libpng-dev libjpeg62-turbo-dev libtiff-dev libgif-dev libopenjp2-7-dev
  # 3D rendering and physics
  libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri libgl1 libglu1-mesa libosmesa6 libbullet-dev
  # outside readers of our output, used as oracles by the tests
  icoutils icnsutils libopenjp2-tools pngcheck
  # real model files for the reader tests
  assimp-testmodels
)
OPTIONAL_COMPOSITORS=(mutter kwin-wayland kwin-style-breeze)
for Arg in "$@"; do
  case "$Arg" in
    --compositors) PACKAGES+=("${OPTIONAL_COMPOSITORS[@]}") ;;
    *) echo "setup: unknown argument $Arg (known: --compositors)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
