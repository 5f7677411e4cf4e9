#!/usr/bin/env bash
# Installs what is missing, builds and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/installer.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target nuvra
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Pas d'écran : lancement sous xvfb-run (fenêtre invisible)."
  echo "Pour voir la fenêtre, lance ce script depuis une session graphique."
  exec xvfb-run -a ./build/nuvra "$@"
fi
exec ./build/nuvra "$@"
