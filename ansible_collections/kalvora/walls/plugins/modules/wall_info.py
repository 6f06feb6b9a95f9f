# Reads a projector wall through kalvora-cli: what was found and every value of its units.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: wall_info
short_description: Read a projector wall of Tornel units
description:
  - Searches the wall's ports, reads every unit (C(kalvora-cli read --json)) and returns what
    was found (mode, port, RS-485 IDs, each unit's system information text), each input
    channel's lock and source format, and every value of every record as structured data
    (C(kalvora-cli show --json)). Changes nothing.
options:
  port:
    description: COM1 of the wall, a serial device, C(socket://HOST:PORT) or C(rfc2217://HOST:PORT).
    type: str
    required: true
  port2:
    description: COM2, also searched; left out when not given.
    type: str
  cli:
    description: The kalvora-cli program, by name or path.
    type: str
    default: kalvora-cli
  retries:
    description: kalvora-cli's C(--retries).
    type: int
author:
  - Kalvora maintainers
"""

EXAMPLES = r"""
- name: Read the wall
  kalvora.walls.wall_info:
    port: socket://rack-hall-a:4001
  register: wall
- ansible.builtin.debug:
    msg: "{{ wall.found.ids }} {{ wall.channels | selectattr('locked', 'false') | list }}"
"""

RETURN = r"""
found:
  description: What the search found (mode, com, device, units, ids, versions).
  returned: success
  type: dict
channels:
  description: Each input channel of the units read, with its lock and source format.
  returned: success
  type: list
  elements: dict
units:
  description: Every field of every input channel and output screen record of both units, as kalvora-cli show --json gives them.
  returned: success
  type: list
  elements: dict
"""

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.kalvora.walls.plugins.module_utils.kalvora_cli import (
    EXIT_OK,
    PORT_OPTIONS,
    document,
    fail,
    run_cli,
)


def main():
    module = AnsibleModule(argument_spec=dict(PORT_OPTIONS), supports_check_mode=True)
    image = os.path.join(module.tmpdir, "wall.tnc")
    status, out, err = run_cli(module, "read", "-o", image, "--json")
    report = document(module, status, out, err, "kalvora-cli read")
    if status != EXIT_OK or not report.get("found"):
        fail(module, status, err, "kalvora-cli read failed with status %d" % status)
    found = report["found"]
    status, out, err = run_cli(module, "show", image, "--json")
    if status != EXIT_OK:
        fail(module, status, err, "kalvora-cli show failed with status %d" % status)
    units = document(module, status, out, err, "kalvora-cli show")["units"][: found["units"]]
    channels = []
    for unit in units:
        for record in unit["inputs"]:
            channels.append(
                dict(
                    unit=unit["unit"],
                    channel=(unit["unit"] - 1) * 4 + record["channel"],
                    video=bool(record["VideoLoaded"]),
                    locked=record["VideoLocked"] == 1,
                    h_total=record["HTotal"],
                    h_active=record["HActive"],
                    v_active=record["VActive"],
                )
            )
    module.exit_json(changed=False, found=found, channels=channels, units=units)


if __name__ == "__main__":
    main()
