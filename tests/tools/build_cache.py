"""Builds that several test runs repeat, made once.

A build (a compile, an instrumentation, a link) is a command that reads some
files and writes others. Within the directory that MIRZEL_BUILD_CACHE
names, when it names one, each build is kept by the hash of its command and
of the contents of the files it reads: a second build of the same command
over the same contents copies what the first wrote. Entries that run side by
side, and the release and sanitizer builds when they share the directory,
thus compile a program once. The tools the tests build (mirzel-count) are
among the files a build reads, so that each build of them is tested on its
own; the system compiler is named by its path.
"""

import fcntl
import hashlib
import json
import os
import shutil
import subprocess
import tempfile

CACHE = os.environ.get("MIRZEL_BUILD_CACHE")
_digests = {}


def run_command(command, **arguments):
    """Runs command and gives its standard output; a RuntimeError with both
    outputs if it fails."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, **arguments)
    if result.returncode != 0:
        raise RuntimeError("%s failed with status %d:\n%s%s" % (
            " ".join(command), result.returncode, result.stdout, result.stderr))
    return result.stdout


def file_digest(path):
    status = os.stat(path)
    key = (os.path.abspath(path), status.st_mtime_ns, status.st_size)
    if key not in _digests:
        with open(path, "rb") as handle:
            _digests[key] = hashlib.sha256(handle.read()).hexdigest()
    return _digests[key]


def run_build(command, inputs, outputs):
    """Runs command, which reads the files inputs (the tool among them
    where it is not fixed) and writes the files outputs. With a cache, the
    outputs of a build of the same command over the same contents are
    copied from it instead."""
    if not CACHE:
        run_command(command)
        return
    places = {path: "<in%d:%s>" % (n, file_digest(path)) for n, path in enumerate(inputs)}
    places.update((path, "<out%d>" % n) for n, path in enumerate(outputs))
    key = hashlib.sha256(json.dumps(
        [[places.get(word, word) for word in command]] +
        [places[path] for path in inputs if path not in command]).encode()).hexdigest()
    kept = [os.path.join(CACHE, "%s.%d" % (key, n)) for n in range(len(outputs))]
    os.makedirs(CACHE, exist_ok=True)
    # One process builds a key at a time; the others wait for it and copy
    # what it kept, so that entries and pools side by side build it once.
    with open(os.path.join(CACHE, key + ".lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not all(os.path.exists(path) for path in kept):
            run_command(command)
            for source, target in zip(outputs, kept):
                # Whole files only, under a name of their own: others may
                # read the cache meanwhile.
                handle, partial = tempfile.mkstemp(dir=CACHE, prefix=key + ".")
                os.close(handle)
                shutil.copyfile(source, partial)
                shutil.copymode(source, partial)
                os.replace(partial, target)
            return
    for source, target in zip(kept, outputs):
        shutil.copyfile(source, target)
        shutil.copymode(source, target)
