#!/usr/bin/env bash
# The factory bus's speed against a local RabbitMQ node of its own (started
# and stopped here, as the broker tests do). Usage:
#   bash benchmarks/bus_drain.sh [build directory] [messages]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-build}")
n=${2:-100000}
work=$(mktemp -d)
trap 'python3 "$root/tests/bus/rabbitmq_node.py" stop "$work/node" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
read -r port _ < <(python3 "$root/tests/bus/rabbitmq_node.py" start "$work/node")
"$build/bin/bus_drain" "$port" "$n"
python3 "$root/tests/bus/rabbitmq_node.py" ctl "$work/node" purge_queue cfx.station >/dev/null
"$build/bin/bus_drain" "$port" 0 300
