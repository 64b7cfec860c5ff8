#!/usr/bin/env bash
# Installs every Debian package the editor, its tests and its benchmarks need.
# Idempotent: prints nothing and installs nothing when all is present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake pkg-config clang clang-format
  # Qt 5 and Phonon with its GStreamer back end
  qtbase5-dev qtmultimedia5-dev libqt5svg5
  libphonon4qt5-dev libphonon4qt5experimental-dev phonon4qt5-backend-gstreamer
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
  # beat tracking host SDK, plugin SDK and a second Vamp host
  vamp-plugin-sdk vamp-examples
  # reads the plugin library's RDF description in its test
  raptor2-utils
  # decoder and encoder run as child processes
  mpg123 lame
  # tests: sound generation, virtual display, sanitizers
  sox xvfb xauth
  # tests of the installed layout: desktop entry, metainfo, MIME type, man pages
  desktop-file-utils appstream shared-mime-info man-db
  # benchmarks: rendered MIDI songs and reference beat trackers
  fluidsynth fluid-soundfont-gm aubio-tools python3 nodejs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: run as root to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
