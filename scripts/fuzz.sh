#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/ with clang into build-fuzz/, runs each once on every
# file of fuzz/regressions/<target>/, then fuzzes each for FUZZ_SECONDS seconds (30 unless
# set) from its seeds in fuzz/corpus/<target>/ and the inputs found by earlier runs
# (build-fuzz/corpus/<target>/). FUZZ_TARGETS (names, blank-separated) picks some targets.
# Fails when a target crashes, leaks, breaks a property or hits undefined behaviour; the input
# is kept in build-fuzz/artifacts/<target>/.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."

./scripts/install_packages.sh

seconds="${FUZZ_SECONDS:-30}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
      -DKESTROVA_FUZZ=ON -DKESTROVA_TESTS=OFF -DKESTROVA_BENCH=OFF -DKESTROVA_GUI=OFF \
      "${launcher[@]}" >/dev/null
cmake --build build-fuzz

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The symbolizer of the compiler's version: an older one names no source lines.
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
export UBSAN_SYMBOLIZER_PATH="$ASAN_SYMBOLIZER_PATH"

# Scratch files of the targets (a manifest for every input) go to memory when it can hold them.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -ra targets <<<"$FUZZ_TARGETS"
else
  for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# Runs target $1 with the rest as libFuzzer's arguments, its output in build-fuzz/logs/; prints
# the output's end when it fails.
run() {
  local target="$1" log="build-fuzz/logs/$1.log"
  shift
  mkdir -p build-fuzz/logs "build-fuzz/artifacts/$target"
  if "build-fuzz/fuzz/fuzz_$target" -artifact_prefix="build-fuzz/artifacts/$target/" "$@" \
       >"$log" 2>&1; then
    return 0
  fi
  tail -n 40 "$log"
  echo "FAILED: $target (log: $log; input kept in build-fuzz/artifacts/$target/)"
  return 1
}

failed=()
for target in "${targets[@]}"; do
  regressions=(fuzz/regressions/"$target"/*)
  if ((${#regressions[@]})) && ! run "$target" "${regressions[@]}"; then
    failed+=("$target")
    continue
  fi
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1)
  # Targets whose seeds are JSON get the JSON dictionary.
  if compgen -G "fuzz/corpus/$target/*.json" >/dev/null; then options+=(-dict=fuzz/json.dict); fi
  mkdir -p "build-fuzz/corpus/$target"
  if run "$target" "${options[@]}" "build-fuzz/corpus/$target" "fuzz/corpus/$target"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/$target.log")
    echo "$target: ${#regressions[@]} regression file(s) passed; ${runs:-?} runs in ${seconds} s, no failure"
  else
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "[  FAILED  ] fuzz targets: ${failed[*]}"
  exit 1
fi
echo "[  PASSED  ] ${#targets[@]} fuzz targets"
