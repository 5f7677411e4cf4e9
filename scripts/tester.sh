#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test once: the program
# and its widget tests (offscreen) in the optimised build, the engine and its
# tests without widgets under AddressSanitizer and UndefinedBehaviorSanitizer
# (with assertions on), and the fuzz targets for a bounded time. Each test is
# compiled in one build only: compiling them twice made a clean run on two
# cores last close to an hour. Every stage runs; the script fails if any of
# them did.
set -uo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Precompiled headers are cached too; paths below the checkout are made
# relative, so another checkout of the same sources hits the same entries.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
JOBS=$(nproc)
echec=0
passes=0
echoues=0
journal=$(mktemp)
rates_liste=$(mktemp)
trap 'rm -f "$journal" "$rates_liste"' EXIT

# ctest with its summary added to the totals.
lancer_ctest() {
  ctest "$@" --output-on-failure -j"$JOBS" 2>&1 | tee "$journal"
  local rc=${PIPESTATUS[0]}
  local ligne total rates
  ligne=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$journal" | tail -1)
  if [ -n "$ligne" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$ligne")
    rates=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$ligne")
    passes=$((passes + total - rates))
    echoues=$((echoues + rates))
  fi
  # Names of the failed tests, repeated at the end where a short log shows them.
  sed -n '/The following tests FAILED:/,/^Errors while running/p' "$journal" \
    | grep -E '^[[:space:]]+[0-9]+ - ' >>"$rates_liste"
  [ "$rc" -eq 0 ] || echec=1
}

# Duration of each stage, printed at the end of the log.
durees=()
debut_etape=$SECONDS
etape() {
  local maintenant=$SECONDS
  if [ -n "${nom_etape:-}" ]; then
    durees+=("$(printf '%-28s %4d s' "$nom_etape" $((maintenant - debut_etape)))")
  fi
  nom_etape="$1"
  debut_etape=$maintenant
  echo "== $1"
}

etape "installation"
bash scripts/installer.sh || exit 1

# A check script run with its self-test, counted as one test.
verification() {
  local nom="$1" script="$2"
  etape "$nom"
  if python3 "$script" --auto-test && python3 "$script"; then
    passes=$((passes + 1))
  else
    echoues=$((echoues + 1))
    echo "    $nom ($script)" >>"$rates_liste"
    echec=1
  fi
}
verification "couches" scripts/couches.py
verification "noms des unités" scripts/noms_unites.py
verification "mise en forme" scripts/mise_en_forme.py
verification "règles des pages" scripts/regles_pages.py
verification "champs bornés" scripts/champs_bornes.py
verification "contrat unique" scripts/contrat_unique.py

etape "construction"
# Line tables are enough for the backtraces of a failed test; full debug
# information made each unit a third slower to compile. The benchmarks are
# left to a default configuration (NUVRA_BENCH is on there): they measure,
# they test nothing, and building them here cost a tenth of the run.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DNUVRA_UI_TESTS_ONLY=ON -DNUVRA_BENCH=OFF \
  && cmake --build build -j"$JOBS" || exit 1
etape "tests"
lancer_ctest --test-dir build

etape "construction (ASan/UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNUVRA_SANITIZE=ON -DNUVRA_BENCH=OFF \
  && cmake --build build-asan -j"$JOBS" || exit 1
etape "tests (ASan/UBSan)"
lancer_ctest --test-dir build-asan -LE ui

if [ -x scripts/fuzz.sh ]; then
  etape "fuzz"
  if bash scripts/fuzz.sh; then
    passes=$((passes + 1))
  else
    echoues=$((echoues + 1))
    echo "    fuzz (scripts/fuzz.sh)" >>"$rates_liste"
    echec=1
  fi
fi

etape "résumé"
if [ -s "$rates_liste" ]; then
  # What the failed tests printed, once more, where the end of a CI log shows it.
  for dossier in build build-asan; do
    [ -f "$dossier/Testing/Temporary/LastTestsFailed.log" ] || continue
    echo "== $dossier : sortie des tests en échec (nouvel essai)"
    ctest --test-dir "$dossier" --rerun-failed --output-on-failure 2>&1 | tail -80
  done
  echo "en échec :"
  cat "$rates_liste"
fi
echo "== durée de chaque étape"
for d in "${durees[@]}"; do echo "  $d"; done
echo "  total                        $SECONDS s"
echo "$passes passed, $echoues failed"
exit "$echec"
