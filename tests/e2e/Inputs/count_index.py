#!/usr/bin/env python3
"""Prints the index that mirzel-count writes, one line per function:
  NUMBER NAME | loop NUMBER: LINE / LATCH from START [in PARENT]; ... |
  nests in order TOP ... | entry into TOP: NAMES ...; ... |
  call NAMES as UNKNOWN-SITE [in TOP]; ...
where the names of one value are joined by "=", and a call that the runtime
does not answer has the unknown site -1."""

import json
import sys

with open(sys.argv[1]) as handle:
    for function in json.load(handle)["functions"]:
        loops = "; ".join("loop %d: %d / %d from %d%s" % (
            number, l["line"], l["latch"], l["start"],
            "" if l["parent"] is None else " in %d" % l["parent"])
            for number, l in enumerate(function["loops"]))
        entries = "; ".join("entry into %s: %s" % (top, " ".join("=".join(n) for n in values))
                            for top, values in sorted(function["nests"].items()))
        calls = "; ".join("call %s as %d%s" % ("=".join(s["names"]), s["unknown"],
                                               "" if s["top"] < 0 else " in %d" % s["top"])
                          for s in function["sites"])
        print(" | ".join([
            "%d %s" % (function["number"], function["name"]), loops,
            "nests in order " + " ".join(str(t) for t in function["top_order"]),
            entries, calls or "no calls"]))
