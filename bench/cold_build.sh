#!/usr/bin/env bash
# The cold build, as a fresh machine sees it: clones this checkout (or the commits
# named) into a temporary folder and times there, with the compiler cache off,
#   1. ./dev test -N   configure and build everything the tests need (ctest only lists)
#   2. ./dev test      run every test (the build is up to date by then)
#   3. ./dev build     what ./dev build adds on top (./dev run: nothing)
# and prints wall and CPU (user + system) time for each, the number of compilations
# and links, and the sizes of the precompiled headers and of the test programs.
#
#   bench/cold_build.sh [COMMIT...]     (./dev bench-build [COMMIT...])
#
# Several commits run one after the other in the same call, so that they are
# compared on the same machine under the same load. Only committed work is
# measured. CV_JOBS limits the parallel jobs as for ./dev; on a shared machine run
# it under `nice -n 10`. CV_BENCH_KEEP=1 keeps the clones for a look afterwards.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
(($#)) || set -- HEAD
JOBS=${CV_JOBS:-$(nproc)}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cv-bench-build.XXXXXX")
[ -n "${CV_BENCH_KEEP:-}" ] || trap 'rm -rf "$WORK"' EXIT

# The cold build must not read or fill the shared compiler cache.
export CCACHE_DISABLE=1
unset CV_BUILD_DIR
export CV_JOBS=$JOBS

TIMEFORMAT='%R %U %S'
SUMMARY=()

# Runs "$@" in the clone, prints its times, and adds them to the totals.
phase() {
  local label=$1 log=$2
  shift 2
  local t
  t=$( { time "$@" >>"$log" 2>&1; } 2>&1 ) || echo "   ($label failed: see $log)"
  read -r wall user sys <<<"$t"
  awk -v l="$label" -v w="$wall" -v u="$user" -v s="$sys" \
    'BEGIN { printf "   %-12s wall %7.1f s   user %7.1f s   sys %7.1f s   cpu %7.1f s\n", l, w, u, s, u + s }'
  T_WALL=$(awk -v a="$T_WALL" -v b="$wall" 'BEGIN { print a + b }')
  T_CPU=$(awk -v a="$T_CPU" -v u="$user" -v s="$sys" 'BEGIN { print a + u + s }')
}

mib() { echo "$(($1 / 1048576)) MiB"; }

echo "Cold build: $JOBS jobs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), nice $(nice)"
for ref in "$@"; do
  sha=$(git -C "$ROOT" rev-parse --verify "$ref^{commit}") || exit 2
  dir=$WORK/${sha:0:10}
  git clone --quiet --no-checkout "$ROOT" "$dir" && git -C "$dir" checkout --quiet --detach "$sha" || exit 2
  log=$dir.log
  echo "== $ref ($(git -C "$dir" log -1 --format='%h %s'))"
  T_WALL=0 T_CPU=0
  phase "build" "$log" "$dir/dev" test -N
  phase "test" "$log" "$dir/dev" test
  awk -v w="$T_WALL" -v c="$T_CPU" 'BEGIN { printf "   %-12s wall %7.1f s   cpu %7.1f s (%.1f min)\n", "build+test", w, c, c / 60 }'
  TEST_WALL=$T_WALL TEST_CPU=$T_CPU
  phase "then build" "$log" "$dir/dev" build
  grep -E '^(100% tests passed|[0-9]+% tests passed)' "$log" | tail -1 | sed 's/^/   /'

  # Every build folder the clone made: compilations, links, precompiled headers, programs.
  while IFS= read -r nl; do
    b=$(dirname "$nl")
    # Each output once, however often it was built.
    awk -F'\t' 'NR > 1 { out[$4] = 1 }
      END { for (o in out) { if (o ~ /\.(o|gch)$/) c++; else if (o ~ /(^|\/)(bin|tools)\/[^.\/]+$/) l++ }
            printf "%d compilations, %d programs linked\n", c, l }' "$nl" | sed "s|^|   ${b#"$dir"/}: |"
  done < <(find "$dir" -name .ninja_log -not -path '*/_deps/*')
  while IFS= read -r -d '' f; do
    echo "   precompiled header ${f#"$dir"/}: $(mib "$(stat -c %s "$f")")"
  done < <(find "$dir" -name '*.gch' -print0)
  total=0 n=0
  while IFS= read -r -d '' f; do
    s=$(stat -c %s "$f"); total=$((total + s)); n=$((n + 1))
    echo "   $(basename "$f"): $(mib "$s")"
  done < <(find "$dir" -path '*/bin/test_*' -type f -perm -u+x -print0 | sort -z)
  ((n)) && echo "   test programs: $n, $(mib "$total") together"
  SUMMARY+=("$(printf '%-12s build+test: wall %7.1f s   cpu %7.1f s   with ./dev build after: cpu %7.1f s' \
    "$ref" "$TEST_WALL" "$TEST_CPU" "$T_CPU")")
  [ -n "${CV_BENCH_KEEP:-}" ] || rm -rf "$dir"
done
if ((${#SUMMARY[@]} > 1)); then
  echo "== side by side"
  printf '   %s\n' "${SUMMARY[@]}"
fi
