#!/usr/bin/env python3
"""The bound methods of bound-methods.txt and the arguments that select them.

Usage: bound_methods.py NAME prints the arguments of mirzel-test that run the
method NAME in its usual mode, as one line for a shell.
"""

import os
import shlex
import sys

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bound-methods.txt")
# The arguments of each mode.
MODE_ARGUMENTS = {"function": [], "nest": ["-zExpressBoundsAtSCCHeader"]}
# The arguments that leave a method with its own bounds: no retry of a
# failed data-flow bound by the default method, no data-flow bound for a
# loop the update-chain method fails on.
OWN_ARGUMENTS = ["--set", "retryOtherMethodsWithDefault=false", "--set", "dataFlowFallback=false"]


def read_methods(path=TABLE):
    """Per method name: its "arguments" (a list) and its usual "mode"."""
    methods = {}
    with open(path) as table:
        for line in table:
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            name, mode, arguments = words[0], words[1], words[2:]
            if mode not in MODE_ARGUMENTS:
                raise ValueError("%s: mode of %s: %s" % (path, name, mode))
            methods[name] = {"arguments": arguments, "mode": mode}
    return methods


METHODS = read_methods()


def usual_arguments(name):
    """The arguments that run method name in its usual mode."""
    method = METHODS[name]
    return method["arguments"] + MODE_ARGUMENTS[method["mode"]]


def parse_setting(text):
    """A --set option's "FIELD=VALUE", or None for a text without a field."""
    field, equals, _ = text.partition("=")
    return text if field and equals else None


def setting_arguments(settings):
    """The arguments that give mirzel-test the configuration fields' values."""
    return [word for setting in settings for word in ("--set", setting)]


def settings_text(settings):
    """The settings as a summary names them: " --set FIELD=VALUE" each."""
    return "".join(" --set " + setting for setting in settings)


def main(argv):
    if len(argv) != 2 or argv[1] not in METHODS:
        sys.stderr.write("usage: %s {%s}\n" % (argv[0], ",".join(sorted(METHODS))))
        return 2
    print(" ".join(shlex.quote(word) for word in usual_arguments(argv[1])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
