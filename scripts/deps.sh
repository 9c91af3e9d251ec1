# Installs the Debian packages Pictavo needs, only those that are missing. Sourced by ./run
# and ./test.
PICTAVO_PACKAGES=(
  cmake g++ pkg-config make
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-qpa-plugins
  libgl-dev libegl-dev libxkbcommon-dev
  libavformat-dev libavcodec-dev libavdevice-dev libavfilter-dev libswscale-dev
  libswresample-dev libavutil-dev ffmpeg
  libgif-dev libimagequant-dev libsdl2-dev libasound2-dev
  libgtest-dev libgmock-dev dpkg-dev file
  xvfb xauth imagemagick
  valgrind qemu-system-x86 linux-image-amd64 busybox-static cpio kmod
)

pictavo_install_deps() {
  local missing=()
  local p
  for p in "${PICTAVO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

pictavo_build() {
  local dir="$1"; shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$(nproc)"
}
