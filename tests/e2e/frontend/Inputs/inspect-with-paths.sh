#!/bin/sh
# Runs the inspection tool named by MIRZEL_INSPECT with path enumeration, so
# that the corpus script can hand it a module as it hands one to mirzel.
exec "$MIRZEL_INSPECT" -paths "$@"
