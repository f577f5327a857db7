#!/usr/bin/env python3
"""Checks that a result file holds one JSON object per line and summarises it.

Usage: json_records.py FILE

The file must start with a line end and hold one record per line after it
(no other empty lines). Each record is parsed as JSON and must be an object
with "sourcefile" and "function" first. Prints one line per record: the
function, the record's kind members in file order, and for bounded records
the bound, degree and variable count, "amortized" where the statistics
say so, and the reason code of a failed proof with its flag where they
hold one; loop records list their entries the same way.
Exits with status 1 at the first line that is not such a record.
"""

import json
import sys

KINDS = ("bound", "nobound", "norf", "noloops", "irreducible", "timeout",
         "resultforallloops")


def describe(record):
    parts = [key for key in record if key in KINDS]
    if "bound" in record:
        parts.append("[%s] degree %d variables %d" % (
            record["bound"], record["degree"], record["variableCount"]))
    statistics = record.get("statistics", {})
    if statistics.get("isAmortized"):
        parts.append("amortized")
    if "failureReason" in statistics:
        parts.append("failureReason %d onlyOuterLoopsReset %s" % (
            statistics["failureReason"],
            json.dumps(statistics["onlyOuterLoopsReset"])))
    return " ".join(parts)


def main(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if not text.startswith("\n"):
        print("%s: does not start with a line end" % path)
        return 1
    for number, line in enumerate(text.split("\n")[1:], start=2):
        try:
            record = json.loads(line)
        except ValueError as error:
            print("%s:%d: not JSON (%s): %s" % (path, number, error, line))
            return 1
        if not isinstance(record, dict) or list(record)[:2] != ["sourcefile", "function"]:
            print("%s:%d: not a record: %s" % (path, number, line))
            return 1
        summary = "%s: %s" % (record["function"], describe(record))
        if "loopresults" in record:
            summary += "loops " + "; ".join(
                "%s %s" % (entry["loop"], describe(entry)) for entry in record["loopresults"])
        print(summary.rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
