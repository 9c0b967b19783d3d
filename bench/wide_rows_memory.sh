#!/usr/bin/env bash
# Peak memory of tarvex-cli for N rows of rpad('x', 32767) (the CONNECT BY row generator, and a
# table of N rows), with 10 rows printed and with the default cap (50,000), beside the sqlite3
# shell printing the same rows. The peak must stay flat in N. SIZES="100000 300000 1000000" by
# default; CLI= picks the binary (the release build by default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${CLI:-$here/build/release/src/tarvex-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARVEX_SANDBOX_DIR="$work/sandbox"
sizes=${SIZES:-100000 300000 1000000}
largest=$(printf '%s\n' $sizes | sort -n | tail -1)
logon=m/m@SANDBOX:WIDE

peak() {  # peak resident KB of a command, its output thrown away
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

printf 'set timing off\ncreate table big (n number);\ninsert into big select level from dual connect by level <= %s;\ncommit;\n' \
  "$largest" >"$work/fill.sql"
"$cli" "$logon" "$work/fill.sql" >/dev/null
printf '%-10s %14s %14s %14s %14s %14s\n' rows "generator/10" "generator/50k" "table/10" "table/50k" "sqlite3 shell"
for n in $sizes; do
  echo "select rpad('x',32767) from dual connect by level <= $n;" >"$work/gen.sql"
  echo "select rpad('x',32767) from big where n <= $n;" >"$work/table.sql"
  printf '%-10s' "$n"
  for f in gen table; do
    for cap in 10 50000; do
      printf ' %11s KB' "$(peak "$cli" --max-rows "$cap" "$logon" "$work/$f.sql")"
    done
  done
  printf ' %11s KB\n' "$(peak sqlite3 :memory: "select printf('%-32767s', 'x') from generate_series(1, $n);")"
done
