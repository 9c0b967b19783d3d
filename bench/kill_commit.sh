#!/usr/bin/env bash
# A transaction that changes two schemas, killed (kill -9) while it commits over and over: after
# each kill both schemas must hold the same rows (none torn). RUNS=100 by default; CLI= picks the
# tarvex-cli binary (the release build by default, else the asan one); MIN_MS: the least time
# before the kill (the first commits must have run).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${CLI:-$here/build/release/src/tarvex-cli}
[ -x "$cli" ] || cli=$here/build/asan/src/tarvex-cli
runs=${RUNS:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARVEX_SANDBOX_DIR="$work/sandbox" ASAN_OPTIONS=detect_leaks=0
logon=k/k@SANDBOX:KILL

cat >"$work/setup.sql" <<SQL
set timing off
create user u2 identified by u2;
create table t (i number);
create table u2.t (i number);
SQL
cat >"$work/loop.sql" <<SQL
set timing off
begin
  for i in 1 .. 100000000 loop
    insert into t values (i);
    insert into u2.t values (i);
    commit;
  end loop;
end;
/
SQL
cat >"$work/check.sql" <<SQL
set timing off
set heading off
set feedback off
select (select count(*) from t) || ' ' || (select count(*) from u2.t) from dual;
SQL
"$cli" "$logon" "$work/setup.sql" >/dev/null
torn=0
gap=0  # rows one schema has more than the other: grows only when a commit is torn
for ((r = 1; r <= runs; r++)); do
  "$cli" "$logon" "$work/loop.sql" >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v r=$RANDOM -v lo="${MIN_MS:-300}" 'BEGIN { printf "%.3f", (lo + r % 700) / 1000 }')"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  read -r a b < <("$cli" "$logon" "$work/check.sql" | grep -E '^[0-9]+ [0-9]+' | tail -1)
  if [ $((a - b)) -ne "$gap" ]; then
    torn=$((torn + 1))
    gap=$((a - b))
    echo "run $r: torn ($a rows in K.T, $b in U2.T)"
  fi
done
echo "$runs runs killed during COMMIT, $torn torn (last counts: $a / $b)"
[ "$torn" -eq 0 ]
