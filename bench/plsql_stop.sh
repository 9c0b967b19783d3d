#!/usr/bin/env bash
# How long Stop (SIGINT to tarvex-cli) takes to end an endless PL/SQL loop with ORA-01013, and a
# recursion without end. Usage: bench/plsql_stop.sh [path/to/tarvex-cli]
set -euo pipefail
cli=${1:-build/release/src/tarvex-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/loop.sql" <<'SQL'
set timing off
declare
  n number := 0;
begin
  loop
    n := n + 1;
  end loop;
end;
/
SQL
TARVEX_SANDBOX_DIR="$work/sandbox" "$cli" bench/bench@SANDBOX:MEMORY "$work/loop.sql" > "$work/out.txt" 2>&1 &
pid=$!
sleep 2
sent=$(date +%s.%N)
kill -INT "$pid"
wait "$pid" || true
ended=$(date +%s.%N)
echo "stopped with: $(grep -o 'ORA-01013.*' "$work/out.txt" | head -1)"
echo "seconds from SIGINT to exit: $(echo "$ended - $sent" | bc)"
cat > "$work/deep.sql" <<'SQL'
set timing off
create or replace function deep(n number) return number is begin return deep(n + 1); end;
/
select deep(1) from dual;
SQL
start=$(date +%s.%N)
TARVEX_SANDBOX_DIR="$work/sandbox2" "$cli" bench/bench@SANDBOX:MEMORY "$work/deep.sql" > "$work/deep.txt" 2>&1 || true
end=$(date +%s.%N)
echo "endless recursion: $(grep -o 'ORA-0[0-9]*: [^(]*' "$work/deep.txt" | head -1) in $(echo "$end - $start" | bc) s"
