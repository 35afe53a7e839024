#!/usr/bin/env bash
# Builds Morvanta on Debian 12, installing what is missing first.
#   ./build.sh run    build and start Morvanta
#   ./build.sh test   build and run every test
#   ./build.sh build  build only
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${MORVANTA_BUILD_DIR:-build}
PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  libpython3-dev python3 python3-markdown-it
  libgtest-dev libgmock-dev libbenchmark-dev
  fontconfig fonts-dejavu-core xdg-utils
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  local missing=()
  for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

configure_and_build() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_ROOT_DIR=/usr
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

mode=${1:-run}
case "$mode" in
  run)
    install_missing_packages
    configure_and_build
    exec "$BUILD_DIR/morvanta"
    ;;
  test)
    install_missing_packages
    configure_and_build
    ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 300
    ;;
  build)
    install_missing_packages
    configure_and_build
    ;;
  *)
    echo "usage: $0 [run|test|build]" >&2
    exit 2
    ;;
esac
