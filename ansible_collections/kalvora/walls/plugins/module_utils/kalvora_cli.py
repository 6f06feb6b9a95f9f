# Runs kalvora-cli for the modules of this collection: the ports of a wall as its options, the
# documents it prints with --json, and its messages when it fails. Everything about the units
# and their protocol stays in kalvora-cli.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

PORT_OPTIONS = dict(
    port=dict(type="str", required=True),
    port2=dict(type="str", required=False),
    cli=dict(type="str", default="kalvora-cli"),
    retries=dict(type="int", required=False),
)

# Exit statuses of kalvora-cli (its --help).
EXIT_OK = 0
EXIT_DIFFERENT = 4


def run_cli(module, *args):
    """Runs kalvora-cli on the wall's ports; returns (status, standard output, standard error)."""
    p = module.params
    cli = module.get_bin_path(p["cli"], required=True) if "/" not in p["cli"] else p["cli"]
    command = [cli, "--com1", p["port"], "--com2", p["port2"] or "none"]
    if p.get("retries") is not None:
        command += ["--retries", str(p["retries"])]
    command += list(args)
    return module.run_command(command, check_rc=False, environ_update={"LC_ALL": "C.UTF-8"})


def document(module, status, out, err, what):
    """The JSON document kalvora-cli printed, or the host fails with what it said."""
    try:
        return json.loads(out)
    except ValueError:
        fail(module, status, err, "%s printed no JSON document" % what)


def fail(module, status, err, fallback, **extra):
    """Fails the host with kalvora-cli's own messages."""
    lines = [line for line in (err or "").splitlines() if line.strip()]
    module.fail_json(msg="\n".join(lines) or fallback, rc=status, stderr=err, **extra)


def place(d):
    """'unit 2 screen 6' for a difference of kalvora-cli diff --json."""
    if "channel" in d:
        return "unit %d channel %d" % (d["unit"], d["channel"])
    return "unit %d screen %d" % (d["unit"], d["screen"])


def value_text(v):
    return "(cannot be sent)" if v is None else str(v)
