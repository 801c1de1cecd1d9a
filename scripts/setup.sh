#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# A no-op (about a second) when every package is already present.
set -euo pipefail

packages=(
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0
  libfreetype-dev libfontconfig-dev fonts-vlgothic
  libmpg123-dev libvorbis-dev libogg-dev zlib1g-dev libdeflate-dev libpng-dev libjpeg-dev libstb-dev
  libtinyxml2-dev liblua5.1-0-dev 'libtolua++5.1-dev' libcurl4-openssl-dev
  libimgui-dev xvfb xauth cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
  clang lld ccache nlohmann-json3-dev vorbis-tools lame libssl-dev libpcre2-dev python3
  valgrind
)

# One query for every package (one a package took five seconds): each line
# names a package that is installed; the others are missing. dpkg-query takes
# the names literally; apt-get would read '++' as a pattern.
installed=" $({ dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true; } |
  awk '$1 == "ii" { printf "%s ", $2 }')"
missing=()
for p in "${packages[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
install() {
  echo "setup: installing $*"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

if [ ${#missing[@]} -gt 0 ]; then install "${missing[@]}"; fi

# The sanitizer and libFuzzer runtimes ship in the compiler-rt package of the
# installed clang's version.
version="$(clang++ -dumpversion | cut -d. -f1)"
if ! dpkg-query -W -f='${Status}' "libclang-rt-${version}-dev" 2>/dev/null | grep -q 'install ok installed'; then
  install "libclang-rt-${version}-dev"
fi
