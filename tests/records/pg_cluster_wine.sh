#!/bin/sh
# The Linux side of a throwaway PostgreSQL cluster for the Windows records
# tests under Wine: the Windows test program starts this script (Wine runs
# Linux programs, but gives no exit status back), which writes its status
# to DIR/COMMAND.status when done.
#
# usage: pg_cluster_wine.sh DIR init|start|stop|remove
# DIR holds "password" (written by the test); init makes a cluster there
# with password authentication (scram-sha-256) and TLS (a self-signed
# certificate), listening on 127.0.0.1 on a free port (written to DIR/port)
# and on a socket in DIR. As root the server runs as the postgres user.
dir=$1
command=$2
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
bin=${STATION_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}
run_as=
[ "$(id -u)" = 0 ] && run_as="runuser -u postgres --"

start() {
  $run_as "$bin/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/log" -w -t 60 \
    -o "-p $1 -c listen_addresses=127.0.0.1 -k $dir/pg -F" start >/dev/null 2>&1
}

init() {
  [ -x "$bin/initdb" ] || { echo "no PostgreSQL server programs" >"$dir/problem"; return 1; }
  chmod 711 "$dir"
  mkdir -p "$dir/pg" || return 1
  cp "$dir/password" "$dir/pg/password" || return 1
  [ -n "$run_as" ] && { chown -R postgres "$dir/pg" || return 1; }
  $run_as "$bin/initdb" -D "$dir/pg/data" -A scram-sha-256 -U station \
    --pwfile="$dir/pg/password" -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 || return 1
  rm -f "$dir/pg/password"
  $run_as openssl req -new -x509 -days 2 -nodes -subj /CN=127.0.0.1 \
    -keyout "$dir/pg/data/server.key" -out "$dir/pg/data/server.crt" >/dev/null 2>&1 || return 1
  chmod 600 "$dir/pg/data/server.key"
  echo "ssl = on" >>"$dir/pg/data/postgresql.conf"
  # A free port: the first of a few tries on which the server starts.
  port=$((20000 + $$ % 20000))
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    if start "$port"; then
      echo "$port" >"$dir/port"
      return 0
    fi
    port=$((port + 97))
  done
  cat "$dir/pg/log" >"$dir/problem" 2>/dev/null
  return 1
}

case $command in
  init) init ;;
  start) start "$(cat "$dir/port")" ;;
  stop) $run_as "$bin/pg_ctl" -D "$dir/pg/data" -m fast -w stop >/dev/null 2>&1 ;;
  remove)
    [ -f "$dir/pg/data/postmaster.pid" ] &&
      $run_as "$bin/pg_ctl" -D "$dir/pg/data" -m immediate -w stop >/dev/null 2>&1
    rm -rf "${dir:?}"/*
    ;;
  *) false ;;
esac
status=$?
echo "$status" >"$dir/$command.status.tmp"
mv "$dir/$command.status.tmp" "$dir/$command.status"
