#!/usr/bin/env python3
"""A RabbitMQ node of a test's own, on 127.0.0.1: its own folder, config,
Erlang cookie, epmd port and free ports, the AMQP 1.0 plugin, an exchange
and queue for the station's messages and a station login that may only
publish there.

  rabbitmq_node.py start DIR [--tls CA_DIR]  -> prints "port tls_port"
  rabbitmq_node.py stop DIR                  stops the node and its epmd
  rabbitmq_node.py ctl DIR ARGS...           rabbitmqctl against the node
"""
import json
import os
import secrets
import signal
import socket
import subprocess
import sys
import time

BIN = "/usr/lib/rabbitmq/bin"
EXCHANGE = "cfx"
QUEUE = "cfx.station"
ROUTING_KEY = "station"
STATION_USER = "station"
STATION_PASSWORD = "station-secret"
CONSUMER_USER = "reader"
CONSUMER_PASSWORD = "reader-secret"
MAX_MESSAGE_BYTES = 1024 * 1024


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def env_of(folder):
    with open(os.path.join(folder, "node.json")) as f:
        node = json.load(f)
    env = dict(os.environ)
    env.update({
        "HOME": folder,
        "RABBITMQ_NODENAME": node["name"],
        "RABBITMQ_NODE_IP_ADDRESS": "127.0.0.1",
        "RABBITMQ_NODE_PORT": str(node["port"]),
        "RABBITMQ_DIST_PORT": str(node["dist"]),
        "ERL_EPMD_PORT": str(node["epmd"]),
        "ERL_EPMD_ADDRESS": "127.0.0.1",
        "RABBITMQ_CONFIG_FILE": os.path.join(folder, "rabbitmq.conf"),
        "RABBITMQ_ENABLED_PLUGINS_FILE": os.path.join(folder, "enabled_plugins"),
        "RABBITMQ_MNESIA_BASE": os.path.join(folder, "mnesia"),
        "RABBITMQ_LOG_BASE": os.path.join(folder, "log"),
        "RABBITMQ_PID_FILE": os.path.join(folder, "rabbit.pid"),
        "RABBITMQ_ADVANCED_CONFIG_FILE": os.path.join(folder, "advanced.config"),
        "RABBITMQ_CONF_ENV_FILE": os.path.join(folder, "rabbitmq-env.conf"),
    })
    return env, node


def ctl(folder, *args, check=True):
    env, _ = env_of(folder)
    return subprocess.run([os.path.join(BIN, "rabbitmqctl"), "-q", *args], env=env,
                          check=check, capture_output=True, text=True, timeout=120)


def write_files(folder, node, tls_dir):
    with open(os.path.join(folder, "node.json"), "w") as f:
        json.dump(node, f)
    cookie = os.path.join(folder, ".erlang.cookie")
    with open(cookie, "w") as f:
        f.write(secrets.token_hex(20))
    os.chmod(cookie, 0o400)
    for name in ("mnesia", "log"):
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    with open(os.path.join(folder, "enabled_plugins"), "w") as f:
        f.write("[rabbitmq_amqp1_0].\n")
    open(os.path.join(folder, "advanced.config"), "w").write("[].\n")
    open(os.path.join(folder, "rabbitmq-env.conf"), "w").write("")
    conf = [
        f"listeners.tcp.default = 127.0.0.1:{node['port']}",
        "loopback_users = none",
        "default_user = admin",
        f"default_pass = {secrets.token_hex(12)}",
        # No login, no publishing: AMQP 1.0 clients without one are refused.
        "amqp1_0.default_user = none",
        "amqp1_0.default_vhost = /",
        f"max_message_size = {MAX_MESSAGE_BYTES}",
        "log.console = false",
        "log.file.level = warning",
    ]
    if tls_dir:
        conf += [
            f"listeners.ssl.default = 127.0.0.1:{node['tls']}",
            f"ssl_options.cacertfile = {tls_dir}/ca.pem",
            f"ssl_options.certfile = {tls_dir}/broker.pem",
            f"ssl_options.keyfile = {tls_dir}/broker.key",
            "ssl_options.verify = verify_none",
            "ssl_options.fail_if_no_peer_cert = false",
        ]
    with open(os.path.join(folder, "rabbitmq.conf"), "w") as f:
        f.write("\n".join(conf) + "\n")


def wait_started(folder, seconds=90):
    env, node = env_of(folder)
    deadline = time.time() + seconds
    while time.time() < deadline:
        r = subprocess.run([os.path.join(BIN, "rabbitmqctl"), "-q", "await_startup",
                            "--timeout", "5"], env=env, capture_output=True, text=True)
        if r.returncode == 0:
            return True
        time.sleep(0.3)
    return False


def boot(folder):
    env, _ = env_of(folder)
    log = open(os.path.join(folder, "log", "server.out"), "ab")
    proc = subprocess.Popen([os.path.join(BIN, "rabbitmq-server")], env=env, stdout=log,
                            stderr=log, stdin=subprocess.DEVNULL, start_new_session=True)
    with open(os.path.join(folder, "server.pid"), "w") as f:
        f.write(str(proc.pid))
    return wait_started(folder)


def start(folder, tls_dir):
    os.makedirs(folder, exist_ok=True)
    node = {"name": f"bus{os.getpid()}@localhost", "port": free_port(), "dist": free_port(),
            "epmd": free_port(), "tls": free_port() if tls_dir else 0}
    write_files(folder, node, tls_dir)
    if not boot(folder):
        sys.exit("the RabbitMQ node did not start: see " + os.path.join(folder, "log"))
    ctl(folder, "add_user", STATION_USER, STATION_PASSWORD)
    ctl(folder, "add_user", CONSUMER_USER, CONSUMER_PASSWORD)
    # The station may write to the exchange only: no configure, no read.
    ctl(folder, "set_permissions", "-p", "/", STATION_USER, "^$", f"^{EXCHANGE}$", "^$")
    ctl(folder, "set_permissions", "-p", "/", CONSUMER_USER, "^$", "^$", f"^{QUEUE}$")
    definitions = os.path.join(folder, "definitions.json")
    with open(definitions, "w") as f:
        json.dump({
            "exchanges": [{"name": EXCHANGE, "vhost": "/", "type": "topic", "durable": True,
                           "auto_delete": False, "internal": False, "arguments": {}}],
            "queues": [{"name": QUEUE, "vhost": "/", "durable": True, "auto_delete": False,
                        "arguments": {}}],
            "bindings": [{"source": EXCHANGE, "vhost": "/", "destination": QUEUE,
                          "destination_type": "queue", "routing_key": "#", "arguments": {}}],
        }, f)
    ctl(folder, "import_definitions", definitions)
    print(node["port"], node["tls"])


def stop(folder):
    env, node = env_of(folder)
    subprocess.run([os.path.join(BIN, "rabbitmqctl"), "-q", "shutdown"], env=env,
                   capture_output=True, timeout=60)
    try:
        pid = int(open(os.path.join(folder, "server.pid")).read())
        os.killpg(pid, signal.SIGKILL)
    except (OSError, ValueError):
        pass
    # The node's own epmd, on the node's own port.
    subprocess.run(["epmd", "-port", str(node["epmd"]), "-kill"], env=env, capture_output=True)


def main():
    command, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    if command == "start":
        tls = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--tls" else ""
        start(folder, tls)
    elif command == "stop":
        stop(folder)
    elif command == "restart":
        if not boot(folder):
            sys.exit("the RabbitMQ node did not start again")
    elif command == "halt":
        ctl(folder, "stop_app")
    elif command == "resume":
        ctl(folder, "start_app")
    elif command == "ctl":
        r = ctl(folder, *sys.argv[3:], check=False)
        sys.stdout.write(r.stdout)
        sys.stderr.write(r.stderr)
        sys.exit(r.returncode)


if __name__ == "__main__":
    main()
