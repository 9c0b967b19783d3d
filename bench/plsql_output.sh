#!/usr/bin/env bash
# 100,000 lines of DBMS_OUTPUT run by a block and printed by tarvex-cli on a fresh sandbox.
# Usage: bench/plsql_output.sh [path/to/tarvex-cli]
set -euo pipefail
cli=${1:-build/release/src/tarvex-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/output.sql" <<'SQL'
set serveroutput on size 1000000
set timing off
begin
  for i in 1..100000 loop
    dbms_output.put_line('l' || i);
  end loop;
end;
/
SQL
start=$(date +%s.%N)
TARVEX_SANDBOX_DIR="$work/sandbox" "$cli" bench/bench@SANDBOX:MEMORY "$work/output.sql" > "$work/out.txt"
end=$(date +%s.%N)
echo "lines printed: $(grep -c '^l[0-9]' "$work/out.txt")"
echo "seconds (logon included): $(echo "$end - $start" | bc)"
