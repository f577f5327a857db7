#!/usr/bin/env python3
"""Runs mirzel over damaged copies of bitcode modules.

Usage: damaged_modules.py MIRZEL LLVM_DIS WORK_DIR SOURCES... -- COMPILE_COMMAND...

Each C source is compiled (COMPILE_COMMAND, then the source and "-o" with the
bitcode file) in WORK_DIR under a fixed name, so that the bitcode and with it
the damage are the same on every machine with the same compiler. The damaged
copies are truncations at fixed fractions of the length and single bit
flips at positions drawn with a fixed seed. mirzel must either analyse a copy
(status 0) or reject it with status 1 and exactly one error line
"MIRZEL: FILE: error: ...", in both cases without a crash report; LLVM's
reader may write its own findings beside that line. A copy on which LLVM's
own disassembler dies by a signal other than an abort crashes LLVM 14's
bitcode reader itself: it is counted, not held against mirzel.
"""

import concurrent.futures
import os
import random
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from limited_run import CRASH_MARKERS  # noqa: E402

TRUNCATIONS = 16
FLIPS = 48
# Generous: the copies are small, and the test is about the messages.
TIME_LIMIT_SECONDS = 60


def compile_module(compile_command, work, index, source):
    # A fixed name in a fixed directory keeps the file names of the debug
    # information, and so the bytes, the same wherever the tests run.
    name = "module%d" % index
    shutil.copyfile(source, os.path.join(work, name + ".c"))
    subprocess.run(compile_command + ["-fdebug-compilation-dir=/mirzel",
                                      name + ".c", "-o", name + ".bc"],
                   cwd=work, check=True)
    with open(os.path.join(work, name + ".bc"), "rb") as stream:
        return name, stream.read()


def damaged_copies(index, name, data):
    copies = []
    for step in range(TRUNCATIONS):
        length = len(data) * step // TRUNCATIONS
        copies.append(("%s-cut%d.bc" % (name, length), data[:length]))
    draw = random.Random(index)
    for _ in range(FLIPS):
        position = draw.randrange(len(data))
        bit = draw.randrange(8)
        flipped = bytearray(data)
        flipped[position] ^= 1 << bit
        copies.append(("%s-flip%d.%d.bc" % (name, position, bit), bytes(flipped)))
    return copies


def crashes_reader(llvm_dis, path):
    run = subprocess.run([llvm_dis, path, "-o", os.devnull],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return run.returncode < 0 and run.returncode != -signal.SIGABRT


def check(mirzel, llvm_dis, work, copy):
    name, data = copy
    path = os.path.join(work, name)
    with open(path, "wb") as stream:
        stream.write(data)
    kind, text = judge(mirzel, path)
    # Where LLVM's own reader crashes, mirzel never gets a module to look at
    # (under AddressSanitizer the crash is a report with status 1).
    if kind == "failed" and crashes_reader(llvm_dis, path):
        return "reader", None
    return kind, text


def judge(mirzel, path):
    try:
        run = subprocess.run([mirzel, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, errors="replace", timeout=TIME_LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        return "failed", "%s: no answer within %d seconds" % (path, TIME_LIMIT_SECONDS)
    if run.returncode < 0:
        return "failed", "%s: ended by signal %d\n%s" % (path, -run.returncode,
                                                         run.stderr[-2000:])
    for marker in CRASH_MARKERS:
        if marker in run.stderr or marker in run.stdout:
            return "failed", "%s: '%s' in the output\n%s" % (path, marker, run.stderr[-2000:])
    if run.returncode == 0:
        return "analysed", None
    error_lines = [line for line in run.stderr.splitlines()
                   if line.startswith("%s: %s" % (mirzel, path)) and ": error: " in line]
    if run.returncode == 1 and len(error_lines) == 1:
        return "rejected", None
    return "failed", "%s: exit status %d with %d error lines\n%s" % (
        path, run.returncode, len(error_lines), run.stderr[-2000:])


def main(argv):
    separator = argv.index("--")
    mirzel, llvm_dis, work = argv[1:4]
    sources = argv[4:separator]
    compile_command = argv[separator + 1:]
    os.makedirs(work, exist_ok=True)
    copies = []
    for index, source in enumerate(sources):
        name, data = compile_module(compile_command, work, index, source)
        copies += damaged_copies(index, name, data)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        outcomes = list(pool.map(lambda c: check(mirzel, llvm_dis, work, c), copies))
    failures = [text for kind, text in outcomes if kind == "failed"]
    for failure in failures:
        print(failure, file=sys.stderr)
    count = lambda kind: sum(1 for k, _ in outcomes if k == kind)
    print("damaged: %d copies, %d rejected, %d analysed, %d crash LLVM's reader, %d failed"
          % (len(copies), count("rejected"), count("analysed"), count("reader"),
             len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
