#!/usr/bin/env python3
"""Stands in for mirzel in the test of the bench's real-code table: by the
name of the module it is given it spins until it is stopped ("spin"),
fails under -zEnableFunctions alone ("fails"), or ends at once."""

import os
import sys

name = os.path.basename(sys.argv[-1])
if "spin" in name:
    while True:
        pass
if "fails" in name and "-zEnableFunctions" in sys.argv:
    sys.exit(3)
