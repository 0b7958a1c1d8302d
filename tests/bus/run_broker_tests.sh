#!/usr/bin/env bash
# Runs the factory bus's broker tests against a RabbitMQ node of their own:
# one node for the whole program (a node takes seconds to start), with a
# CA, a broker certificate and a second CA made here for the TLS cases. The
# node and its epmd are stopped however the tests end.
# Usage: run_broker_tests.sh TEST_PROGRAM WORK_DIR [gtest options]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
work=$(realpath -m "$2")
shift 2
rm -rf "$work"
mkdir -p "$work/certs"
certs=$work/certs
trap 'python3 "$here/rabbitmq_node.py" stop "$work/node" >/dev/null 2>&1 || true' EXIT

make_ca() { # NAME
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$1" \
    -keyout "$certs/$1.key" -out "$certs/$1.pem" 2>/dev/null
}
make_ca ca
make_ca other-ca
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
  -keyout "$certs/broker.key" -out "$certs/broker.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >"$certs/broker.ext"
openssl x509 -req -in "$certs/broker.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" \
  -CAcreateserial -days 2 -extfile "$certs/broker.ext" -out "$certs/broker.pem" 2>/dev/null
chmod 644 "$certs"/*

read -r port tls_port < <(python3 "$here/rabbitmq_node.py" start "$work/node" --tls "$certs")
export BUS_TEST_NODE="$work/node" BUS_TEST_PORT="$port" BUS_TEST_TLS_PORT="$tls_port"
export BUS_TEST_CERTS="$certs" BUS_TEST_SCRIPTS="$here"
"$program" "$@"
