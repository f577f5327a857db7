#!/bin/sh
# Runs the command line in TOOL (split at blanks) on the arguments, so that
# the corpus script can run a tool with options as it runs mirzel.
exec $TOOL "$@"
