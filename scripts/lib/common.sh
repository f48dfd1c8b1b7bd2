# Shared by scripts/test, scripts/demo and scripts/package.

REQUIRED_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libssl-dev
  qt6-base-dev qt6-svg-dev libgpiod-dev libftdi1-dev libusb-1.0-0-dev
  help2man groff-base desktop-file-utils appstream bash-completion python3
)

# Installs what REQUIRED_PACKAGES and the packages given name, if missing.
install_missing_packages() {
  install_packages_if_missing "${REQUIRED_PACKAGES[@]}" "$@"
}

# Installs the packages given that are missing, and only those.
install_packages_if_missing() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo -n)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" </dev/null
}

jobs_to_use() {
  nproc 2>/dev/null || echo 2
}

# Configures the build tree DIR with the CMake arguments after it.
configure() {
  local dir=$1
  shift
  echo "== build: $dir"
  cmake -S . -B "$dir" -G Ninja -DKAVRO_WERROR=ON "$@" >/dev/null
}

configure_and_build() {
  configure "$@"
  cmake --build "$1" -j "$(jobs_to_use)"
}
