#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail
PAQUETS=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libqt6sql6-sqlite libgl-dev qcoro-qt6-dev nlohmann-json3-dev
  libqrencode-dev libxlsxwriter-dev libzip-dev qtkeychain-qt6-dev
  fonts-dejavu-core xvfb xauth openbox libxcb1-dev poppler-utils clang libclang-rt-14-dev
  libsimdjson-dev lld libsqlite3-dev clang-format
  qt6-translations-l10n
)
manquants=()
for p in "${PAQUETS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
if [ ${#manquants[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installation de : ${manquants[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${manquants[@]}"
fi
