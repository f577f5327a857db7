"""Native runs that count loop iterations, and the check of mirzel's
printed bounds against them.

A module is instrumented by mirzel-count (tests/tools), which prepares it as
mirzel does and writes an index of its functions with loops, and linked with
mirzel-count-runtime.c. A run calls one function with given arguments (the
fields of a structure passed by value among them) and memory behind its
pointer arguments (see argument_inputs); it
reports per activation of a function with loops the returns to each loop's
header (its back edges, which mirzel's bounds count), the arguments and the
values of the calls, and per entry into a top-level loop the same counts
within that entry and the values the loop nest starts from. A run that
crashes is run again in the plain build of the module (the same calls
answered, nothing counted): a crash there too is the program's own, one of
the counted build alone a fault of the counting (counted_crashes), which
the checks fail. The runtime records every value in 64 bits; one that the
index says is recorded at its unsigned value is read so, also from 2^63
on, where its 64 bits read as a negative number.

Printed loops are matched with the index by their names ("line H / L": the
header's line, and the latch's) within the loop tree; loops whose names
coincide are counted together against the sum of their bounds. A printed
function without loops, which the index does not list, loops 0 times: its
totals are checked at that count (loopless_checks). In
whole-function mode a loop's bound and the function's total are read over
the activation's values, in per-loop-nest mode (-zExpressBoundsAtSCCHeader)
over the values on each entry into the nest, against the counts of that
entry. The names a bound reads are those mirzel gives the values: a
parameter or a phi by its name, any other instruction (a call, say) by its
name, "_" and its source line, each cut at the first dot (a piece of a
structure that LLVM split into scalars keeps its number: "r.sroa.4"); the memory of a
global ("*g", "[*a 2]", "Select(1, s)", under its whole name, and under the
name cut at the first dot unless another global's name cuts to the same) on
the activation's entry, or on the entry into
the nest; the memory of a local variable whose address is taken ("*lim_13")
on the entry into the nest only, as it has no value on the function's
entry. A read of memory outside the loops has a value under the name of
its memory and its line ("lim_6"), as a call's. The largest and least value
of a watched variable's cell while the loops run ("Max(*g)", "Min([*a 2])";
see extreme_variables) is the largest and least sample of it at every
arrival at a loop header and after every write inside a loop, over the
activation, or over the entry into the nest per loop nest; values a callee
holds between its writes are not seen. A function's counts are those of its
own loops: a callee's loops
count in the callee's activation. A name that stands for a call that
returned several values has no value there; one that stands for two
different values (two values whose names cut to one, "a0.0" and the phi
"a0.1" that a nest starts from) is read under each in a bound that reads
it once, and the bound is exceeded only where it is under every reading
whose assumptions hold (a bound that reads it twice may mean both values,
as in cells_7 - cells_7 for two reads on line 7, and is not evaluated). A
bound that reads a name without a value is not evaluated at that point, nor
is one whose printed assumptions are false there.
"""

import collections
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bound_text import BadText, Unevaluable
from build_cache import run_build, run_command  # noqa: E402,F401 (callers import them from here)
from report_text import Bound, joint_bound  # noqa: E402

# The runtime's mark of a call that returned several values in one run.
SEVERAL = "*"

RUNTIME = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools",
                       "mirzel-count-runtime.c")
# Seconds the native program may take for all its runs together.
PROGRAM_SECONDS = 600


def build_runtime(clang, work):
    """The runtime's object file, compiled once per work directory."""
    target = os.path.join(work, "mirzel-count-runtime.o")
    run_build([clang, "-O1", "-c", RUNTIME, "-o", target], [RUNTIME], [target])
    return target


class Activation:
    def __init__(self, function, is_open, counts, arguments, sites, extremes=()):
        self.function = function
        # Stopped inside (capped, out of time): the counts are lower bounds.
        self.open = is_open
        self.counts = counts
        self.arguments = arguments
        self.sites = sites
        # The lines of the run that wrote this record (see RunReader).
        self.times = 1
        # (least, largest) of each watched cell inside the loops, or None.
        self.extremes = list(extremes)


class Visit:
    """One entry into a top-level loop."""

    def __init__(self, function, top, is_open, counts, slots, sites, extremes=()):
        self.function = function
        self.top = top
        self.open = is_open
        self.counts = counts
        self.slots = slots
        self.sites = sites
        self.extremes = list(extremes)
        self.times = 1


class Run:
    def __init__(self):
        self.status = None
        self.activations = []
        self.visits = []
        # For a crash: how the process ended ("signal SIGSEGV"), and the
        # status of the same run in the plain build (see CountedProgram.run).
        self.reason = None
        self.plain = None
        # Record lines not kept (see RunReader).
        self.dropped = 0


def _ending(returncode):
    """How a process that returned returncode ended, in words."""
    if returncode < 0:
        try:
            return "signal %s" % signal.Signals(-returncode).name
        except ValueError:
            return "signal %d" % -returncode
    return "exit status %d" % returncode


def counted_crashes(runs):
    """The runs (number, Run) that crashed in the counted build and not in
    the plain build of the same program at the same point: faults of the
    counting, not of the program."""
    return [(k, run) for k, run in enumerate(runs)
            if run.status == "crash" and run.plain not in (None, "crash")]


def crash_text(run):
    """Why a crash is one of the counting."""
    return "the counted build crashed (%s) where the plain build's run ended %s" % (
        run.reason, run.plain)


def crash_failures(program, requests, runs):
    """A line per counted crash of the runs of requests (see
    counted_crashes): the function, its arguments and why."""
    return ["%s(%s): %s" % (program.index[requests[k][0]]["name"],
                            ", ".join(str(a) for a in requests[k][2]), crash_text(run))
            for k, run in counted_crashes(runs)]


def _values(words):
    try:
        # Most records have a value for every name.
        return list(map(int, words))
    except ValueError:
        return [None if w == "-" else SEVERAL if w == SEVERAL else int(w) for w in words]


def _extremes(parts):
    """The (least, largest) pairs of a record's fourth part, if it has one."""
    if len(parts) < 4:
        return []
    values = _values(parts[3].split())
    return [None if least is None or largest is None else (least, largest)
            for least, largest in zip(values[0::2], values[1::2])]


def _record(line, words):
    """The Activation or Visit of one record line."""
    parts = line.split("|")
    if len(parts) not in (3, 4):
        raise RuntimeError("unknown line of a counted run: %r" % line)
    head = parts[0].split()
    if words[0] == "A":
        return Activation(int(head[1]), head[2] == "open", [int(c) for c in head[3:]],
                          _values(parts[1].split()), _values(parts[2].split()), _extremes(parts))
    if words[0] == "N":
        return Visit(int(head[1]), int(head[2]), head[3] == "open", [int(c) for c in head[4:]],
                     _values(parts[1].split()), _values(parts[2].split()), _extremes(parts))
    raise RuntimeError("unknown line of a counted run: %r" % line)


# Distinct records one run keeps whole (see RunReader): no run of the
# soundness entries has a hundred, and a record with its values takes a
# few kilobytes.
KEPT_RECORDS = 1000
# Values (of one function's record, or of one nest's) new to a run past
# KEPT_RECORDS at which it keeps records, each at most one per loop and
# one for the sum.
KEPT_POINTS = 100


# How the summaries count the runs that kept only some of their records.
PAST_LIMIT = "past the limit of records"


class RunReader:
    """The runs in the runtime's output, read a line at a time (add), in
    the order of the requests (runs, once finish has been called); the last
    one without a status when the process ended inside it.

    A record that repeats one of its run, line for line, is kept once, its
    `times` counting the lines: the checks read equal records alike, and
    count each line as a point. A run whose loop reaches the cap may write
    millions. Of a run with more than KEPT_RECORDS distinct records, the
    first KEPT_RECORDS stay; of the later ones, among the records at the
    same values (the same function, nest, arguments or entry values, calls
    and extremes: the same bounds' values), only those with the largest
    count of some loop, or the largest sum of counts, stay while they do,
    and at no more than KEPT_POINTS values new to the run. A dropped record
    can only hide an excess, never make one: every record kept is one the
    run wrote. It hides none of a bound on one loop or on all the loops of
    a function or nest at values that kept a record (a kept record counts
    at least as many there); a bound on several loops but not all may be
    exceeded by a dropped record alone. `dropped` counts the lines whose
    records went."""

    def __init__(self):
        self.runs = []
        self._start()

    def _start(self):
        self.current = Run()
        # Line -> record of the run's first KEPT_RECORDS distinct records,
        # which all stay, and of the later ones that stay for now.
        self.whole = {}
        self.later = {}
        # Every record kept, in the order of their first lines.
        self.kept = {}
        # Values of a record -> the records with the largest sum of counts
        # and with the largest count of each loop there.
        self.best = {}
        self.new_points = 0

    def add(self, line):
        # A line seen before is a record's: most lines of a long run are.
        record = self.whole.get(line) or self.later.get(line)
        if record is not None:
            record.times += 1
            return
        words = line.split()
        if not words:
            return
        if words[0] == "E":
            self.current.status = " ".join(words[1:])
            self._end()
            return
        record = _record(line, words)
        record.times, record.line = 1, line
        point = (words[0],) + tuple(line.split("|", 1)[1:]) + tuple(
            words[1:3 if words[0] == "N" else 2])
        if len(self.whole) < KEPT_RECORDS:
            self.whole[line] = record
            self.kept[id(record)] = record
            self._rank(point, record)
            return
        if point not in self.best:
            if self.new_points == KEPT_POINTS:
                self.current.dropped += 1
                return
            self.new_points += 1
        replaced = self._rank(point, record)
        if replaced is None:
            self.current.dropped += 1
            return
        self.later[line] = record
        self.kept[id(record)] = record
        slots = self.best[point]
        for old in replaced:
            if self.later.get(old.line) is old and not any(r is old for _, r in slots):
                del self.later[old.line]
                del self.kept[id(old)]
                self.current.dropped += old.times

    def _rank(self, point, record):
        """Makes record the best at its point where it counts more than
        the best so far; the records it replaced there (a list, None where
        it is the best nowhere)."""
        counts = record.counts
        slots = self.best.get(point)
        if slots is None:
            self.best[point] = [(sum(counts), record)] + [(c, record) for c in counts]
            return []
        replaced = []
        for k, value in enumerate([sum(counts)] + counts):
            if k < len(slots) and value > slots[k][0]:
                replaced.append(slots[k][1])
                slots[k] = (value, record)
        return replaced or None

    def _end(self):
        for record in self.kept.values():
            (self.current.activations if isinstance(record, Activation)
             else self.current.visits).append(record)
        self.runs.append(self.current)
        self._start()

    def finish(self):
        """The runs, the last one without a status if the output ended
        inside it."""
        if self.kept or self.current.dropped:
            self._end()
        return self.runs


def parse_runs(text):
    """The runs in the runtime's output (see RunReader)."""
    reader = RunReader()
    for line in text.splitlines():
        reader.add(line)
    return reader.finish()


def _input_of(parameter):
    """The input an argument of the index belongs to: its C parameter, or,
    without a declaration, its own printed name."""
    return parameter.get("parameter") or parameter["name"]


def input_names(indexed):
    """The inputs of an indexed function, in the order of its arguments:
    each C parameter once (a structure may travel in two arguments), an
    argument without a declaration by its printed name; the place of a
    returned structure is none."""
    names = []
    for parameter in indexed["parameters"]:
        name = _input_of(parameter)
        if not parameter.get("result") and name not in names:
            names.append(name)
    return names


def input_cells(indexed, name):
    """The integer cells of one input, in the order of their place in it:
    (argument number, byte, width, unsigned), the byte within the
    argument's bytes or within the memory it points to."""
    cells = []
    for number, parameter in enumerate(indexed["parameters"]):
        if _input_of(parameter) == name and not parameter.get("result"):
            offset = 0 if parameter["type"] == "pointer" else parameter.get("offset", 0)
            cells.extend((offset + byte, number, byte, width, unsigned)
                         for byte, width, unsigned in parameter.get("cells", []))
    return [cell[1:] for cell in sorted(cells)]


def _cell_values(value, count):
    """The values of count cells: an integer gives each of them that value,
    a list the cells in order (the rest 0)."""
    if isinstance(value, int):
        return [value] * count
    return (list(value) + [0] * count)[:count]


def argument_inputs(indexed, values):
    """The arguments of a run of the indexed function and the writes into
    the buffers its pointer arguments point to (see CountedProgram.run),
    from the value of each input (input_names): an integer, or, for an
    input of several integer cells (a structure's fields, the memory behind
    a pointer), a list of the cells' values in order (an integer gives every
    cell that value); None makes a pointer null. A pointer whose memory has
    no integer cells points to zeroed memory."""
    parameters = indexed["parameters"]
    arguments = [0] * len(parameters)
    writes = []
    for name, mine, cells in _inputs(indexed):
        value = values[name]
        if value is None:
            writes.extend((number, 0, 0, 0) for number in mine
                          if parameters[number]["type"] == "pointer")
            continue
        if len(mine) == 1 and parameters[mine[0]]["type"] != "pointer" and len(cells) <= 1:
            # A value of its own, as the run gives it.
            arguments[mine[0]] = value if isinstance(value, int) else (list(value) + [0])[0]
            continue
        for (number, byte, width, _), cell in zip(cells, _cell_values(value, len(cells))):
            if parameters[number]["type"] == "pointer":
                writes.append((number, byte, width, cell))
            else:
                arguments[number] |= (cell % 2 ** (8 * width)) << (8 * byte)
    # The runtime reads each argument as a 64-bit signed integer.
    arguments = [a - 2 ** 64 if a >= 2 ** 63 else a for a in arguments]
    return arguments, writes


# _inputs of each function: (the index entry, its inputs).
_INPUTS = {}


def _inputs(indexed):
    """Each input of the indexed function (input_names) with the numbers of
    its arguments and its cells (input_cells), worked out once per
    function: every point of a grid asks for them."""
    cached = _INPUTS.get(id(indexed))
    if cached is None or cached[0] is not indexed:
        parameters = indexed["parameters"]
        inputs = [(name, [number for number, parameter in enumerate(parameters)
                          if _input_of(parameter) == name], input_cells(indexed, name))
                  for name in input_names(indexed)]
        cached = _INPUTS[id(indexed)] = (indexed, inputs)
    return cached[1]


class HungProgram(RuntimeError):
    """The native program did not end within its time: a failure of that
    program, not of the whole check."""


# The variable of memory at the start of Max(...) or Min(...): "g",
# "statics.hi", "Select(1, span)", "Array(*cells, 2, 2)", and nested,
# "Array(Select(1, g), 1, 1)", "GetElementPtr(s, 8)".
_EXTREME_VARIABLE = re.compile(
    r"\b(?:Max|Min)\((?:Select\(\d+, |Array\(|GetElementPtr\(|\*)*"
    r"([A-Za-z_.$][A-Za-z0-9_.$]*)")


def extreme_variables(report):
    """The variables of memory whose largest or least values a report's
    bounds read, for the runs to record."""
    return sorted(set(_EXTREME_VARIABLE.findall(report)))


class CountedProgram:
    """A bitcode file instrumented and built natively, with its index.
    watched: the variables of memory whose largest and least values inside
    the loops the runs record (see extreme_variables). With real_calls the
    calls of functions without a body are made, not answered by the
    runtime (mirzel-count -real-calls): a run of the program's own main
    reads the files it set up."""

    def __init__(self, counter, clang, runtime_object, bitcode, stem, watched=(),
                 real_calls=False):
        # What the plain build needs, made only when a counted run crashes.
        self.plain_build = (counter, clang, runtime_object, bitcode, stem)
        self.plain_executable = None
        counted = stem + ".counted.bc"
        index = stem + ".index.json"
        self.executable = stem + ".run"
        run_build([counter, bitcode, "-o", counted, "-index", index] +
                  (["-watch", ",".join(watched)] if watched else []) +
                  (["-real-calls"] if real_calls else []),
                  [counter, bitcode], [counted, index])
        run_build([clang, "-O0", counted, runtime_object, "-o", self.executable],
                  [counted, runtime_object], [self.executable])
        with open(index) as handle:
            self.index = json.load(handle)["functions"]
        self.by_name = {f["name"]: f for f in self.index}

    def plain(self):
        """The plain build of the program (mirzel-count -plain): the same
        calls answered, the same dispatcher, no counting; built once."""
        if self.plain_executable is None:
            counter, clang, runtime_object, bitcode, stem = self.plain_build
            plain = stem + ".plain.bc"
            run_build([counter, "-plain", bitcode, "-o", plain, "-index", stem + ".plain.json"],
                      [counter, bitcode], [plain, stem + ".plain.json"])
            run_build([clang, "-O0", plain, runtime_object, "-o", stem + ".plain"],
                      [plain, runtime_object], [stem + ".plain"])
            self.plain_executable = stem + ".plain"
        return self.plain_executable

    def run(self, requests, seconds=PROGRAM_SECONDS):
        """requests: (function number, seed, arguments, {unknown site:
        value}), and optionally the writes into the buffers of the pointer
        arguments, (argument number, byte, width, value) each, where width
        0 makes the argument a null pointer (see argument_inputs). A Run
        per request. A run that crashes gets the status "crash", one that
        calls exit "exit", one out of time "timeout"; the process starts
        again with the runs after it. A process that does not end within
        seconds raises HungProgram.

        A crashed run keeps how the process ended (reason) and is run again
        in the plain build (plain), in a process that runs what the counted
        one ran before it: the runs since the last that ended a process,
        as each run starts from the memory the last one left. Its status
        there tells the program's own crash from one of the counting (see
        counted_crashes)."""
        lines = []
        for number, seed, arguments, fixed, *writes in requests:
            writes = writes[0] if writes else []
            lines.append(" ".join(str(w) for w in (
                [number, seed, len(arguments)] + list(arguments) + [len(fixed)] +
                [w for item in sorted(fixed.items()) for w in item] +
                [len(writes)] + [w for write in writes for w in write])))
        runs = _run_lines(self.executable, lines, seconds)
        start = 0
        for k, run in enumerate(runs):
            if run.status == "crash" and getattr(self, "plain_build", None):
                run.plain = _run_lines(self.plain(), lines[start:k + 1], seconds)[-1].status
            if run.status.split()[0] in ENDS_PROCESS:
                start = k + 1
        return runs


# The statuses after which the runtime's process has ended.
ENDS_PROCESS = ("crash", "exit", "timeout")


class _Output:
    """What one process of the runtime wrote: its runs (a RunReader), its
    end, and whether it ran out of time."""

    def __init__(self):
        self.reader = RunReader()
        # The runs whose status came, and the first unreadable line's error.
        self.ended = 0
        self.error = None
        self.returncode = None
        self.stderr = ""
        self.timed_out = False


def _read_process(executable, text, seconds):
    """Runs executable on the input text for at most seconds, reading its
    records as they come (see RunReader): a capped run may write millions,
    which neither their text nor their records may hold in memory."""
    output = _Output()
    process = subprocess.Popen([executable], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)

    def feed():
        try:
            process.stdin.write(text.encode())
        except OSError:
            pass  # The process ended before it read all its input.
        try:
            process.stdin.close()
        except OSError:
            pass

    errors = []

    def drain():
        errors.append(process.stderr.read())

    def stop():
        if process.poll() is None:
            output.timed_out = True
            process.kill()

    helpers = [threading.Thread(target=feed, daemon=True),
               threading.Thread(target=drain, daemon=True)]
    timer = threading.Timer(seconds, stop)
    deadline = time.monotonic() + seconds
    for helper in helpers + [timer]:
        helper.start()
    try:
        for chunk in process.stdout:
            for line in chunk.decode(errors="replace").splitlines():
                # Only a line that starts with "E" or a space can have "E"
                # for its first word.
                first = line[:1]
                if (first == "E" or first.isspace()) and line.split()[:1] == ["E"]:
                    output.ended += 1
                if output.error is None:
                    try:
                        output.reader.add(line)
                    except RuntimeError as error:
                        # Read on to the end, as the time may still run out.
                        output.error = error
        try:
            process.wait(timeout=max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            stop()
            process.wait()
    finally:
        timer.cancel()
        if process.poll() is None:
            process.kill()
            process.wait()
        for helper in helpers:
            helper.join()
        process.stdout.close()
        process.stderr.close()
    output.returncode = process.returncode
    output.stderr = b"".join(errors).decode(errors="replace")
    return output


def _run_lines(executable, lines, seconds):
    """The Runs of the request lines in processes of executable, each
    started again after a run that ended the last (see CountedProgram.run)."""
    runs = []
    while len(runs) < len(lines):
        output = _read_process(executable, "\n".join(lines[len(runs):]) + "\n", seconds)
        if output.timed_out:
            ended = output.ended
            raise HungProgram("%s did not end within %d s, in run %d of %d (input: %s)" % (
                executable, seconds, len(runs) + ended + 1, len(lines),
                lines[min(len(runs) + ended, len(lines) - 1)]))
        if output.error is not None:
            raise output.error
        done = output.reader.finish()
        ended = [run for run in done if run.status is not None]
        runs.extend(ended)
        # The runtime ends the process after the status of these.
        if len(runs) == len(lines) or (ended and ended[-1].status in ("exit", "timeout") and
                                        len(done) == len(ended)):
            continue
        if output.returncode == 0:
            raise RuntimeError("%s stopped after %d of %d runs:\n%s" % (
                executable, len(runs), len(lines), output.stderr))
        crashed = done[-1] if len(done) > len(ended) else Run()
        crashed.status = "crash"
        crashed.reason = _ending(output.returncode)
        runs.append(crashed)
    return runs


class Check:
    """One printed bound and the loops (index numbers) whose counts it
    bounds."""

    def __init__(self, what, bound, loops):
        self.what = what
        self.bound = bound
        self.loops = loops


def _named(printed, loop, by_start):
    line = loop["start"] if by_start else loop["line"]
    return printed.header == line and printed.latch in (None, loop["latch"])


def match_loops(printed, candidates, loops, pairs, problems):
    """Pairs each group of sibling printed loops of one name with as many
    sibling index loops of that name (by the header's line, else by the
    loop's start line), and their nested loops alike."""
    groups = collections.OrderedDict()
    for loop in printed:
        groups.setdefault(loop.name(), []).append(loop)
    free = list(candidates)
    for name, group in groups.items():
        for by_start in (False, True):
            found = [i for i in free if _named(group[0], loops[i], by_start)]
            if len(found) == len(group):
                break
        else:
            problems.append("%d printed loop(s) named %s, no such loop in the index" % (
                len(group), name))
            continue
        for i in found:
            free.remove(i)
        pairs.append((group, found))
        match_loops([child for loop in group for child in loop.children],
                    [j for j, loop in enumerate(loops) if loop["parent"] in found],
                    loops, pairs, problems)


def _loop_checks(pairs, problems, checks):
    for group, found in pairs:
        bounds = [loop.bound for loop in group]
        if None in bounds:
            continue
        _add_check(checks, problems, group[0].name(), joint_bound(bounds), found)


def _add_check(checks, problems, what, bound, loops):
    try:
        checks.append(Check(what, Bound(*bound), loops))
    except BadText as error:
        problems.append("%s: unreadable bound: %s" % (what, error))


def function_checks(printed, indexed):
    """Whole-function mode: the checks of one printed function, and the
    problems of reading it."""
    loops = indexed["loops"]
    pairs, problems, checks = [], [], []
    match_loops(printed.roots, [i for i, l in enumerate(loops) if l["parent"] is None],
                loops, pairs, problems)
    _loop_checks(pairs, problems, checks)
    if len(printed.totals) > 1:
        problems.append("%d totals in whole-function mode" % len(printed.totals))
    elif printed.totals and printed.totals[0].bound is not None:
        _add_check(checks, problems, "total", printed.totals[0].bound, list(range(len(loops))))
    return checks, problems


def loopless_checks(printed):
    """The checks of a printed function without loops (none, or all folded
    away before the analysis, so that the index does not list it): each
    printed total, over no loop, as every run counts 0 there (see
    check_loopless); and the problems of reading them. None for a function
    with printed loops, which only the index can match."""
    if printed.loops():
        return None
    checks, problems = [], []
    for total in printed.totals:
        if total.bound is not None:
            _add_check(checks, problems, "total", total.bound, [])
    return checks, problems


def check_loopless(function, checks, clamp, tally):
    """Checks the totals of a function without loops at a count of 0: a
    bound that names no value must not be below it; one that names values
    is not evaluated (no run of the function is recorded)."""
    tally.check(function, checks, Values(), [], False, clamp)


def nest_checks(printed, indexed):
    """Per-loop-nest mode: {top-level loop: checks} of one printed function,
    and the problems of reading it. Nests print in the order of LLVM's loop
    info, which the index keeps; nests of one name are told apart by it."""
    loops = indexed["loops"]
    result, problems = {}, []
    seen = collections.Counter()
    for total in printed.totals:
        if len(total.roots) != 1:
            if total.roots:
                problems.append("a total over %d loop nests" % len(total.roots))
            continue
        root = total.roots[0]
        for by_start in (False, True):
            candidates = [t for t in indexed["top_order"] if _named(root, loops[t], by_start)]
            if candidates:
                break
        position = seen[root.name()]
        seen[root.name()] += 1
        if position >= len(candidates):
            problems.append("nest %s: no such loop nest in the index" % root.name())
            continue
        top = candidates[position]
        pairs, checks = [], []
        match_loops([root], [top], loops, pairs, problems)
        _loop_checks(pairs, problems, checks)
        if total.bound is not None:
            _add_check(checks, problems, "total of %s" % root.name(), total.bound,
                       [i for i, l in enumerate(loops) if l["top"] == top])
        result[top] = checks
    return result, problems


def _collect(named, names, value):
    for name in names:
        named[name].append(value)


class Values(dict):
    """The names that stand for exactly one known value, and in
    `alternatives` the names that stand for several known values (two
    values that cut to one name, "a0.0" and the "a0.1" a nest starts from),
    each with its values in order; in `recorded` every name the runs of
    the function record (recorded_names), with a value here or not, by
    which a form of memory that can be read two ways is read the way that
    names recorded memory (bound_text)."""

    def __init__(self, values=(), alternatives=None, recorded=None):
        super().__init__(values)
        self.alternatives = alternatives or {}
        self.recorded = recorded


def _unique(named):
    unique, alternatives = {}, {}
    for name, values in named.items():
        if None in values or SEVERAL in values:
            continue
        if len(values) == 1:
            unique[name] = values[0]
            continue
        distinct = set(values)
        if len(distinct) == 1:
            unique[name] = values[0]
        else:
            alternatives[name] = sorted(distinct)
    return Values(unique, alternatives)


_ELEMENT = re.compile(r"^\[(\*\S+) (\d+)\]$")


def _element_ranges(cells):
    """For the watched cells (lists of names) that are elements "[*a k]" of
    an array, every range of consecutive watched elements of one array as
    (its printed name "Array(*a, lo, hi)", the positions of its cells)."""
    elements = collections.defaultdict(dict)
    for position, names in enumerate(cells):
        for name in names:
            match = _ELEMENT.match(name)
            if match:
                elements[match.group(1)][int(match.group(2))] = position
    ranges = []
    for array, positions in elements.items():
        for lo in positions:
            hi = lo
            while hi in positions:
                ranges.append(("Array(%s, %d, %d)" % (array, lo, hi),
                               [positions[k] for k in range(lo, hi + 1)]))
                hi += 1
    return ranges


def _collect_sites(named, indexed, values, missing):
    """The values of a record's sites; with missing, a site without a value
    there (None) leaves its names without one."""
    for site, value in zip(indexed["sites"], values):
        if value is not None or missing:
            _collect(named, site["names"], _as_recorded(value, site.get("unsigned")))


def _collect_extremes(named, indexed, extremes):
    """The least and largest value of each watched cell as "Min(*g)" and
    "Max(*g)", under each of the cell's names; and of each range of
    elements of an array, as the data-flow method prints them
    ("Max(Array(*a, 1, 2))": the largest value any of them took)."""
    extremes = [None if pair is None else tuple(_as_recorded(v, unsigned) for v in pair)
                for pair, unsigned in zip(extremes, _signs(indexed, "extremes_unsigned",
                                                           len(extremes)))]
    cells, ranges = _extreme_names(indexed)
    for (least, largest), pair in zip(cells, extremes):
        if pair is not None:
            _collect(named, least, pair[0])
            _collect(named, largest, pair[1])
    for least, largest, positions in ranges:
        pairs = [extremes[p] if p < len(extremes) else None for p in positions]
        if None not in pairs:
            _collect(named, least, min(pair[0] for pair in pairs))
            _collect(named, largest, max(pair[1] for pair in pairs))


# _extreme_names of each function: (the index entry, the names).
_EXTREME_NAMES = {}


def _extreme_names(indexed):
    """The names of the least and largest values of the indexed function's
    watched cells, ([Min names], [Max names]) per cell, and of its ranges
    of elements (_element_ranges), [Min name], [Max name] and the cells'
    positions per range; once per function: each of its records asks for
    them."""
    cached = _EXTREME_NAMES.get(id(indexed))
    if cached is None or cached[0] is not indexed:
        cells = indexed.get("extremes", [])
        names = ([(["Min(%s)" % n for n in names], ["Max(%s)" % n for n in names])
                  for names in cells],
                 [(["Min(%s)" % name], ["Max(%s)" % name], positions)
                  for name, positions in _element_ranges(cells)])
        cached = _EXTREME_NAMES[id(indexed)] = (indexed, names)
    return cached[1]


def recorded_names(indexed, nest_mode):
    """Every name a run can give a value to: in whole-function mode the
    activation's, per loop nest those of any nest's entry."""
    names = set()
    groups = [site["names"] for site in indexed["sites"]]
    if nest_mode:
        for slots in indexed["nests"].values():
            groups.extend(slots)
    else:
        groups.append([parameter["name"] for parameter in indexed["parameters"]])
        groups.extend(indexed.get("memory", []))
    for group in groups:
        names.update(group)
    for cell in indexed.get("extremes", []):
        # Bounds print the extreme of *g as Max(g).
        printed = [n[1:] if n.startswith("*") else n for n in cell]
        names.update("%s(%s)" % (extreme, n) for n in cell + printed
                     for extreme in ("Min", "Max"))
    for name, _ in _element_ranges(indexed.get("extremes", [])):
        names.update(("Min(%s)" % name, "Max(%s)" % name))
    return names


def _once(compute):
    """compute(indexed, record) done once per record: the checks of every
    configuration read the same runs."""
    def values(indexed, record):
        cached = getattr(record, "named_values", None)
        if cached is None or cached[0] is not indexed:
            record.named_values = (indexed, compute(indexed, record))
        return record.named_values[1]
    values.__doc__ = compute.__doc__
    return values


def _as_recorded(value, unsigned):
    """A recorded value read as the program holds it: the runtime records
    64 bits, which for an unsigned value from 2^63 on read negative."""
    if unsigned and isinstance(value, int) and value < 0:
        return value + 2 ** 64
    return value


def _signs(indexed, key, count):
    """Whether each of count recorded values of the index's list key is
    unsigned; an index without the list records them all as signed."""
    return list(indexed.get(key, [])) + [False] * count


@_once
def activation_values(indexed, activation):
    """The values of an activation's names (see Values)."""
    named = collections.defaultdict(list)
    parameters = indexed["parameters"]
    for parameter, value in zip(parameters, activation.arguments):
        _collect(named, [parameter["name"]], _as_recorded(value, parameter.get("unsigned")))
    # The globals' memory on entry follows the arguments.
    memory = activation.arguments[len(parameters):]
    for names, value, unsigned in zip(indexed.get("memory", []), memory,
                                      _signs(indexed, "memory_unsigned", len(memory))):
        _collect(named, names, _as_recorded(value, unsigned))
    _collect_sites(named, indexed, activation.sites, True)
    _collect_extremes(named, indexed, activation.extremes)
    values = _unique(named)
    values.recorded = _recorded_names(indexed, False)
    return values


@_once
def visit_values(indexed, visit):
    """The values of the names on an entry into a loop nest (see Values)."""
    named = collections.defaultdict(list)
    top = str(visit.top)
    signs = list(indexed.get("nest_unsigned", {}).get(top, [])) + [False] * len(visit.slots)
    for names, value, unsigned in zip(indexed["nests"].get(top, []), visit.slots, signs):
        _collect(named, names, _as_recorded(value, unsigned))
    _collect_sites(named, indexed, visit.sites, False)
    _collect_extremes(named, indexed, visit.extremes)
    values = _unique(named)
    values.recorded = _recorded_names(indexed, True)
    return values


# recorded_names of each function and mode: (the index entry, the names).
_RECORDED = {}


def _recorded_names(indexed, nest_mode):
    """recorded_names, once per function and mode."""
    key = (id(indexed), nest_mode)
    if key not in _RECORDED or _RECORDED[key][0] is not indexed:
        _RECORDED[key] = (indexed, frozenset(recorded_names(indexed, nest_mode)))
    return _RECORDED[key][1]


class Excess:
    def __init__(self, what, bound, values, count, limit, is_open):
        self.what = what
        self.bound = bound
        self.values = values
        self.count = count
        self.limit = limit
        self.open = is_open

    def describe(self):
        return "%s: %d iterations%s at %s exceed the bound %s = %s" % (
            self.what, self.count, " or more" if self.open else "",
            ", ".join("%s=%s" % item for item in sorted(self.values.items())) or "no values",
            self.bound.describe(), self.limit)


class _Read(dict):
    """Values that note which of them a bound read."""

    def __init__(self, values, recorded=None):
        super().__init__(values)
        self.read = set()
        self.recorded = recorded if recorded is not None else getattr(values, "recorded", None)

    def __contains__(self, name):
        self.read.add(name)
        return super().__contains__(name)


# Excesses of one bound kept with their values: a loop stopped at the cap
# may exceed it at every point of every run.
KEPT_EXCESSES = 10


class Tally:
    """What the checks of one run set evaluated and found."""

    def __init__(self):
        self.evaluations = 0
        # (function, what) of the bounds evaluated at least once.
        self.evaluated = set()
        # (function, what) -> reason, for bounds not evaluated at some point.
        self.unevaluable = {}
        # (function, what) -> names without a value at some point.
        self.unread = collections.defaultdict(set)
        # (function, what) -> the kind of the reason (Unevaluable.kind).
        self.unevaluable_kinds = {}
        # (function, what) -> [Excess], the first KEPT_EXCESSES found, in
        # the order found; and the count of points of each.
        self.excesses = collections.OrderedDict()
        self.excess_points = collections.Counter()

    def check(self, function, checks, values, counts, is_open, clamp, times=1):
        """Checks each bound at one point, which counts as times points (a
        record that times lines of a run wrote). clamp: a bound below zero
        allows no iteration (it counts the returns to the header). A bound
        over a name that stands for several values is read under each of
        them, and exceeded only where every reading is."""
        alternatives = getattr(values, "alternatives", {})
        for check in checks:
            key = (function, check.what)
            try:
                limit = _largest_reading(check.bound, values, alternatives)
            except Unevaluable as error:
                self.unevaluable.setdefault(key, str(error))
                self.unevaluable_kinds.setdefault(key, error.kind)
                if error.name is not None:
                    self.unread[key].add(error.name)
                continue
            if limit is None:
                continue
            if clamp:
                limit = max(limit, 0)
            self.evaluations += times
            self.evaluated.add(key)
            count = sum(counts[i] for i in check.loops)
            if count > limit:
                self.excess_points[key] += times
                kept = self.excesses.setdefault(key, [])
                if len(kept) < KEPT_EXCESSES:
                    # Only the values the bound reads: a run records many.
                    # They are noted only here, by reading the bound again,
                    # as the same names are read at the same values.
                    read = _Read(values)
                    _largest_reading(check.bound, values, alternatives, read)
                    excess = Excess(
                        check.what, check.bound,
                        {n: values[n] if n in values else alternatives[n]
                         for n in read.read if n in values or n in alternatives},
                        count, limit, is_open)
                    kept.extend([excess] * min(times, KEPT_EXCESSES - len(kept)))

    def merge(self, other):
        """Adds what another tally found after what this one found, as if
        this one had checked those points too."""
        self.evaluations += other.evaluations
        self.evaluated |= other.evaluated
        for key, reason in other.unevaluable.items():
            self.unevaluable.setdefault(key, reason)
        for key, kind in other.unevaluable_kinds.items():
            self.unevaluable_kinds.setdefault(key, kind)
        for key, names in other.unread.items():
            self.unread[key] |= names
        for key, excesses in other.excesses.items():
            kept = self.excesses.setdefault(key, [])
            kept.extend(excesses[:KEPT_EXCESSES - len(kept)])
        self.excess_points.update(other.excess_points)


# Readings of one bound tried at most, over all its names of several values.
MOST_READINGS = 64


def _occurrences(text, name):
    return len(re.findall(r"(?<![A-Za-z0-9_.$])%s(?![A-Za-z0-9_.$])" % re.escape(name), text))


def _largest_reading(bound, values, alternatives, read=None):
    """The largest value of bound over the readings of its names of several
    values whose assumptions hold (None where none holds). Only a name that
    the bound reads once is read so: two occurrences may stand for two
    different values (cells_7 - cells_7 for two reads on line 7). read, a
    _Read of values when given, notes every name read."""
    limits = []
    pending = [{}]
    tried = 0
    while pending:
        chosen = pending.pop()
        tried += 1
        if chosen or read is not None:
            reading = _Read(dict(values, **chosen), getattr(values, "recorded", None))
        else:
            # The values themselves: a copy of them per bound and point
            # would cost more than the bound's evaluation.
            reading = values
        try:
            holds = bound.holds_assumptions(reading)
            limit = bound.value(reading) if holds else None
        except Unevaluable as error:
            if read is not None:
                read.read |= reading.read
            name = error.name
            if name not in alternatives or name in chosen or \
                    _occurrences(bound.describe(), name) != 1 or \
                    tried + len(pending) + len(alternatives[name]) > MOST_READINGS:
                raise
            pending.extend(dict(chosen, **{name: v}) for v in alternatives[name])
            continue
        if read is not None:
            read.read |= reading.read
        if limit is not None:
            limits.append(limit)
    return max(limits) if limits else None


def check_runs(program, checks, runs, nest_mode, clamp, tally):
    """Checks every record of the runs. checks: {function name: checks} in
    whole-function mode, {function name: {top-level loop: checks}} per loop
    nest."""
    for run in runs:
        if nest_mode:
            for visit in run.visits:
                indexed = program.index[visit.function]
                nests = checks.get(indexed["name"], {})
                if visit.top in nests:
                    tally.check(indexed["name"], nests[visit.top], visit_values(indexed, visit),
                                visit.counts, visit.open, clamp, visit.times)
        else:
            for activation in run.activations:
                indexed = program.index[activation.function]
                if indexed["name"] in checks:
                    tally.check(indexed["name"], checks[indexed["name"]],
                                activation_values(indexed, activation), activation.counts,
                                activation.open, clamp, activation.times)


# The reason, and its kind, of a bound that raised nothing and was still
# never evaluated.
NO_POINT = "no point where its assumptions hold"
NO_POINT_KIND = "assumptions never hold"


def unevaluated(checks, nest_mode, tally):
    """The printed bounds that no point evaluated: (function, what, bound,
    reason, names without a value, kind of the reason) in the order of
    checks (as check_runs takes them)."""
    result = []
    for function, of_function in checks.items():
        all_checks = ([c for group in of_function.values() for c in group] if nest_mode
                      else of_function)
        for check in all_checks:
            key = (function, check.what)
            if key not in tally.evaluated:
                result.append((function, check.what, check.bound.describe(),
                               tally.unevaluable.get(key, NO_POINT),
                               tally.unread.get(key, set()),
                               tally.unevaluable_kinds.get(key, NO_POINT_KIND)))
    return result


def kinds_text(kinds):
    """A count of reasons by kind, as the summaries print it: "3 memory, 1
    undefined value"."""
    return ", ".join("%d %s" % (count, kind) for kind, count in
                     sorted(kinds.items(), key=lambda item: (-item[1], item[0])))
