#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan, writes
# the seed corpora with the program's own writers, and runs every target for a
# bounded time: scripts/fuzz.sh [seconds per target, default 600] [target ...]
# An input that crashes a target is copied to fuzz/regressions/<target>/,
# where the ordinary test suite replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZUMBO_FUZZ=ON -DZUMBO_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=($(sed -n 's/^zumbo_add_fuzzer(\(fuzz_[a-z_]*\).*/\1/p' fuzz/CMakeLists.txt))
fi
cmake --build build-fuzz -j"$(nproc)" --target fuzz_make_seeds "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
work=fuzz-out
mkdir -p "$work"
build-fuzz/bin/fuzz_make_seeds fuzz/corpus >/dev/null 2>&1

status=0
for target in "${targets[@]}"; do
    mkdir -p "$work/$target/corpus" "$work/$target/crashes"
    echo "== $target: ${seconds}s"
    if ! build-fuzz/bin/"$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=20 \
        -artifact_prefix="$work/$target/crashes/" "$work/$target/corpus" "fuzz/corpus/$target" \
        >"$work/$target/log.txt" 2>&1; then
        status=1
        mkdir -p "fuzz/regressions/$target"
        cp "$work/$target/crashes/"* "fuzz/regressions/$target/" 2>/dev/null || true
        echo "   finding kept in fuzz/regressions/$target (log: $work/$target/log.txt)"
    fi
    grep -E '^(#[0-9]+ *DONE|Done )' "$work/$target/log.txt" | tail -n 2 | sed 's/^/   /'
done
exit $status
