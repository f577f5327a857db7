"""Reads mirzel's report (run with -zPrintFunctionBound): per function the
printed loops, as a tree by their indentation, each with its bound or none
(a FAILED line), and the total bounds with the loops each covers.

A loop prints as "line H / L" (H the header's line, L the latch's), its
bound on the next line at the same indentation, nested loops further in.
In whole-function mode one total follows all loops; per loop nest
(-zExpressBoundsAtSCCHeader) each nest's loops are followed by its own.
"""

import re

from bound_text import Unevaluable, parse_assumption, parse_bound

LOOP_NAME = re.compile(r"^( +)line (\d+)(?: / (\d+))?$")
FUNCTION = re.compile(r"^\s*Function (\S+)\s*$")
FAILED = "\033[37;31mFAILED\033[0m"
# What the bound methods report on lines of their own while a bound is
# computed, after the indentation of the bound's line and before the bound
# or the failure line goes on: the default method of a term it cannot
# bound, the data-flow substitution of a variable it has no bound for yet.
UNBOUND_TERM_LINES = ("potential: ", "incr: ", "defined at entry!",
                      "bound not already computed for ", "TERM IS NULL",
                      "BOUNDED iS NOULL FOR ")


class BadReport(Exception):
    pass


def _readable(parse, text):
    """The reading of a text, which raises Unevaluable at each evaluation
    when the text names something no value stands for (a dereference)."""
    try:
        return parse(text)
    except Unevaluable as error:
        failure = error

    def unevaluable(values):
        raise Unevaluable(str(failure), failure.name, failure.kind)
    return unevaluable


class Bound:
    """One printed bound: its text, its assumptions and the values it
    reads. Raises BadText for a text it cannot read."""

    def __init__(self, text, assumptions):
        self.text = text
        self.assumption_texts = assumptions
        self.value = _readable(parse_bound, text)
        self.assumptions = [_readable(parse_assumption, a) for a in assumptions]

    def __reduce__(self):
        # Read again from its text: its readings are closures, which a
        # process pool cannot carry.
        return (Bound, (self.text, self.assumption_texts))

    def holds_assumptions(self, values):
        return all(a(values) for a in self.assumptions)

    def describe(self):
        if self.assumption_texts:
            return "%s assuming { %s }" % (self.text, " ".join(self.assumption_texts))
        return self.text


def joint_bound(bounds):
    """The bound of several loops counted together: the sum of their bounds
    (text, assumptions) under all their assumptions."""
    if len(bounds) == 1:
        return bounds[0]
    return (" + ".join("(%s)" % text for text, _ in bounds),
            [a for _, assumptions in bounds for a in assumptions])


class PrintedLoop:
    def __init__(self, header, latch, parent):
        self.header = header
        # None when the name has no latch line.
        self.latch = latch
        self.parent = parent
        self.children = []
        # (text, assumptions), or None for a FAILED line.
        self.bound = None

    def name(self):
        if self.latch is None:
            return "line %d" % self.header
        return "line %d / %d" % (self.header, self.latch)


class PrintedTotal:
    def __init__(self, bound, roots):
        # (text, assumptions), or None for a FAILED line.
        self.bound = bound
        # The outermost printed loops since the previous total.
        self.roots = roots


class PrintedFunction:
    def __init__(self, name):
        self.name = name
        self.roots = []
        self.totals = []

    def loops(self):
        """Every printed loop, outer before inner."""
        result = []
        pending = list(self.roots)
        while pending:
            loop = pending.pop(0)
            result.append(loop)
            pending.extend(loop.children)
        return result

    def bounded(self):
        return any(t.bound is not None for t in self.totals) or any(
            loop.bound is not None for loop in self.loops())


def split_assumptions(text):
    """The bound text and the assumptions of a per-loop line."""
    match = re.match(r"^(.*?) assuming \{ (.*)\}$", text)
    if not match:
        return text, []
    return match.group(1), split_flattened(match.group(2))


def split_flattened(text):
    """Assumptions written one after another, each followed by a blank."""
    items = []
    depth = 0
    current = ""
    for character in text:
        if character == " " and depth == 0:
            if current:
                items.append(current)
            current = ""
            continue
        depth += character == "("
        depth -= character == ")"
        current += character
    if current:
        items.append(current)
    return items


def parse_report(text):
    """{function name: PrintedFunction}."""
    functions = {}
    current = None
    lines = text.split("\n")
    index = 0
    while index < len(lines):
        line = lines[index]
        index += 1
        heading = FUNCTION.match(line)
        if heading:
            current = functions.setdefault(heading.group(1), PrintedFunction(heading.group(1)))
            open_loops = []
            roots = []
            continue
        if current is None:
            continue
        loop = LOOP_NAME.match(line)
        if loop and index < len(lines):
            indentation = loop.group(1)
            # The solver's reason lines ("z3 timeout reached") and the
            # methods' notes come on lines of their own, at column 0, while
            # the bound is worked out; the bound's line follows whole.
            while (index + 1 < len(lines) and not lines[index].startswith(" ")
                   and not FUNCTION.match(lines[index])
                   and not lines[index].startswith("Total Bound: ")):
                index += 1
            body = lines[index]
            index += 1
            if not body.startswith(indentation):
                raise BadReport("loop line %r followed by %r" % (line, body))
            body = body[len(indentation):]
            while body.startswith(UNBOUND_TERM_LINES) and index < len(lines):
                body = lines[index]
                index += 1
            while open_loops and len(open_loops[-1][0]) >= len(indentation):
                open_loops.pop()
            parent = open_loops[-1][1] if open_loops else None
            printed = PrintedLoop(int(loop.group(2)),
                                  None if loop.group(3) is None else int(loop.group(3)), parent)
            if parent is None:
                current.roots.append(printed)
                roots.append(printed)
            else:
                parent.children.append(printed)
            open_loops.append((indentation, printed))
            if not body.startswith(FAILED):
                printed.bound = split_assumptions(body)
            continue
        if line.startswith("Total Bound: "):
            body = line[len("Total Bound: "):]
            while body.startswith(UNBOUND_TERM_LINES) and index < len(lines):
                body = lines[index]
                index += 1
            assumptions = []
            if index < len(lines) and lines[index].startswith("Assumptions: "):
                assumptions = split_flattened(lines[index][len("Assumptions: "):])
                index += 1
            current.totals.append(PrintedTotal(
                None if body.startswith(FAILED) else (body, assumptions), roots))
            roots = []
            open_loops = []
    return functions
