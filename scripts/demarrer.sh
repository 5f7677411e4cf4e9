#!/usr/bin/env bash
# Installs what is missing, builds and starts the application.
# Without a configured backend (NUVRA_BACKEND_URL, or "adresse" in the
# settings file), it first starts the local test server on 127.0.0.1 with a
# small demo, and the application works against it.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Installation des paquets qui manquent…"
bash scripts/installer.sh
# The compiler cache serves every checkout of these sources (paths below the
# checkout are made relative, the folder is not hashed).
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
echo "Construction de Nuvra (la première fois, environ 15 minutes sur deux cœurs libres,"
echo "davantage sur une machine occupée ; l'avancement s'affiche en « étape [n/N] »)…"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# One line that counts the steps; the compiler's own output only when it fails.
JOURNAL_CONSTRUCTION="$(mktemp)"
if ! cmake --build build -j"$(nproc)" --target nuvra nuvra_serveur_test 2>&1 | tee "$JOURNAL_CONSTRUCTION" |
  while IFS= read -r ligne; do
    case "$ligne" in "["*"/"*"]"*) printf '\r  étape %s' "${ligne%%]*}]" ;; esac
  done; then
  printf '\n'
  tail -n 60 "$JOURNAL_CONSTRUCTION"
  echo "La construction a échoué (journal complet : $JOURNAL_CONSTRUCTION)."
  exit 1
fi
printf '\n'
rm -f "$JOURNAL_CONSTRUCTION"
echo "Démarrage…"

REGLAGES="${NUVRA_BACKEND_REGLAGES:-${XDG_CONFIG_HOME:-$HOME/.config}/Velmor/Nuvra/backend.json}"
configure=""
if [ -n "${NUVRA_BACKEND_URL:-}" ]; then
  configure="oui"
elif [ -f "$REGLAGES" ] && grep -q '"adresse"[[:space:]]*:[[:space:]]*"[^"]' "$REGLAGES"; then
  configure="oui"
fi

# What the script made is removed when it ends, whichever way it ends.
SERVEUR=""
JOURNAL=""
RUNTIME_PRIVE=""
nettoyer() {
  [ -n "$SERVEUR" ] && kill "$SERVEUR" 2>/dev/null || true
  [ -n "$JOURNAL" ] && rm -f "$JOURNAL"
  [ -n "$RUNTIME_PRIVE" ] && rm -rf "$RUNTIME_PRIVE"
  return 0
}
trap nettoyer EXIT
# Started as root, under xvfb-run or from a plain terminal, no session gave
# a runtime folder: the toolkit would warn and use one of its own. A private
# one (mode 0700, as the toolkit requires) for this run only.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  RUNTIME_PRIVE="$(mktemp -d "${TMPDIR:-/tmp}/nuvra-runtime.XXXXXX")"
  chmod 0700 "$RUNTIME_PRIVE"
  export XDG_RUNTIME_DIR="$RUNTIME_PRIVE"
fi

if [ -z "$configure" ]; then
  PORT="${NUVRA_DEMO_PORT:-54321}"
  JOURNAL="$(mktemp)"
  NUVRA_SERVEUR_DEMO=1 ./build/tests/nuvra_serveur_test "$PORT" >"$JOURNAL" 2>&1 &
  SERVEUR=$!
  for _ in $(seq 1 100); do
    grep -q "NUVRA_BACKEND_CLE=" "$JOURNAL" && break
    kill -0 "$SERVEUR" 2>/dev/null || { cat "$JOURNAL"; echo "Le serveur de démonstration n'a pas démarré."; exit 1; }
    sleep 0.1
  done
  export NUVRA_BACKEND_URL="http://127.0.0.1:$PORT"
  export NUVRA_BACKEND_CLE="$(sed -n 's/^NUVRA_BACKEND_CLE=//p' "$JOURNAL")"
  # The demo's data stays apart from a real account's.
  export NUVRA_PREFERENCES="${NUVRA_PREFERENCES:-$PWD/build/demo-preferences.sqlite}"
  # Invitation and portal links need a site to point to: the demo's own
  # address stands for it (the links read "/app/…" without one).
  export NUVRA_SITE_URL="${NUVRA_SITE_URL:-http://127.0.0.1:$PORT}"
  echo "Serveur de démonstration local : $NUVRA_BACKEND_URL"
  echo "Compte de démonstration :"
  echo "  e-mail       : demo@nuvra.test"
  echo "  mot de passe : demo-nuvra-2024"
  CODE="$(sed -n 's/^NUVRA_DEMO_CODE=//p' "$JOURNAL" | head -n 1)"
  echo "  (organisation « AVEC Tujenge » ; code d'invitation $CODE, rôle trésorier,"
  echo "   valable une fois : chaque lancement en donne un nouveau)"
  echo "Compte de l'équipe Velmor (Paramètres → Espace Velmor) :"
  echo "  e-mail       : equipe@velmor.test"
  echo "  mot de passe : velmor-demo-2024"
fi

echo "Pour arrêter : ferme la fenêtre de Nuvra, ou Ctrl+C dans ce terminal"
echo "(le serveur de démonstration s'arrête avec elle)."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Pas d'écran : lancement sous xvfb-run (fenêtre invisible)."
  echo "Pour voir la fenêtre, lance ce script depuis une session graphique."
  echo "Sans écran, les captures d'écran des pages sont faites par les tests :"
  echo "  bash scripts/tester.sh, puis les images dans build/screenshots/."
  xvfb-run -a ./build/nuvra "$@"
else
  ./build/nuvra "$@"
fi
