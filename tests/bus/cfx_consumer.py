#!/usr/bin/python3
"""An independent consumer of the station's messages: receives from a
queue over AMQP 1.0 (python3-qpid-proton), checks each against the
published schema (python3-jsonschema) and the AMQP fields, and writes one
JSON line per message. Ends after IDLE seconds without a message.

  cfx_consumer.py URL QUEUE_ADDRESS SCHEMA OUT IDLE
"""
import json
import sys

import jsonschema
from proton.utils import BlockingConnection
from proton import Timeout

url, address, schema_path, out_path, idle = sys.argv[1:6]
with open(schema_path) as f:
    schema = json.load(f)
validator = jsonschema.Draft202012Validator(schema)

connection = BlockingConnection(url, timeout=30, allowed_mechs="PLAIN", allow_insecure_mechs=True)
receiver = connection.create_receiver(address, credit=500)
count = 0
with open(out_path, "a") as out:
    while True:
        try:
            m = receiver.receive(timeout=float(idle))
        except Timeout:
            break
        line = {"id": str(m.id), "subject": m.subject, "content_type": str(m.content_type),
                "durable": bool(m.durable), "inferred": bool(m.inferred),
                "binary": isinstance(m.body, (bytes, memoryview)),
                "properties": {str(k): str(v) for k, v in (m.properties or {}).items()},
                "creation_time": m.creation_time}
        try:
            body = json.loads(bytes(m.body).decode("utf-8"))
            errors = sorted(validator.iter_errors(body), key=lambda e: list(e.path))
            line["schema_errors"] = [f"{list(e.path)}: {e.message}" for e in errors][:5]
            line["envelope"] = body
        except Exception as e:  # noqa: BLE001 - reported to the test as data
            line["schema_errors"] = [f"not JSON: {e}"]
        out.write(json.dumps(line) + "\n")
        out.flush()
        receiver.accept()
        count += 1
connection.close()
print(count)
