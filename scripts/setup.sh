#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the quality tool
# (tools/quality: the MIDI files of planetblupi-music-midi and mma) need, then the npm
# package of the Verovio client test; only what is missing. (libxml2-utils:
# xmllint, which checks exported MusicXML against its schema. jackd2 and
# fluidsynth: the MIDI port tests start a JACK server and a synthesizer on it;
# librtmidi-dev stays listed, for apt removes it when jackd2 comes alone.
# xvfb and xdotool: the program's start tests run it in a real X server.
# qt6-httpserver-dev: the download tests' local web server; Debian's package
# does not pull in qt6-websockets-dev, which its CMake files need.
# desktop-file-utils, shared-mime-info and xdg-utils: the file-association
# tests validate the desktop file and register types in a temporary home.
# qt6-webengine-dev, the built-in web page window, is optional and large:
# CANTRIX_WEBENGINE=0 leaves it out, and addresses go to the desktop browser.)
set -euo pipefail
pkgs=(cmake ninja-build g++ ccache pkg-config
      qt6-base-dev qt6-svg-dev libgl-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      libtinyxml2-dev librtmidi-dev libasound2-dev libzip-dev
      jackd2 libjack-jackd2-dev fluidsynth
      clang libclang-rt-14-dev lld clang-format python3 poppler-utils
      fonts-dejavu-core fonts-dejavu-extra
      midicsv musescore3 nodejs libxml2-utils
      xvfb xauth xdotool
      qt6-httpserver-dev qt6-websockets-dev
      desktop-file-utils shared-mime-info xdg-utils
      planetblupi-music-midi mma)
[ "${CANTRIX_WEBENGINE:-1}" = 0 ] || pkgs+=(qt6-webengine-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# NodeSource's nodejs brings npm along; Debian's does not.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Verovio client test's reader: the exact version and hashes of the
# committed lock file, without install scripts; nothing to do when the
# locked version is already installed.
cd "$(dirname "$0")/../tests/musicxml/verovio"
if ! node -e '
  const want = require("./package-lock.json").packages["node_modules/verovio"].version;
  process.exit(require("./node_modules/verovio/package.json").version === want ? 0 : 1);
' 2>/dev/null; then
  echo "setup: installing the npm packages of tests/musicxml/verovio"
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
fi
