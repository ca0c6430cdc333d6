# Sourced by scripts/run and scripts/test: installs the Debian packages that are missing.
KORVANTO_BUILD_PACKAGES="g++ cmake ninja-build ccache mold pkg-config git
  qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libgl-dev nlohmann-json3-dev libsqlite3-dev
  libcurl4-openssl-dev ca-certificates libhpdf-dev libzint-dev libpoppler-qt6-dev
  libspdlog-dev libsodium-dev qt6-websockets-dev librlottie-dev qt6-multimedia-dev
  fonts-inter fonts-dejavu-core fonts-liberation2 fonts-symbola qt6-translations-l10n gstreamer1.0-plugins-good"
KORVANTO_TEST_PACKAGES="googletest libgtest-dev libbenchmark-dev poppler-utils
  python3 python3-aiosmtpd zbar-tools openssl"

korvanto_install() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installiere fehlende Pakete: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
