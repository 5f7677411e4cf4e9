#!/usr/bin/env bash
# Runs the whole test suite of an existing build N times on two cores while
# a competing load keeps those cores busy, as on a small loaded CI machine,
# and prints how many times each test failed. A test that fails here is a
# fault to mend (a wait on a time instead of an event), not one to retry.
#
#   bash scripts/sous_charge.sh [N]            N runs (10 by default)
#   options: --coeurs 0,1    the cores the tests and the load share
#            --build DIR     the build folder (build by default)
#            --jobs J        tests run at once (the number of cores by default)
#            --charge K      busy loops per core (1 by default; 0: none)
#            --filtre REGEX  only the tests whose name matches (ctest -R)
#
# Needs only bash, ctest and taskset (util-linux). The load is stopped when
# the script ends, however it ends.
set -uo pipefail
cd "$(dirname "$0")/.."

runs=10
coeurs=0,1
build=build
jobs=
parCoeur=1
filtre=()
while [ $# -gt 0 ]; do
  case "$1" in
    --coeurs) coeurs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --charge) parCoeur="$2"; shift 2 ;;
    --filtre) filtre=(-R "$2"); shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    [0-9]*) runs="$1"; shift ;;
    *) echo "option inconnue : $1" >&2; exit 2 ;;
  esac
done
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "pas de build de tests dans $build (construire d'abord)" >&2
  exit 2
fi
command -v taskset >/dev/null || { echo "taskset manque (util-linux)" >&2; exit 2; }
IFS=, read -r -a listeCoeurs <<<"$coeurs"
[ -n "$jobs" ] || jobs=${#listeCoeurs[@]}
export QT_QPA_PLATFORM=offscreen

# The competing load: busy loops pinned to each of the cores, in their own
# process group so that one signal ends all of them.
pidsCharge=()
arreterCharge() {
  for p in "${pidsCharge[@]}"; do
    kill "$p" 2>/dev/null
  done
  for p in "${pidsCharge[@]}"; do
    wait "$p" 2>/dev/null
  done
  pidsCharge=()
}
journaux=$(mktemp -d)
pidCtest=
trap '[ -z "$pidCtest" ] || kill "$pidCtest" 2>/dev/null; arreterCharge; rm -rf "$journaux"' EXIT
# The failures counted so far, also when the runs are interrupted.
declare -A echecs
total=0
faits=0
debut=$SECONDS
bilan() {
  echo "== échecs par test ($faits runs sur les cœurs $coeurs, $((SECONDS - debut)) s)"
  for t in "${!echecs[@]}"; do
    echo "$t: ${echecs[$t]}"
  done | sort
  echo "total: $total échec(s) en $faits runs"
}
trap 'echo "interrompu"; bilan; exit 130' INT TERM
for c in "${listeCoeurs[@]}"; do
  for ((k = 0; k < parCoeur; ++k)); do
    taskset -c "$c" bash -c 'while :; do :; done' &
    pidsCharge+=($!)
  done
done

for ((run = 1; run <= runs; ++run)); do
  journal="$journaux/run$run.log"
  debutRun=$SECONDS
  taskset -c "$coeurs" ctest --test-dir "$build" "${filtre[@]}" -j"$jobs" --output-on-failure >"$journal" 2>&1 &
  pidCtest=$!
  wait "$pidCtest"
  pidCtest=
  rates=$(sed -n '/The following tests FAILED:/,$p' "$journal" | sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+) .*/\1/p')
  resume=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$journal" | tail -1)
  echo "run $run/$runs ($((SECONDS - debutRun)) s) : ${resume:-pas de résumé de ctest}"
  for t in $rates; do
    echecs[$t]=$((${echecs[$t]:-0} + 1))
    total=$((total + 1))
    echo "  échec : $t"
  done
  # The output of each failure, kept beside the build for a look afterwards.
  if [ -n "$rates" ]; then
    mkdir -p "$build/sous_charge"
    cp "$journal" "$build/sous_charge/run$run.log"
  fi
  faits=$run
done

bilan
[ "$total" -eq 0 ]
