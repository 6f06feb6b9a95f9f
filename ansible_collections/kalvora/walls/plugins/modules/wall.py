# Brings a projector wall to its .tnc configuration file through kalvora-cli.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: wall
short_description: Bring a projector wall of Tornel units to its configuration file
description:
  - Reads the wall's units and compares them with a C(.tnc) file as a send of the file would
    carry it (C(kalvora-cli diff FILE --json)).
  - In check mode reports what would change and sends nothing; with C(--diff) the differing
    values by unit, screen or channel and field, the units' value before and the file's after.
  - Otherwise sends only the commands whose values differ (C(kalvora-cli send --changed)), so
    that a second run changes nothing.
  - A wall that cannot be reached, a value the units or the file refuse, or units other than
    the expected ones fail the host with kalvora-cli's message.
options:
  port:
    description: COM1 of the wall, a serial device (C(/dev/ttyUSB0)), C(socket://HOST:PORT) or C(rfc2217://HOST:PORT).
    type: str
    required: true
  port2:
    description: COM2, also searched; left out when not given.
    type: str
  file:
    description: The wall's configuration file on the managed host.
    type: path
    required: true
  ids:
    description:
      - The RS-485 IDs of the units behind the controller, unit 1 first. The host fails when the
        controller reports other units, or another number of them.
    type: list
    elements: int
  save_in_units:
    description: After a send, have the units keep their settings over a power cycle ("System Save Tornel(s)").
    type: bool
    default: false
  cli:
    description: The kalvora-cli program, by name or path.
    type: str
    default: kalvora-cli
  retries:
    description: kalvora-cli's C(--retries), the retries of failing commands before it gives up.
    type: int
author:
  - Kalvora maintainers
"""

EXAMPLES = r"""
- name: Wall in hall A holds its file
  kalvora.walls.wall:
    port: rfc2217://rack-hall-a:4001
    file: /etc/kalvora/walls/hall-a.tnc
    ids: [3, 7]
    save_in_units: true
"""

RETURN = r"""
differences:
  description: What a send of the file changes (or would change), as kalvora-cli diff --json lists it.
  returned: always
  type: list
  elements: dict
sent:
  description: The commands sent.
  returned: when something was sent
  type: int
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.kalvora.walls.plugins.module_utils.kalvora_cli import (
    EXIT_DIFFERENT,
    EXIT_OK,
    PORT_OPTIONS,
    document,
    fail,
    place,
    run_cli,
    value_text,
)


def check_ids(module, expected):
    status, out, err = run_cli(module, "search", "--json")
    doc = document(module, status, out, err, "kalvora-cli search")
    if status != EXIT_OK or not doc.get("found"):
        fail(module, status, err, "no units found")
    found = doc["found"].get("ids", [])
    if found != expected:
        module.fail_json(
            msg="the controller reports the units %s, not the expected %s"
            % (", ".join(map(str, found)) or "of none", ", ".join(map(str, expected))),
            found_ids=found,
        )


def main():
    options = dict(PORT_OPTIONS)
    options.update(
        file=dict(type="path", required=True),
        ids=dict(type="list", elements="int", required=False),
        save_in_units=dict(type="bool", default=False),
    )
    module = AnsibleModule(argument_spec=options, supports_check_mode=True)
    p = module.params
    if p["ids"] is not None:
        check_ids(module, p["ids"])

    status, out, err = run_cli(module, "diff", p["file"], "--json")
    if status not in (EXIT_OK, EXIT_DIFFERENT):
        fail(module, status, err, "kalvora-cli diff failed with status %d" % status)
    diffs = document(module, status, out, err, "kalvora-cli diff").get("differences", [])
    result = dict(changed=bool(diffs), differences=diffs)
    if module._diff:
        result["diff"] = dict(
            before_header="%s (units)" % p["port"],
            after_header=p["file"],
            before="".join("%s: %s %s\n" % (place(d), d["field"], value_text(d["units"])) for d in diffs),
            after="".join("%s: %s %s\n" % (place(d), d["field"], value_text(d["file"])) for d in diffs),
        )
    if not diffs or module.check_mode:
        module.exit_json(**result)

    args = ["send", p["file"], "--changed", "--json"] + (["--save"] if p["save_in_units"] else [])
    status, out, err = run_cli(module, *args)
    if status != EXIT_OK:
        fail(module, status, err, "kalvora-cli send failed with status %d" % status, **result)
    result["sent"] = document(module, status, out, err, "kalvora-cli send").get("sent", 0)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
