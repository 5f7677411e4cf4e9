#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each one for
# a bounded time (60 s by default, NUVRA_FUZZ_SECONDES to change it) over a
# seed corpus copied from the member-list fixtures (and, for the stored
# rows' reader, a few row texts; for the stored chunks, two small ones; for
# the contract's row check, a few rows written here).
# A crash, a sanitizer
# report, a leak, a time-out or memory over the limit fails the script; the
# input that caused it is left in build-fuzz/artefacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
DUREE="${NUVRA_FUZZ_SECONDES:-60}"
FIXTURES=tests/fixtures/import_membres

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNUVRA_FUZZ=ON -DNUVRA_BENCH=OFF
cmake --build build-fuzz -j"$(nproc)" --target fuzz_lire_fichier_texte fuzz_classeur fuzz_lignes_stockees fuzz_morceaux \
  fuzz_contrat

lancer() {
  local cible=$1
  shift
  local corpus=build-fuzz/corpus/$cible artefacts=build-fuzz/artefacts/$cible
  rm -rf "$corpus"
  mkdir -p "$corpus" "$artefacts"
  cp "$@" "$corpus"/
  echo "== fuzz $cible (${DUREE} s)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    "build-fuzz/tests/$cible" -max_total_time="$DUREE" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -timeout=30 -max_len=65536 -print_final_stats=1 -artifact_prefix="$artefacts/" "$corpus"
}

# Each target uses one core: on two cores or more they run side by side (the
# bounded time is the same for each), their outputs shown one after the other.
graines_texte=("$FIXTURES"/*.csv "$FIXTURES"/*.txt "$FIXTURES"/*.vcf)
# The zip bomb is left out of the seeds: each run of it inflates a cap's worth.
mapfile -t graines_classeur < <(ls "$FIXTURES"/*.xlsx | grep -v bombe_zip)
graines_lignes=(tests/fixtures/lignes_stockees/*)
graines_morceaux=(tests/fixtures/morceaux/*)
# Rows as the program writes them, a schedule, a nested list and a text
# holding brackets: the contract's row check and the raw nesting read.
graines_contrat_dossier=build-fuzz/graines_contrat
rm -rf "$graines_contrat_dossier"
mkdir -p "$graines_contrat_dossier"
printf '%s' '{"id":"mv1","organisation_id":"o1","type":"epargne","devise_code":"CDF","montant":5000,"date_mouvement":"2026-05-02","details":{"canal":"especes"}}' >"$graines_contrat_dossier/mouvement.json"
printf '%s' '{"id":"c1","capital":30000,"taux":-0.0,"date_octroi":"2026-01-10","echeancier":{"lignes":[{"date":"2026-02-10","capital":10000}]}}' >"$graines_contrat_dossier/credit.json"
printf '%s' '{"id":"k1","nom":"Banque","type":"banque","titulaire":"Awa "K" [x]","numero":1.5}' >"$graines_contrat_dossier/caisse.json"
printf '%s' '[[[{"a":[1,2.5e3,"]}"]}]],{"numero":-1},null,true]' >"$graines_contrat_dossier/imbrique.json"
graines_contrat=("$graines_contrat_dossier"/*)
if [ "$(nproc)" -ge 2 ]; then
  pids=()
  lancer fuzz_lire_fichier_texte "${graines_texte[@]}" >build-fuzz/fuzz_lire_fichier_texte.log 2>&1 &
  pids+=($!)
  lancer fuzz_classeur "${graines_classeur[@]}" >build-fuzz/fuzz_classeur.log 2>&1 &
  pids+=($!)
  lancer fuzz_lignes_stockees "${graines_lignes[@]}" >build-fuzz/fuzz_lignes_stockees.log 2>&1 &
  pids+=($!)
  lancer fuzz_morceaux "${graines_morceaux[@]}" >build-fuzz/fuzz_morceaux.log 2>&1 &
  pids+=($!)
  lancer fuzz_contrat "${graines_contrat[@]}" >build-fuzz/fuzz_contrat.log 2>&1 &
  pids+=($!)
  rc=0
  for p in "${pids[@]}"; do
    wait "$p" || rc=1
  done
  cat build-fuzz/fuzz_lire_fichier_texte.log build-fuzz/fuzz_classeur.log build-fuzz/fuzz_lignes_stockees.log \
    build-fuzz/fuzz_morceaux.log build-fuzz/fuzz_contrat.log
  exit "$rc"
fi
lancer fuzz_lire_fichier_texte "${graines_texte[@]}"
lancer fuzz_classeur "${graines_classeur[@]}"
lancer fuzz_lignes_stockees "${graines_lignes[@]}"
lancer fuzz_morceaux "${graines_morceaux[@]}"
lancer fuzz_contrat "${graines_contrat[@]}"
