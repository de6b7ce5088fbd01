#!/usr/bin/env bash
# Times korva-report demo-db for N slaughter lines (default 200000) on SQLite
# and on a throwaway PostgreSQL cluster. Usage: bench/demo_db.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-200000}
TIMEFORMAT="   %R s elapsed"
build=${KORVA_BUILD_DIR:-build}
cmake --build "$build" --target korva-report >/dev/null
exe="$build/src/cli/korva-report"
work=$(mktemp -d /tmp/korva-bench.XXXXXX)
eval "$(scripts/pg-test-cluster start)"
trap 'scripts/pg-test-cluster stop "$KORVA_PG_DIR"; rm -rf "$work"' EXIT

echo "== SQLite, $lines lines"
time "$exe" demo-db --db "sqlite:$work/demo" --lines "$lines"
du -sh "$work/demo" | sed 's/^/   size /'

echo "== PostgreSQL 15 (local socket, fsync off), $lines lines"
psql "$KORVA_TEST_PG" -qc "CREATE DATABASE korva_bench" >/dev/null
pg_url="${KORVA_TEST_PG/dbname=postgres/dbname=korva_bench}"
time "$exe" demo-db --db "$pg_url" --lines "$lines"
