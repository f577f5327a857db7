#!/usr/bin/env python3
"""Soundness of the printed bounds: no run of a fixture loops more often
than mirzel's bound for it says.

Usage: check_bounds.py [--method NAME] [--mode MODE]... [--own]
                       [--set FIELD=VALUE]... [--fixture FILE]... [--jobs J]
                       MIRZEL MIRZEL_COUNT CLANG WORK_DIR

NAME selects the bound method (see METHODS; "default" when not given) and
with it the extra arguments given to MIRZEL; each MODE, "function" (whole
function) or "nest" (per loop nest, -zExpressBoundsAtSCCHeader), is checked
in turn, by default only the method's usual mode. With --own the method's
fallbacks to other methods are off (bound_methods.OWN_ARGUMENTS), so that
every bound printed is its own. The run is named after the method, with "/"
and the mode when that is not the usual one ("update-chain/function"), and
"/own" with --own ("dataflow/own"); the table's expectations and the
known-unsound functions go by that name. Methods other than the default are
selected through configuration fields, so MIRZEL is then the mirzel-test
executable. Each --set gives MIRZEL a further configuration field's value
(as check_generated.py's --set; the summary names them). Such a setting
can take bounds away (a small solverCheckResourceLimit, say), so with one
the table's expectation that a run bounds a function is noted, not failed.
Each --fixture (a file name of fixtures/, "basic.c") limits the check to
the table's rows of that file.

Each fixture file of fixtures/ is compiled to bitcode for mirzel (run with
-zPrintFunctionBound, so that it prints each loop's bound and the totals)
and, through MIRZEL_COUNT, to a native program that counts the returns to
every loop's header (see counted_runs.py). That program runs the function
of each table entry at every point of its grid. At every point the count of
each loop must stay within its bound, and the counts of all loops within
the function's total (per loop nest: of each entry into a nest, within its
bounds and total over the values on that entry), all evaluated at the
values of the point. A failure line of mirzel (no bound) checks nothing:
failing is sound. A point where a printed assumption is false is passed
over. A bound that no point evaluates because it names something without a
value fails the test, unless the table says why each such name cannot be
read; one that no point evaluates for another cause (no point where its
assumptions hold, a division by 0) fails the test for a function that the
run is expected to bound, and is noted otherwise, as is a function that the
run bounds though the table does not expect it to. A native program that
hangs fails the test for its fixture file, and so does a counted run that
crashes where the plain build of the fixture does not (a fault of the
counting).

The fixture files are checked by J processes side by side (as many as the
machine has cores by default), each file of every mode a job of its own,
the largest grids first; a line per file, in the order of their names,
says what it checked as its results come, and each mode's findings and
summary follow its last file.
"""

import functools
import itertools
import multiprocessing
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import bound_methods  # noqa: E402
from counted_runs import (CountedProgram, Tally, argument_inputs, build_runtime,  # noqa: E402
                          check_loopless, check_runs, crash_failures, extreme_variables,
                          function_checks,
                          input_cells, input_names, loopless_checks, nest_checks, run_build,
                          run_command, unevaluated)
from bound_methods import (OWN_ARGUMENTS, parse_setting, setting_arguments,  # noqa: E402
                           settings_text)
from report_text import BadReport, parse_report  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
# What the fixtures include.
HEADERS = sorted(os.path.join(FIXTURES, name) for name in os.listdir(FIXTURES)
                 if name.endswith(".h"))


def span(low, high):
    return list(range(low, high + 1))


SMALL = span(-2, 9)
PAIR = span(-1, 6)
# A value a loop changed: small, hundreds, and the least int (no run).
CHANGED = span(-2, 40) + [100, 301, 999, -2147483648]
NESTED = span(-2, 30) + [100, 300, -2147483648]
# Values at which the unsigned reading of an int, or its narrowing, differs
# from the int.
INT_WIDE = [-2147483648, -300, -2, -1, 0, 1, 2, 5, 99, 100, 101, 300, 65535, 65536, 2147483647]
NARROWED = [-2147483648, -65537, -65536, -300, -129, -1, 0, 1, 2, 9, 127, 128, 255, 256, 300,
            65535, 65536, 65537, 2147483647]
UNSIGNED_WIDE = [0, 1, 5, 300, 2147483648, 4294967295]
# The same for 64 bits, beyond the range of long from 2^63 on.
UNSIGNED_LONG_WIDE = [0, 1, 5, 10, 11, 2 ** 63 - 1, 2 ** 63, 2 ** 64 - 1]
FLOAT_GRID = [-5, 0, 1, 2, 8, 300, 2147483647]
# Limits read from memory: the loops run at most a few hundred times.
MEMORY_WIDE = [-2147483648, -300, -1, 0, 1, 2, 7, 166, 300]
# The memory behind a pointer parameter of unsigned cells: each cell the
# same, 4294967293 (-3 as an int), the others small and large, or the
# first cells one by one.
LOWERED_CELLS = [4294967293, 0, 2, 4294967295, (4294967293, 7), (1, 4294967293)]
# A bound over both fields of a structure that travels in two arguments
# names each by the structure's name, which does not tell them apart.
SPLIT_STRUCTURE = "both fields of a structure in two arguments, which the bound names alike"
# Values stored over a limit read before: below, at and above it, and the
# extremes.
READ_WIDE = [-2147483648, -300, -1, 0, 1, 2, 10, 49, 50, 51, 166, 300]
# Runs of the loop that changes the pieces of a local object.
PIECES_WIDE = [-2147483648, -1, 0, 1, 2, 3, 7, 100, 299, 300, 301, 2147483647]
# Why a name cannot be read (the sixth element of a table row): the runs
# record the largest and least values of integers, array cells of integers
# and fields of globals and locals, not of other forms of memory.
EXTREME = "the largest or least value of memory over the run, which no run records"
AFTER_WRITE = "memory read after a write of an unknown value, which no run records"
BEYOND_FIRST = "memory behind a global pointer beyond its first element, which no run records"
UNFIXED_INDEX = "an element at an index the update-chain method does not fix, which no run records"
BACK_FROM_ZERO_LENGTH = ("an int read back from an element's zero-length array, a value of its own "
                         "that no run records")
ZERO_LENGTH_LEAST = "the least cell of a zero-length array, whose cells no run records"
UNION_VECTOR = ("an element of a union's vector member, whose declared type the runs do not "
                "tell apart from the union's other members")
# Both signs around the divisors of the division fixtures.
DIVIDED = span(-13, 13) + [-301, -300, -299, -101, -100, -99, 99, 100, 101, 299, 300, 301]
# Limits of the flag fixtures: the counters stay short, so the least int is
# the only extreme.
FLAG_WIDE = span(-3, 40) + [166, 301, 999, -2147483648]
FLAG_SMALL = span(-3, 12) + [166, 300, -2147483648]
FLAG_POINT = [-2147483648, -1, 0, 1, 4, 5, 11, 165, 299, 2147483647]
FLAG_RAISE = [-2147483648, -300, -7, -1, 0, 1, 2, 7, 300]
FLAG_OUTER = [-2147483648, -1, 0, 1, 2, 5, 30]
# Unsigned memory: small, the signed limit, the int values -1, -3 and -296,
# and one whose int value is far below any limit (a run stops at the cap).
UNSIGNED_MEMORY = [0, 5, 300, 2147483647, 4294967000, 4294967293, 4294967295, 2147483648, 7]
MEMORY_LIMIT = [-300, -5, -3, 0, 2, 10]
# Limits that truth values raise, and operands compared with each other.
TRUTH_LIMIT = [-2147483648, -3, -2, -1, 0, 1, 2, 5, 300]
TRUTH_PAIR = [-2147483648, -1, 0, 1, 2147483647]
# Writes that may be a loop's limit: the selector of the pointer (1 picks
# the limit), the limit (the loop runs it and 100 more), and the indices of
# the limit's cell and of the written one (equal ones among them).
ALIAS_SEL = [-2147483648, -1, 0, 1, 300]
ALIAS_LIMIT = [-2147483648, -300, -1, 0, 1, 2, 50, 166, 500, 2147483647]
ALIAS_INDEX = [-2147483648, -1, 0, 1, 3, 7, 8, 300]
# Limits that a callee raises by 100 on the first pass.
CALLEE_LIMIT = [-2147483648, -1, 0, 1, 2, 4, 300]
# Reset chains: the inner limit, the outer passes (a few more than the
# chain's levels, and many), the values on entry of the levels.
CHAIN_LIMIT = [-2147483648, -300, -2, -1, 0, 1, 2, 3, 20, 155, 300]
CHAIN_PASSES = [-2147483648, -1, 0, 1, 2, 3, 4, 5, 13, 19, 150]
CHAIN_FEW = [-1, 0, 1, 2, 3, 4, 13, 19]
CHAIN_ENTRY = [-2147483648, -300, -7, -1, 0, 1, 6, 99, 1000]
# Growing values: the outer passes, a selector of the guarded raises or
# resets, the value on entry of a drained one, and the passes of a middle
# and an outer loop (few, as the inner counts grow with their product
# squared).
GROWTH_PASSES = [-2147483648, -1, 0, 1, 2, 3, 5, 9, 30]
GROWTH_SELECT = [-2147483648, -1, 0, 1, 2, 3, 6]
GROWTH_ENTRY = [-2147483648, -300, -1, 0, 1, 2, 4, 5, 7, 300]
GROWTH_MIDDLE = [-2147483648, -1, 0, 1, 2, 5]
GROWTH_OUTER = [-2147483648, -1, 0, 1, 2, 3, 8]
GROWTH_RESET = [-1, 0, 1, 2, 6]
GROWTH_DATAFLOW = frozenset({"dataflow", "dataflow/own"})
# Multiples of outer counters: limits around the first passes' lengths and
# far beyond (not the least int, which the scaled limits would overflow),
# and the outer passes (the first few, and many).
SCALED_LIMIT = span(-4, 24) + [100, 301]
SCALED_PASSES = span(-1, 6) + [30, -2147483648]
# Where an outer counter starts: below zero (far and near), at zero, above.
CHAIN_START = [-300, -20, -3, -1, 0, 2, 7]
# The inner limit without the least int, from which the amounts a chain
# subtracts would overflow.
CHAIN_NEAR = CHAIN_LIMIT[1:]
# A limit raised by an inner loop, and the value it starts from (around 0,
# and far below, from where the raises never reach it).
RAISE_LIMIT = [-1, 0, 1, 2, 7]
RAISE_ENTRY = [-300, -2, -1, 0, 1, 5, 40]
# Values a nest is entered with, beside the constant a reset sets (10).
RESET_ENTRY = [-300, -2, 0, 1, 5, 9, 10, 11, 19, 40]
# Hand-backs raised on the way: the outer passes and the values on entry,
# around and beyond their clamps.
RAISED_PASSES = [-1, 0, 1, 2, 3, 8, 11, 13]
RAISED_ENTRY = [-21, -2, -1, 0, 1, 2, 3, 20, 21]
RAISED_LIMIT = [-3, -2, 0, 2, 8, 9]
# Values handed round: the outer passes, and the values on entry.
HANDED_PASSES = [-1, 0, 1, 2, 3, 7, 30]
HANDED_ENTRY = [-300, -2, 0, 1, 2, 5, 40]
HANDED_RAISE = [-1, 0, 1, 3, 20]
# A value swapped, raised and handed back: the outer passes, the value
# an inner loop's counter is compared with, and the value swapped in.
SWAPPED_PASSES = [-3, -1, 0, 1, 2, 7, 12, 13]
SWAPPED_MATCH = [-3, 0, 2, 8, 9]
SWAPPED_ENTRY = [-21, -1, 0, 1, 5, 20, 21]
# Switch values: limits around the label a restart takes, values that wrap
# to a label (16 << 28, 2 * 2^31) and values near the largest unsigned.
SWITCH_LIMIT = span(-2, 9) + [50, 51, -2147483648]
SWITCH_WRAPPED = [0, 1, 2, 3, 15, 16, 17, 20, 21, 4294967295]
SWITCH_LARGEST = [0, 1, 2, 2147483648, 4294967294, 4294967295]

# Bound methods: the extra arguments that select each and its usual mode
# (tests/tools/bound-methods.txt), and how its bounds read. The update-chain
# method bounds a loop by the value of its ranking functions on entry: a
# value below zero stands for no return to the header.
COUNTS_RETURNS = {"update-chain"}
METHODS = {name: dict(method, counts_returns=name in COUNTS_RETURNS)
           for name, method in bound_methods.METHODS.items()}
MODES = bound_methods.MODE_ARGUMENTS
# Sets of runs for the table. The runs named "/own" are those of a method
# with its fallbacks to other methods off (see main), which bound a function
# only by the method's own bounds.
ALL = frozenset(METHODS) | {"default/nest", "update-chain/function", "dataflow/own",
                            "update-chain/own"}
NONE = frozenset()
OTHERS = frozenset({"dataflow", "update-chain", "update-chain/function", "dataflow/own",
                    "update-chain/own"})
UPDATE_CHAIN = frozenset({"update-chain", "update-chain/function", "update-chain/own"})
# The update-chain method over a whole function has no default-method retry.
NOT_CHAIN_FUNCTION = frozenset({"update-chain/function"})
# The data-flow method bounds the function only through the default
# method's retry.
RETRIED_BY_DEFAULT = frozenset({"dataflow/own"})
DATAFLOW = frozenset({"dataflow", "dataflow/own"})
# The runs per loop nest.
PER_NEST = frozenset({"default/nest", "update-chain", "update-chain/own"})


def run_name(method, mode, own=False):
    name = method if mode == METHODS[method]["mode"] else "%s/%s" % (method, mode)
    return name + "/own" if own else name

# file, function, (C type, name) of each parameter, values of each
# parameter, and the runs (method names, see run_name) that are expected to
# bound the function (a guard against a run that checks nothing because
# nothing was printed). A name that is no parameter but that of a call of a
# function without a body ("call_12", as bounds name it) gives the values
# that call returns; other such calls return values that vary with the
# point. A pointer parameter ("unsigned *") takes the values of the cells of
# its memory, a structure passed by value ("struct Span") those of its
# fields (see requests_of). An optional sixth element, {name: why}, lists
# the names that the function's bounds print and that the harness cannot
# read.
TABLE = [
    ("basic.c", "count_up", [("int", "n")], [SMALL], ALL),
    ("basic.c", "count_down", [("int", "n")], [SMALL], ALL),
    ("basic.c", "step_two", [("int", "n")], [SMALL], ALL),
    ("basic.c", "symbolic_step", [("int", "n"), ("int", "s")], [PAIR, span(-1, 4)], NONE),
    ("basic.c", "over_unsigned", [("unsigned", "n")], [span(0, 9)], ALL),
    ("basic.c", "do_while", [("int", "n")], [SMALL], ALL),
    ("basic.c", "early_exit", [("int", "n"), ("int", "m")], [PAIR, PAIR], ALL),
    ("basic.c", "count_between", [("int", "a"), ("int", "b")], [PAIR, PAIR], ALL),
    ("nested.c", "nested_reset", [("int", "n"), ("int", "m")], [PAIR, PAIR], ALL),
    ("nested.c", "amortised", [("int", "n")], [SMALL], ALL - NOT_CHAIN_FUNCTION),
    ("nested.c", "in_sequence", [("int", "n"), ("int", "m")], [PAIR, PAIR], ALL),
    ("nested.c", "triangle", [("int", "n")], [SMALL], ALL),
    ("nested.c", "reset_by_inner", [("int", "n")], [SMALL], NONE),
    ("nested.c", "same_variable", [("int", "n"), ("int", "k")], [PAIR, PAIR], ALL),
    ("nested.c", "inner_from_outer", [("int", "n"), ("int", "m")], [PAIR, PAIR], ALL),
    ("nested.c", "one_line", [("int", "n")], [SMALL], ALL),
    ("nested.c", "first_pass", [("int", "n")], [SMALL], NONE),
    ("other.c", "with_call", [("int", "n")], [SMALL], ALL),
    ("other.c", "subtract", [("int", "x"), ("int", "y")], [span(-2, 12), span(-1, 5)], NONE),
    ("other.c", "diverge", [("int", "x")], [span(-2, 3)], NONE),
    ("other.c", "halve", [("int", "x")], [span(-2, 40)], ALL),
    ("other.c", "close_gap", [("int", "x"), ("int", "y")], [PAIR, PAIR], ALL),
    ("other.c", "reset_in_endless", [("int", "a"), ("int", "j"), ("int", "c")],
     [span(-3, 4), span(-4, 3), [0, 1]], NONE),
    ("other.c", "never_ends", [("int", "i"), ("int", "n")], [PAIR, PAIR], NONE),
    ("other.c", "cycle_never_ends", [("int", "m")], [span(-1, 3)], NONE),
    # The update-chain method bounds its loop but no total.
    ("other.c", "at_most_once", [("int", "x"), ("int", "last")], [span(-1, 6), span(-14, 2)],
     ALL - UPDATE_CHAIN),
    ("joined_ways.c", "very_wide_entries", [("long", "n")], [span(-3, 40) + [255, 256, 511]], NONE),
    # The second inner loop is not bounded: its starts are forgotten.
    ("joined_ways.c", "first_loop_kept", [("long", "n")],
     [span(-3, 40) + [63, 64, 127, 128, 200, 255, 256]], NONE),
    ("joined_ways.c", "last_loop_kept", [("long", "n")],
     [span(-3, 40) + [63, 64, 127, 128, 200, 255, 256]], NONE),
    ("joined_ways.c", "third_after_regroup", [("long", "n")],
     [span(-3, 70) + [127, 200, 255, 256]], NONE),
    ("joined_ways.c", "third_after_wide", [("long", "n")],
     [span(-3, 70) + [127, 255, 256, 1023, 2047]], NONE),
    ("other.c", "zigzag", [("int", "n")], [SMALL], NONE),
    ("other.c", "sweeps", [("int", "n"), ("int", "x"), ("int", "y")],
     [span(0, 5), span(-1, 3), span(0, 3)], NONE),
    ("other.c", "phases", [("int", "n"), ("int", "x")], [span(-1, 6), span(-1, 4)], NONE),
    ("other.c", "step_back", [("int", "n"), ("int", "x")], [span(-1, 6), span(-1, 4)], NONE),
    ("other.c", "refill_unknown", [("int", "x"), ("int", "y")], [span(-1, 3), span(-1, 3)], NONE),
    ("branch_norms.c", "halving_inside", [("int", "n")], [span(-2, 20)], NONE),
    ("branch_norms.c", "either_branch", [("int", "x"), ("int", "y")], [span(-2, 14), span(-2, 20)], ALL),
    ("bounded_norms.c", "climb_to_ten", [("int", "a"), ("int", "b")], [span(-3, 12), span(-14, 12)],
     ALL - NOT_CHAIN_FUNCTION - RETRIED_BY_DEFAULT),
    ("bounded_norms.c", "swap_climb", [("int", "i"), ("int", "j"), ("int", "k")],
     [span(-3, 14), span(-3, 14), span(-1, 20)], ALL),
    ("inner_entries.c", "carried_iteration", [("int", "n")], [SMALL], ALL),
    ("inner_entries.c", "do_while_outer", [("int", "n")], [SMALL], ALL),
    ("inner_entries.c", "break_outer", [("int", "n")], [SMALL], ALL),
    ("inner_entries.c", "return_outer", [("int", "n")], [SMALL], ALL),
    ("inner_entries.c", "do_while_inner", [("int", "n"), ("int", "m")], [PAIR, PAIR], ALL),
    ("inner_entries.c", "break_inner", [("int", "n")], [SMALL], ALL),
    ("inner_entries.c", "leaving_start", [("int", "x"), ("int", "m"), ("int", "n")],
     [span(-2, 2), span(-3, 3), span(-1, 4)], ALL),
    ("inner_entries.c", "three_levels", [("int", "n")], [SMALL], ALL),
    # The data-flow method finds no bound for the restarted drain.
    ("inner_entries.c", "restart_from_parameter", [("int", "n"), ("int", "h")],
     [span(-1, 1), SMALL], ALL - DATAFLOW),
    # The passes whose first inner iteration is a-- were left out, and with
    # them the runs that never end.
    ("inner_entries.c", "first_iteration_goes_on", [("int", "h")], [[0, 7, 8, 9]], NONE),
    ("joined_ways.c", "values_at_inner_header", [("long", "n1")], [span(-2, 24)],
     ALL - UPDATE_CHAIN),
    ("wide.c", "wide_step", [("long", "i")], [span(-2, 3)], NONE),
    ("wide.c", "wide_limit", [("long", "i")], [span(8589934583, 8589934594)], ALL),
    ("wide.c", "wide_unsigned_limit", [("unsigned long", "n")], [UNSIGNED_LONG_WIDE], ALL),
    ("chains.c", "three_phases", [("int", "x"), ("int", "i"), ("int", "n"), ("int", "y")],
     [span(-4, 2), span(-1, 2), span(-1, 2), span(-2, 3)], ALL - NOT_CHAIN_FUNCTION),
    ("chains.c", "count_and_drain", [("int", "k"), ("int", "x")], [PAIR, PAIR], ALL),
    # The update-chain method bounds the innermost loop, per loop nest, only
    # through the data-flow method.
    ("chains.c", "grow_then_walk", [("int", "n"), ("int", "k"), ("int", "y")],
     [span(-1, 4), span(-1, 4), span(-1, 4)],
     frozenset({"dataflow", "dataflow/own", "update-chain"})),
    ("chains.c", "shrinking_rounds", [("int", "x")], [span(-2, 12)], ALL),
    ("chains.c", "raised_then_lowered", [("int", "x")], [span(-3, 12)], ALL),
    # n-- before the inner loop keeps its n apart from the outer one: the
    # data-flow method does not bound it then, nor the update-chain method
    # over the whole function (the inner loop's update does not classify).
    ("chains.c", "shared_counter", [("int", "n"), ("int", "s")], [span(-1, 12), span(0, 6)],
     ALL - {"dataflow"} - RETRIED_BY_DEFAULT - NOT_CHAIN_FUNCTION),
    ("chains.c", "grown_or_skipped", [("int", "y1"), ("int", "y2")], [span(-2, 40), span(-2, 6)],
     NONE),
    ("steps.c", "swap_down", [("int", "x"), ("int", "y")], [span(-2, 21), span(-2, 21)], ALL),
    ("steps.c", "other_path_next", [("int", "y"), ("int", "z"), ("int", "call_18")],
     [span(-1, 3), span(-1, 3), [-1, 0, 1, 2, 5, 100]], NONE),
    ("steps.c", "leave_high", [("int", "y"), ("int", "z"), ("int", "call_29")],
     [span(-1, 3), span(-1, 3), [-1, 0, 1, 2, 5, 100]], NONE),
    ("steps.c", "drawn_twice", [("int", "x"), ("int", "y"), ("int", "call_35")],
     [span(-1, 6), span(-1, 6), span(-2, 3)], NONE),
    ("steps.c", "once_per_entry", [("int", "n"), ("int", "y")], [span(-1, 4), span(-2, 5)], NONE),
    # Limits from calls' results; per loop nest, the second of two loops in
    # sequence reads the call's result at its own entry.
    ("calls.c", "call_limit", [("int", "n"), ("int", "call_9")],
     [[-5, 0, 3], [-2147483648, -300, -1, 0, 1, 7, 300, 100000]], ALL),
    ("calls.c", "call_scaled", [("int", "n"), ("int", "call_14")],
     [[-1000, -7, 0, 5, 250], [-500, -3, 0, 1, 9, 400, 70000]], ALL),
    ("calls.c", "call_remainder", [("int", "n"), ("int", "call_19")],
     [[-300, -4, 0, 2, 6, 500], [-2147483647, -13, -6, 0, 6, 13, 2147483647]], ALL),
    ("calls.c", "call_after_loop", [("int", "n"), ("int", "call_27")],
     [[-300, -1, 0, 4, 300], [-9, 0, 1, 10, 901, 30000]], frozenset({"default/nest", "update-chain"})),
    ("calls.c", "call_step", [("int", "n"), ("int", "call_33")],
     [[-5, 0, 1, 10, 301], [-4, 0, 1, 2, 7, 500]], NONE),
    ("calls.c", "call_then_counter", [("int", "n"), ("int", "call_44")],
     [[-300, -1, 0, 4, 300], [-9, 0, 1, 10, 901, 30000]], frozenset({"default/nest", "update-chain"})),
    # The default method bounds neither gap closing; only the update-chain
    # method bounds the increments by the outer counter. Points near the
    # limits of int keep the distances small, in entries of their own.
    ("method_faults.c", "phases", [("int", "k")], [span(-300, 10) + [100, 2147483647]], ALL),
    ("method_faults.c", "phases_low", [("int", "k")], [span(-300, 10) + [100, 2147483647]], ALL),
    ("method_faults.c", "phases_two", [("int", "k"), ("int", "n")],
     [span(-40, 10) + [300], span(-5, 30) + [300]], ALL),
    ("method_faults.c", "phases_two", [("int", "k"), ("int", "n")],
     [[2147483600, 2147483646], [-2147483600, 2147483647]], ALL),
    ("method_faults.c", "phases_down", [("int", "k")], [span(-10, 300) + [-2147483648]], ALL),
    ("method_faults.c", "squeeze",
     [("int", "lo"), ("int", "hi"), ("int", "call_55"), ("int", "call7_56")],
     [span(-6, 6) + [-300, 300], span(-6, 6) + [-300, 300], [3, -1, 0], [3, -1, 0]],
     frozenset({"dataflow", "update-chain"})),
    ("method_faults.c", "squeeze",
     [("int", "lo"), ("int", "hi"), ("int", "call_55"), ("int", "call7_56")],
     [[-2147483648, -2147483640], [-2147483620, -2147483648], [3, -1], [3, -1]],
     frozenset({"dataflow", "update-chain"})),
    ("method_faults.c", "squeeze",
     [("int", "lo"), ("int", "hi"), ("int", "call_55"), ("int", "call7_56")],
     [[2147483600, 2147483646], [2147483647], [3, -1], [3, -1]],
     frozenset({"dataflow", "update-chain"})),
    ("method_faults.c", "squeeze_while",
     [("int", "lo"), ("int", "hi"), ("int", "call_65"), ("int", "call9_67")],
     [span(-6, 6) + [-300, 300], span(-6, 6) + [-300, 300], [3, -1, 0], [3, -1, 0]],
     frozenset({"dataflow", "update-chain"})),
    # The inner loop's r starts from the outer r raised by i, so it is not
    # identified with it: only the update-chain method per nest bounds feed.
    ("method_faults.c", "feed", [("int", "n")], [span(-5, 60) + [300, 600, -2147483648]],
     frozenset({"update-chain"})),
    ("method_faults.c", "feed_down", [("int", "n")], [span(-5, 60) + [300, 600, -2147483648]],
     NONE),
    ("method_faults.c", "carry", [("int", "n")], [span(-5, 60) + [200, 250, -2147483648]], NONE),
    # Sums with repeated terms: every copy adds to the bound. Values near the
    # limits of int keep the sums within int and the runs short.
    ("sums.c", "limit_twice", [("int", "n")],
     [[-2147483648, -1073741824, -300] + span(-3, 9) + [100, 333, 500000]], ALL),
    ("sums.c", "limit_thrice", [("int", "n")],
     [[-715827882, -300] + span(-3, 9) + [100, 1000, 300000]], ALL),
    ("sums.c", "limit_from_m", [("int", "n"), ("int", "m")],
     [span(-3, 5) + [100, 300], [-2147483000, -1000, -1, 0, 7, 2147483000]], ALL),
    ("sums.c", "twice_less_b", [("int", "a"), ("int", "b")],
     [span(-3, 5) + [100, 1000], span(-3, 5) + [250, 2147481000]], ALL),
    ("sums.c", "twice_less_b", [("int", "a"), ("int", "b")],
     [[1073741000, 1073741500], [2147481000, 2147482000, 2147483000]], ALL),
    ("sums.c", "twice_less_once", [("int", "n")],
     [[-1073741824, -300] + span(-3, 9) + [1000, 1000000]], ALL),
    ("sums.c", "doubled_plus_once", [("int", "n")],
     [[-715827882, -300] + span(-3, 9) + [100, 300000]], ALL),
    ("sums.c", "counter_twice", [("int", "n")],
     [[-2147483648, -300] + span(-3, 9) + [101, 4000001]], ALL),
    ("sums.c", "down_from_twice", [("int", "n")],
     [[-1073741824, -300] + span(-3, 9) + [100, 1000000]], ALL),
    ("sums.c", "inner_from_outer_twice", [("int", "n")],
     [[-2147483648, -300] + span(-2, 9) + [100, 1000]], ALL),
    ("sums.c", "inner_limit_twice", [("int", "n"), ("int", "m")],
     [span(-2, 5) + [100, 1000], [-1073741000] + span(-2, 5) + [500]], ALL),
    ("sums.c", "square", [("int", "n")], [[-1000, -300] + span(-3, 9) + [100, 1500]],
     ALL - NOT_CHAIN_FUNCTION - {"dataflow", "update-chain/own"} - RETRIED_BY_DEFAULT),
    # Small and wide values, and the ends of int where the loops stay short.
    ("entry_counts.c", "leaving_middle", [("int", "n"), ("int", "m")],
     [[-2147483648, -1, 0, 1, 2, 3, 5, 100, 300], [-2147483648, -1, 0, 1, 2, 3, 40, 2147483647]],
     ALL),
    ("entry_counts.c", "leaving_every_level", [("int", "n"), ("int", "m")],
     [[-2147483648, -1, 0, 1, 2, 3, 5, 100, 300], [-2147483648, -1, 0, 1, 2, 3, 40, 2147483647]],
     ALL),
    # Values a loop changed, used through + - * / % << >> ^ later or inside.
    ("changed_values.c", "after_mod", [("int", "n")], [CHANGED], ALL - NOT_CHAIN_FUNCTION),
    # A left shift carries no flag that rules out a wrap: its value is
    # unknown, and so is every bound over it.
    ("changed_values.c", "after_shift", [("int", "n")], [CHANGED + [100000]],
     NONE),
    ("changed_values.c", "after_product", [("int", "n")], [CHANGED + [3000]],
     ALL - NOT_CHAIN_FUNCTION - RETRIED_BY_DEFAULT),
    ("changed_values.c", "after_div", [("int", "n")], [CHANGED], ALL - NOT_CHAIN_FUNCTION),
    ("changed_values.c", "after_shr", [("int", "n")], [CHANGED],
     ALL - NOT_CHAIN_FUNCTION - RETRIED_BY_DEFAULT),
    ("changed_values.c", "after_xor", [("int", "n")], [CHANGED],
     ALL - NOT_CHAIN_FUNCTION - RETRIED_BY_DEFAULT),
    ("changed_values.c", "after_sum", [("int", "n")], [CHANGED], ALL - NOT_CHAIN_FUNCTION),
    ("changed_values.c", "after_difference", [("int", "n"), ("int", "m")],
     [span(-2, 12) + [300, -2147483648], span(-3, 20) + [999, -2147483000]], ALL),
    ("changed_values.c", "after_negative_product", [("int", "n")], [CHANGED],
     ALL - NOT_CHAIN_FUNCTION - RETRIED_BY_DEFAULT),
    ("changed_values.c", "mod_of_negative", [("int", "n")], [CHANGED], ALL - NOT_CHAIN_FUNCTION),
    ("changed_values.c", "square_of_negative", [("int", "n")], [CHANGED],
     frozenset({"default/nest", "update-chain"})),
    ("changed_values.c", "inner_shift", [("int", "n"), ("int", "m")],
     [span(-2, 12) + [50, 100], [-2147483000, -5, 0, 7, 300, 2147483000]],
     NONE),
    ("changed_values.c", "inner_product", [("int", "n")], [NESTED],
     frozenset({"default", "default/nest"})),
    ("changed_values.c", "inner_xor", [("int", "n")], [NESTED],
     frozenset({"default", "default/nest"})),
    ("changed_values.c", "inner_mod", [("int", "n")], [NESTED],
     ALL - UPDATE_CHAIN),
    ("changed_values.c", "inner_div", [("int", "n")], [NESTED], ALL - NOT_CHAIN_FUNCTION),
    ("changed_values.c", "inner_shr", [("int", "n")], [NESTED],
     ALL - {"dataflow", "update-chain/function"} - RETRIED_BY_DEFAULT),
    ("changed_values.c", "inner_difference", [("int", "n")], [NESTED], ALL),
    ("changed_values.c", "three_in_sequence", [("int", "n")], [CHANGED], NONE),
    # Unsigned values read modulo 2^w, narrowing conversions and floats.
    ("unsigned.c", "from_signed", [("int", "n")], [INT_WIDE], NONE),
    ("unsigned.c", "signed_limit", [("int", "n")], [[-1, 0, 1, 99, 100, 101, 300, 1000, 65537]],
     NONE),
    ("unsigned.c", "narrow_short", [("int", "n")], [NARROWED], NONE),
    ("unsigned.c", "narrow_char", [("int", "n")], [NARROWED], NONE),
    ("unsigned.c", "narrow_signed_char", [("int", "n")], [NARROWED], NONE),
    ("unsigned.c", "wrap_halve", [("unsigned", "a"), ("unsigned", "b")], [UNSIGNED_WIDE] * 2, NONE),
    ("unsigned.c", "wrap_shift", [("unsigned", "a"), ("unsigned", "b")], [UNSIGNED_WIDE] * 2, NONE),
    ("unsigned.c", "wrap_rem", [("unsigned", "a"), ("unsigned", "b")], [UNSIGNED_WIDE] * 2, NONE),
    ("unsigned.c", "count_down", [("unsigned", "n")], [span(0, 9) + [300, 65536]], ALL),
    ("unsigned.c", "step_down", [("unsigned", "n")], [span(0, 12) + [300, 3000000, 3000001]], ALL),
    ("unsigned.c", "between", [("unsigned", "lo"), ("unsigned", "hi")],
     [[0, 7, 300, 4294967290], [0, 9, 300, 1000]], ALL),
    ("unsigned.c", "up_to_max", [("unsigned", "n")], [[4294967000, 4294967290, 4294967294, 4294967295]],
     ALL),
    ("unsigned.c", "halve", [("unsigned", "n")], [span(0, 9) + [300, 2147483648, 4294967295]], ALL),
    ("unsigned.c", "size_count", [("unsigned long", "n")], [span(0, 9) + [300, 100000]], ALL),
    ("unsigned.c", "size_down", [("unsigned long", "n")], [span(0, 9) + [300, 100000]], ALL),
    ("floats.c", "halve", [("int", "n")], [FLOAT_GRID], NONE),
    ("floats.c", "halve_by_product", [("int", "n")], [FLOAT_GRID], NONE),
    ("floats.c", "down", [("int", "n")], [[-3, 0, 1, 5, 300]], NONE),
    ("floats.c", "scaled_limit", [("int", "n")], [[-3, 0, 1, 4, 300]], NONE),
    ("floats.c", "float_counter", [("int", "n")], [[-3, 0, 1, 5, 300]], NONE),
    # Loops written in macros; the limits of int where the runs stay short.
    ("macros.c", "in_macro", [("int", "n"), ("int", "m")],
     [span(-2, 12) + [150, 300, -2147483648], span(-2, 6) + [13, 300, -2147483648]], ALL),
    ("macros.c", "in_macro_from", [("int", "s"), ("int", "n"), ("int", "m")],
     [[-3, 0, 2147483600, 2147483640, 2147483646], [-2147483648, -2, 0, 5, 2147483645, 2147483647],
      [-2, 0, 3, 300]], ALL),
    ("macros.c", "do_while_in_macro", [("int", "n"), ("int", "m")],
     [span(-2, 12) + [150, 300, -2147483648], span(-2, 6) + [13, 300, -2147483648]], ALL),
    ("macros.c", "nested_in_macro", [("int", "n"), ("int", "m")],
     [span(-2, 6) + [150, 300, -2147483648], span(-2, 6) + [300, -2147483648]], ALL),
    ("macros.c", "macro_in_loop", [("int", "n"), ("int", "m")],
     [span(-2, 6) + [150, 300, -2147483648], span(-2, 6) + [300, -2147483648]], ALL),
    ("macros.c", "until_done_in_loop", [("int", "k"), ("int", "n"), ("int", "m")],
     [[-2147483648, -1, 0, 1, 2, 3, 40], [-2147483648, -2, 0, 1, 2, 5, 40], [-2147483648, -1, 0, 1, 4, 40]],
     ALL),
    ("macros.c", "in_sequence_in_macro", [("int", "n"), ("int", "m")],
     [span(-2, 300) + [-2147483648, -2147483647], span(-2, 300) + [-2147483648]], ALL),
    ("macros.c", "break_first_in_macro", [("int", "k"), ("int", "n"), ("int", "m")],
     [[-2147483648, -1, 0, 1, 3, 299], [-2147483648, -2, 0, 1, 4, 300], [-2147483648, -1, 0, 2, 300]],
     ALL),
    ("macros.c", "step_in_test_macro", [("int", "n")],
     [span(-2, 300) + [-2147483648, -2147483647, 3000000]], ALL),
    # Memory: globals, statics, cells and fields set before a loop or changed
    # by a call inside it, and locals a callee writes through a pointer. The
    # runs share one process, in the order of the rows and grids, so globals
    # and statics carry over from one point to the next.
    # The data-flow method bounds memory by the largest or least value it
    # holds while the loops run ("Max(g)"), which the runs record. A loop
    # whose limit a call inside it may write fails under every method.
    ("memory.c", "set_before", [("int", "n")], [MEMORY_WIDE], ALL),
    ("memory.c", "step3", [("int", "n")], [MEMORY_WIDE + [30, 30, 31, 5]], ALL),
    ("memory.c", "count_to", [("int", "n")], [[5, 3, -300, 0, 166, 100, 300, 301]], ALL),
    # Two statics of one function, each under its own name.
    ("memory.c", "statics", [("int", "n")], [[-2147483648, 5, 20, 3, 300, -1, 166, 0, 7, 7]], ALL),
    ("memory.c", "cell_before", [("int", "n")], [MEMORY_WIDE], ALL),
    ("memory.c", "field_before", [("int", "lo"), ("int", "hi")],
     [[-300, -1, 0, 5, 166], [-2147483648, -2, 0, 6, 166, 300]], ALL),
    ("memory.c", "field_before", [("int", "lo"), ("int", "hi")],
     [[2147483600, 2147483646], [-2147483648, 2147483647]], ALL),
    ("memory.c", "call_grows", [], [], NONE),
    ("memory.c", "call_grows_from", [("int", "n")], [MEMORY_WIDE], NONE),
    ("memory.c", "nested_call_grows", [("int", "n")], [MEMORY_WIDE], NONE),
    ("memory.c", "field_grows", [("int", "n")], [MEMORY_WIDE], NONE),
    ("memory.c", "cell_grows", [("int", "n")], [MEMORY_WIDE], NONE),
    # The runs drop the calls of refill, which has no body.
    ("memory.c", "extern_grows", [("int", "n")], [[-1, 0, 3, 5, 100]], NONE),
    ("memory.c", "defined_grows", [("int", "n"), ("int", "b")],
     [[-1, 0, 5, 100], [-2147483648, 0, 8, 166]], NONE),
    ("memory.c", "through_pointer", [("int", "n")], [MEMORY_WIDE], NONE),
    ("memory.c", "through_cell", [("int", "n")], [MEMORY_WIDE], NONE),
    ("memory.c", "call_result", [("int", "n")], [[-1073741824, -300, -1, 0, 1, 7, 166]], ALL),
    ("memory.c", "read_then_store", [("int", "n")], [[5, 166, -300, 0, 300, 7, 7, 2]], ALL),
    ("memory.c", "cell_after_call", [("int", "n")], [MEMORY_WIDE],
     frozenset({"default/nest", "update-chain"})),
    # C's / and % over negative values and values a loop changed; the int
    # limits where the runs stay short. No ranking function is found yet
    # where the guard's quotient or remainder is all that changes.
    ("division.c", "rem_up", [("int", "n")], [DIVIDED + [2147483646, 2147483647]], ALL),
    ("division.c", "div_down", [("int", "n")], [DIVIDED + [-2147483648]], NONE),
    ("division.c", "third_limit", [("int", "n")], [DIVIDED + [-2147483648]], ALL),
    ("division.c", "rem_limit", [("int", "n")], [DIVIDED + [-2147483648, 2147483647]], ALL),
    ("division.c", "halve_down", [("int", "x")], [DIVIDED + [-2147483648]], NONE),
    ("division.c", "up_to_third", [("int", "n")], [DIVIDED + [-2147483647]], NONE),
    ("division.c", "negative_divisors", [("int", "n")], [DIVIDED + [-3001, 2147483647]], ALL),
    ("division.c", "rem_of_changed", [("int", "n")], [DIVIDED + [2147483647]],
     ALL - NOT_CHAIN_FUNCTION - RETRIED_BY_DEFAULT),
    ("division.c", "nested_quotient", [("int", "n")], [span(-40, 3) + [-101, 2147483647]], ALL),
    ("division.c", "do_rem", [("int", "n")], [DIVIDED + [-2147483640, 2147483647]], NONE),
    ("division.c", "shift_up", [("int", "n")], [DIVIDED + [-2147483647]], NONE),
    ("division.c", "div_up", [("int", "n")], [DIVIDED + [-2147483647]], NONE),
    # Bitwise & and | of values that a loop changed, masks of parameters,
    # negative masks and operands, and masked counters in a loop's test. A
    # mask is bounded only where an operand's sign is known; per loop nest
    # the masked value on entry bounds the loop after it.
    ("masks.c", "and_even", [("int", "n")], [CHANGED + [166, 4094, 4095, 5000]],
     ALL - NOT_CHAIN_FUNCTION - RETRIED_BY_DEFAULT - {"update-chain/own"}),
    ("masks.c", "and_mask", [("int", "n")], [CHANGED + [164, 166]],
     ALL - NOT_CHAIN_FUNCTION - RETRIED_BY_DEFAULT - {"update-chain/own"}),
    ("masks.c", "or_after", [("int", "n")], [CHANGED], ALL - NOT_CHAIN_FUNCTION),
    ("masks.c", "and_param", [("int", "n"), ("int", "m")],
     [[-5, 0, 1, 7, 166, 300, -2147483648], [-2147483648, -4, -1, 0, 6, 255, 2147483647]],
     ALL - NOT_CHAIN_FUNCTION),
    ("masks.c", "or_param", [("int", "n"), ("int", "m")],
     [[-5, 0, 1, 7, 166, 300, -2147483648], [-2147483648, -4, -1, 0, 1, 6, 255]],
     frozenset({"default/nest", "update-chain", "update-chain/own"})),
    ("masks.c", "and_negative", [("int", "n")], [span(-2, 40) + [100, 301, 999]],
     ALL - NOT_CHAIN_FUNCTION),
    ("masks.c", "or_negative", [("int", "n")], [span(-2, 40) + [100, 301, 999]],
     frozenset({"default/nest", "update-chain", "update-chain/own"})),
    ("masks.c", "mask_before", [("int", "n"), ("int", "m")],
     [[-2147483648, -1, 0, 5, 255, 256, 300, 2147483647], [-2147483648, -1, 0, 2, 3, 7]],
     ALL - NOT_CHAIN_FUNCTION - {"update-chain/own"}),
    ("masks.c", "and_inner", [("int", "n")], [NESTED], frozenset({"default", "default/nest"})),
    ("masks.c", "or_inner", [("int", "n")], [NESTED], frozenset({"default", "default/nest"})),
    ("masks.c", "or_inner_negative", [("int", "n")], [span(-2, 30) + [100, 300]], NONE),
    ("masks.c", "or_in_test", [("int", "n")],
     [[-2147483648, -9, -1, 0, 1, 3, 4, 5, 8, 9, 300, 1000]], NONE),
    ("masks.c", "and_in_test", [("int", "n")],
     [[-2147483648, -9, -1, 0, 1, 3, 7, 8, 9, 16, 300, 1000]], NONE),
    # Unsigned memory read into signed loops; each run reads what the run
    # before it left (0 at first), so every value of the first grid is read
    # with most limits of the second.
    ("unsigned_memory.c", "global_into_int", [("unsigned", "next"), ("int", "m")],
     [UNSIGNED_MEMORY, MEMORY_LIMIT], ALL),
    ("unsigned_memory.c", "static_into_int", [("unsigned", "next"), ("int", "m")],
     [UNSIGNED_MEMORY, MEMORY_LIMIT], ALL),
    ("unsigned_memory.c", "cell_into_int", [("unsigned", "next"), ("int", "m")],
     [UNSIGNED_MEMORY, MEMORY_LIMIT], ALL),
    ("unsigned_memory.c", "field_into_int", [("unsigned", "next"), ("int", "m")],
     [UNSIGNED_MEMORY, MEMORY_LIMIT], ALL),
    ("unsigned_memory.c", "global_down_to", [("unsigned", "next"), ("int", "m")],
     [UNSIGNED_MEMORY, MEMORY_LIMIT], ALL),
    ("unsigned_memory.c", "unsigned_into_memory", [("unsigned", "n"), ("int", "m")],
     [UNSIGNED_MEMORY, MEMORY_LIMIT], ALL),
    ("unsigned_memory.c", "wrapped_into_memory", [("unsigned", "n"), ("int", "m")],
     [UNSIGNED_MEMORY, MEMORY_LIMIT], ALL),
    ("unsigned_memory.c", "long_into_long", [("unsigned long", "next"), ("long", "m")],
     [[0, 7, 9223372036854775807, 9223372036854775808, 18446744073709551612,
       18446744073709551615], MEMORY_LIMIT], ALL),
    # Truth values as numbers: a conversion to _Bool of a long whose low bits
    # may be 0, comparisons, a negation. The data-flow method bounds only the
    # conversion, through the default method's retry.
    ("truth_values.c", "bool_limit", [("int", "n"), ("long", "p")],
     [TRUTH_LIMIT, [-4294967296, -1, 0, 1, 2, 4294967296]], ALL - RETRIED_BY_DEFAULT),
    ("truth_values.c", "compared_limit", [("int", "n"), ("int", "a"), ("int", "b")],
     [TRUTH_LIMIT, TRUTH_PAIR, TRUTH_PAIR], ALL - {"dataflow", "dataflow/own"}),
    ("truth_values.c", "negated_limit", [("int", "n"), ("int", "a")],
     [TRUTH_LIMIT, TRUTH_PAIR], frozenset({"default", "default/nest", "update-chain"})),
    ("truth_values.c", "compared_start", [("int", "n"), ("int", "a"), ("int", "b")],
     [TRUTH_LIMIT, TRUTH_PAIR, TRUTH_PAIR], ALL - {"dataflow", "dataflow/own"}),
    # One-off resets and limit raises behind flags; the runs double, so the
    # largest counters stay at a few hundred. Where the flag is tested first
    # only the default method bounds the loop; the nests fail everywhere.
    ("flags.c", "flag_first", [("int", "n")], [FLAG_WIDE],
     frozenset({"default", "default/nest"})),
    ("flags.c", "flag_second", [("int", "n")], [FLAG_WIDE], ALL),
    ("flags.c", "not_done_first", [("int", "n")], [FLAG_WIDE],
     frozenset({"default", "default/nest"})),
    ("flags.c", "not_done_second", [("int", "n"), ("int", "k")], [FLAG_SMALL, FLAG_POINT], ALL),
    ("flags.c", "raise_first", [("int", "n"), ("int", "d")], [FLAG_SMALL, FLAG_RAISE],
     frozenset({"default", "default/nest"})),
    ("flags.c", "raise_second", [("int", "n"), ("int", "d")], [FLAG_SMALL, FLAG_RAISE],
     ALL - NOT_CHAIN_FUNCTION),
    ("flags.c", "reset_and_raise", [("int", "n"), ("int", "d")], [FLAG_SMALL, FLAG_RAISE],
     frozenset({"default", "default/nest"})),
    ("flags.c", "raise_at_point", [("int", "n"), ("int", "d")], [FLAG_SMALL, FLAG_RAISE],
     frozenset({"default", "default/nest"})),
    ("flags.c", "switch_reset", [("int", "n")], [FLAG_WIDE],
     frozenset({"default", "default/nest"})),
    ("flags.c", "switch_raise", [("int", "n"), ("int", "d")], [FLAG_SMALL, FLAG_RAISE],
     frozenset({"default", "default/nest"})),
    ("flags.c", "two_flags", [("int", "n")], [FLAG_WIDE],
     frozenset({"default", "default/nest"})),
    ("flags.c", "flag_in_nest", [("int", "m"), ("int", "n")], [FLAG_OUTER, FLAG_SMALL], NONE),
    ("flags.c", "flag_across_nest", [("int", "m"), ("int", "n")], [FLAG_OUTER, FLAG_SMALL], NONE),
    # Inner loops that drain a value down to an outer counter; the first
    # outer pass drains from the value on entry (or raised above it). The
    # data-flow method alone fails where the inner norm is ranked before
    # the outer loop that gives it its first value; the update-chain method
    # fails where the value is raised on the way into the inner loop.
    ("drains.c", "drain", [("int", "n"), ("int", "b")],
     [[-2147483648, -7, -1, 0, 1, 2, 3, 4, 9, 155, 300],
      [-2147483648, -300, -2, -1, 0, 1, 2, 3, 10, 145, 1000, 30000]], ALL - RETRIED_BY_DEFAULT),
    ("drains.c", "bump_drain", [("int", "n"), ("int", "q")],
     [[-2147483648, -7, -1, 0, 1, 2, 3, 4, 9, 155, 300],
      [-2147483648, -300, -2, -1, 0, 1, 2, 3, 10, 145, 1000, 30000]], ALL - UPDATE_CHAIN),
    ("drains.c", "raise_past_drain", [("int", "n"), ("int", "m"), ("int", "k")],
     [[-5, 0, 1, 2, 3, 10], [-3, 0, 2, 5, 40, 127, 300], [0, 1]], NONE),
    ("drains.c", "drain_to_floor", [("int", "n"), ("int", "m"), ("int", "call_108")],
     [[-3, 0, 2, 5], [-100, -2, 0, 3], [0, 1]], NONE),
    # An increment of the outer counter in an inner loop not proven to end
    # was left out of the outer loop's bound.
    ("drains.c", "raised_by_endless", [("int", "n")], [[-1, 0, 1, 2, 5]], NONE),
    # So was a value it sets the counter of a later loop to.
    ("drains.c", "reset_by_endless", [("int", "n"), ("int", "g")],
     [[-3, 0, 1, 5, 100], [0, 2, 3]], NONE),
    ("drains.c", "drain_to_or_below", [("int", "n"), ("int", "b")],
     [[-2147483648, -7, -1, 0, 1, 2, 3, 4, 9, 155, 300],
      [-2147483648, -300, -2, -1, 0, 1, 2, 3, 10, 145, 1000, 30000]],
     ALL - RETRIED_BY_DEFAULT),
    ("drains.c", "drain_to_double", [("int", "n"), ("int", "b")],
     [[-2147483648, -7, -1, 0, 1, 2, 3, 4, 9, 155, 300],
      [-2147483648, -300, -2, -1, 0, 1, 2, 3, 10, 145, 1000, 30000]], ALL - RETRIED_BY_DEFAULT),
    ("drains.c", "drain_above_offset", [("int", "n"), ("int", "b"), ("int", "k")],
     [[-5, 0, 1, 2, 155], [-2147483648, -300, -1, 0, 1, 7, 145, 1000],
      [-300, -3, -1, 0, 2, 50, 2147483000]], ALL - RETRIED_BY_DEFAULT),
    ("drains.c", "bump_some", [("int", "n"), ("int", "q")],
     [[-2147483648, -7, -1, 0, 1, 2, 3, 4, 9, 155, 300],
      [-2147483648, -300, -2, -1, 0, 1, 2, 3, 10, 145, 1000, 30000]], ALL - UPDATE_CHAIN),
    ("drains.c", "drain_after_count", [("int", "n"), ("int", "m")],
     [[-2147483648, -7, -1, 0, 1, 2, 3, 4, 9, 155, 300],
      [-2147483648, -300, -2, -1, 0, 1, 2, 3, 10, 145, 1000, 30000]],
     ALL - RETRIED_BY_DEFAULT),
    ("drains.c", "drain_do_while", [("int", "n"), ("int", "b")],
     [[-2147483648, -7, -1, 0, 1, 2, 3, 4, 9, 155, 300],
      [-2147483000, -300, -2, -1, 0, 1, 2, 3, 10, 145, 1000, 30000]], ALL - RETRIED_BY_DEFAULT),
    ("drains.c", "drain_two_levels", [("int", "n"), ("int", "m"), ("int", "b")],
     [[-1, 0, 1, 2, 3, 20], [-1, 0, 1, 2, 5, 20], [-2147483648, -50, -1, 0, 1, 3, 40, 1000]],
     ALL - UPDATE_CHAIN),
    ("drains.c", "drain_down", [("int", "n"), ("int", "b")],
     [[-2147483648, -7, -1, 0, 1, 2, 3, 4, 9, 155, 300],
      [-2147483648, -300, -2, -1, 0, 1, 2, 3, 10, 145, 1000, 30000]], ALL),
    # Atomic operations and volatile reads: memory an atomic operation may
    # write is an unknown value wherever the operation may have run before the
    # read, and a volatile read always is. Each function has its own globals,
    # which carry over from one point to the next.
    ("atomics.c", "atomic_add_before", [("int", "n")],
     [[20, -20, 166, -166, 300, -300, 0, 1, -1, -2147483648, 2147483647, 1, -1]], ALL,
     {"add_g_12": AFTER_WRITE}),
    ("atomics.c", "atomic_sub_before", [("int", "n")],
     [[20, 30, -300, 300, -166, 166, 2147483647, -2147483647, -1, 1]], ALL,
     {"sub_g_20": AFTER_WRITE}),
    ("atomics.c", "store_then_add", [("int", "s"), ("int", "n")],
     [[-300, -1, 0, 1, 7, 166, 300], [-300, -7, 0, 20, 166]], ALL,
     {"stored_g_29": AFTER_WRITE}),
    ("atomics.c", "exchange_before", [("int", "n")], [MEMORY_WIDE], ALL,
     {"xchg_g_38": AFTER_WRITE}),
    ("atomics.c", "cmpxchg", [("int", "n")], [[20, 5, 300, -1]], ALL,
     {"cas_g_46": AFTER_WRITE}),
    ("atomics.c", "cmpxchg_expected", [("int", "e"), ("int", "n")],
     [[0, 5, -3, 100], [20, -5, 166]],
     ALL - {"default", "dataflow", "dataflow/own", "update-chain/function"},
     {"cas_e_55": AFTER_WRITE}),
    ("atomics.c", "fetch_or_before", [("int", "n")], [MEMORY_WIDE], ALL,
     {"or_g_63": AFTER_WRITE}),
    ("atomics.c", "c11_atomic", [("int", "n")],
     [[20, -20, 166, -166, 300, -300, 0, 1, -1, -2147483648, 2147483647, 1, -1]], NONE),
    ("atomics.c", "c11_local", [("int", "s"), ("int", "n")],
     [[-300, -1, 0, 1, 7, 166, 300], [-300, -7, 0, 20, 166]], NONE),
    ("atomics.c", "atomic_store", [("int", "n")], [MEMORY_WIDE], ALL),
    ("atomics.c", "atomic_add_in_loop", [("int", "n")], [[20, -20, 166, -166, 0, 1, -1, -300]],
     NONE),
    ("atomics.c", "atomic_cell_in_loop", [("int", "n"), ("int", "k")],
     [[20, -20, 166, -166, 0], [2, 1, 6, -2]], NONE),
    ("atomics.c", "callee_atomic", [("int", "n")], [[20, -20, 166, -166, 0, 1, -1, -300]], NONE),
    ("atomics.c", "callee_atomic_before", [("int", "n")], [MEMORY_WIDE], ALL,
     {"callee_before_g_131": AFTER_WRITE}),
    ("atomics.c", "read_then_atomic_pernest", [("int", "n")], [[0, 0, 0, 0]], ALL),
    ("atomics.c", "read_then_atomic_add", [("int", "n")], [[-40, 40, 250, -250, 0]], ALL),
    ("atomics.c", "atomic_before_nest", [("int", "n")], [[20, -20, 30, -30, 0, 1, -1, 7, -7]],
     ALL,
     {"nest_g_157": AFTER_WRITE}),
    ("atomics.c", "volatile_limit", [("int", "n")], [[0, 5]], NONE),
    ("atomics.c", "volatile_stored", [("int", "n")], [MEMORY_WIDE], NONE),
    ("atomics.c", "atomic_then_raise", [("int", "n")], [[20, -20, 166, -166, 0, 1, -1, -300]],
     ALL, {"raised_g": AFTER_WRITE}),
    # An atomic load is a value of its own at each read, as a volatile one is:
    # a signal handler or another thread may change what it reads, though no
    # run here does.
    ("atomics.c", "atomic_load_limit", [("int", "n")], [[0, 5]], NONE),
    ("atomics.c", "relaxed_load_limit", [("int", "n")], [[0, 5]], NONE),
    ("atomics.c", "acquire_load_in_nest", [("int", "n")], [[-1, 0, 1, 4]], NONE),
    # Called functions that raise the loop's limit through a pointer taken
    # back out of an atomic slot, whose origin their summary cannot follow;
    # beside them a limit no call can change keeps its bound.
    ("callee_writes.c", "raised_after_exchange", [("int", "n")], [CALLEE_LIMIT], NONE),
    ("callee_writes.c", "raised_after_fetch_add", [("int", "n")], [CALLEE_LIMIT], NONE),
    ("callee_writes.c", "raised_after_compare_exchange", [("int", "n")], [CALLEE_LIMIT], NONE),
    ("callee_writes.c", "counted_beside_exchange", [("int", "n")], [CALLEE_LIMIT], ALL),
    # Called functions that change a loop's limit, or memory its bound
    # reads, through an address that a constant expression chooses between
    # two globals (whose summaries must take the choice's globals in).
    ("callee_probes.c", "raised_through_choice", [("int", "n")], [CALLEE_LIMIT], NONE),
    ("callee_probes.c", "raised_before_loop", [("int", "n")], [CALLEE_LIMIT], PER_NEST),
    ("callee_probes.c", "lowered_after_read", [("int", "n")], [CALLEE_LIMIT],
     PER_NEST | {"default"}),
    ("callee_probes.c", "copied_into_choice", [("int", "n")], [CALLEE_LIMIT], NONE),
    ("callee_probes.c", "added_atomically_to_choice", [("int", "n")], [CALLEE_LIMIT], NONE),
    ("callee_probes.c", "raised_through_passed_choice", [("int", "n")], [CALLEE_LIMIT], NONE),
    ("callee_probes.c", "raised_in_chosen_row", [("int", "n")], [CALLEE_LIMIT], NONE,
     {"Max(Array(*Array(*rows, 1, 1), 2, 2))": EXTREME}),
    ("callee_probes.c", "repicked_cell", [("int", "n")], [CALLEE_LIMIT], NONE),
    ("callee_probes.c", "repointed_limit", [("int", "n")], [CALLEE_LIMIT], NONE,
     {"Max(*through)": EXTREME}),
    ("callee_probes.c", "raised_through_integer", [("int", "n")], [CALLEE_LIMIT], NONE),
    # Writes through an address counted from the null pointer (made from an
    # integer) or from another global, by callees.
    ("null_offset_probes.c", "raised_through_null_cell", [("int *", "n")], [CALLEE_LIMIT], NONE),
    ("null_offset_probes.c", "handed_null_cell", [("int *", "n")], [CALLEE_LIMIT], NONE),
    ("null_offset_probes.c", "passed_null_cell", [("int *", "n")], [CALLEE_LIMIT], NONE),
    ("null_offset_probes.c", "copied_into_null_cell", [("int *", "n")], [CALLEE_LIMIT], NONE),
    ("null_offset_probes.c", "added_to_null_cell", [("int *", "n")], [CALLEE_LIMIT], NONE),
    ("null_offset_probes.c", "raised_by_distance", [("int", "n")], [CALLEE_LIMIT], NONE),
    # Writes in a loop through a pointer or to a cell that may be its limit.
    ("aliasing.c", "pick_global", [("int", "sel"), ("int", "n")], [ALIAS_SEL, ALIAS_LIMIT], NONE),
    ("aliasing.c", "pick_local", [("int", "sel"), ("int", "n")], [ALIAS_SEL, ALIAS_LIMIT], NONE),
    ("aliasing.c", "pick_by_call", [("int", "sel"), ("int", "n")], [ALIAS_SEL, ALIAS_LIMIT], NONE),
    ("aliasing.c", "pick_stored", [("int", "sel"), ("int", "n")], [ALIAS_SEL, ALIAS_LIMIT], NONE),
    ("aliasing.c", "pick_entry", [("int", "sel"), ("int", "n")], [ALIAS_SEL, ALIAS_LIMIT], NONE),
    ("aliasing.c", "through_global_pointer", [("int", "n")], [ALIAS_LIMIT], NONE),
    ("aliasing.c", "pick_global_field", [("int", "sel"), ("int", "n")], [ALIAS_SEL, ALIAS_LIMIT],
     NONE),
    ("aliasing.c", "pick_local_field", [("int", "sel"), ("int", "n")], [ALIAS_SEL, ALIAS_LIMIT],
     NONE),
    ("aliasing.c", "local_cell_other", [("int", "n"), ("int", "k"), ("int", "j")],
     [ALIAS_LIMIT, ALIAS_INDEX, ALIAS_INDEX], NONE),
    ("aliasing.c", "local_cell_plus_zero", [("int", "n"), ("int", "k")],
     [ALIAS_LIMIT, ALIAS_INDEX], NONE),
    ("aliasing.c", "local_cell_wrapped", [("int", "n"), ("int", "k")],
     [ALIAS_LIMIT, ALIAS_INDEX], NONE),
    ("aliasing.c", "global_cell_other", [("int", "n"), ("int", "k"), ("int", "j")],
     [ALIAS_LIMIT, ALIAS_INDEX, ALIAS_INDEX], NONE),
    ("aliasing.c", "global_cell_stored", [("int", "k"), ("int", "n")],
     [ALIAS_INDEX, ALIAS_LIMIT], NONE),
    ("aliasing.c", "global_cell_entry", [("int", "k"), ("int", "n")],
     [ALIAS_INDEX, ALIAS_LIMIT], NONE),
    ("aliasing.c", "field_cell_other", [("int", "n"), ("int", "k"), ("int", "j")],
     [ALIAS_LIMIT, ALIAS_INDEX, ALIAS_INDEX], NONE),
    ("aliasing.c", "other_global", [("int", "n")], [MEMORY_WIDE], ALL),
    ("aliasing.c", "other_constant_cell", [("int", "n")], [MEMORY_WIDE], ALL),
    ("aliasing.c", "pointer_elsewhere", [("int", "sel"), ("int", "n")], [ALIAS_SEL, MEMORY_WIDE],
     ALL),
    # Memory read before a store or a call changes it, and pieces of one local object.
    ("reads_before_change.c", "read_then_store_global", [("int", "n")], [READ_WIDE], ALL),
    ("reads_before_change.c", "read_then_call", [("int", "n")], [READ_WIDE], ALL),
    ("reads_before_change.c", "read_static_then_store", [("int", "n")], [READ_WIDE], ALL),
    ("reads_before_change.c", "read_cell_then_store", [("int", "n")], [READ_WIDE], ALL),
    ("reads_before_change.c", "read_cell_then_call", [("int", "n"), ("int", "j")],
     [READ_WIDE, span(-1, 4)], ALL),
    ("reads_before_change.c", "read_then_maybe_store", [("int", "n"), ("int", "s")],
     [READ_WIDE, [-1, 0, 1]], ALL),
    ("reads_before_change.c", "read_then_loop_store", [("int", "n")], [READ_WIDE],
     frozenset({"default/nest", "update-chain", "update-chain/own"})),
    ("reads_before_change.c", "read_then_raise", [("int", "n")], [READ_WIDE], ALL),
    ("split_pieces.c", "split_fields", [("int", "n")], [PIECES_WIDE],
     ALL - NOT_CHAIN_FUNCTION - RETRIED_BY_DEFAULT),
    ("split_pieces.c", "split_cells", [("int", "n")], [PIECES_WIDE], ALL - RETRIED_BY_DEFAULT),
    ("split_pieces.c", "split_three", [("int", "n")], [PIECES_WIDE],
     ALL - NOT_CHAIN_FUNCTION - RETRIED_BY_DEFAULT),
    # Chains of resets: an inner loop's limit is reset from a value that the
    # same outer pass resets in turn. Each level's value on entry is spent
    # once, and the amount added on top counts at every level.
    ("reset_chains.c", "chain_entry_values", [("int", "n"), ("int", "m")],
     [CHAIN_LIMIT, CHAIN_PASSES], ALL),
    ("reset_chains.c", "chain_entry_values_zero", [("int", "n"), ("int", "m")],
     [CHAIN_LIMIT, CHAIN_PASSES], ALL),
    ("reset_chains.c", "chain_two", [("int", "n"), ("int", "m"), ("int", "x"), ("int", "y")],
     [CHAIN_LIMIT, CHAIN_FEW, CHAIN_ENTRY, CHAIN_ENTRY], ALL),
    ("reset_chains.c", "chain_three", [("int", "n"), ("int", "m"), ("int", "y"), ("int", "z")],
     [CHAIN_LIMIT, CHAIN_FEW, CHAIN_ENTRY, CHAIN_ENTRY], ALL),
    ("reset_chains.c", "chain_down", [("int", "n"), ("int", "m"), ("int", "y")],
     [CHAIN_LIMIT, CHAIN_PASSES, CHAIN_ENTRY], ALL),
    ("reset_chains.c", "chain_inner_counter", [("int", "n"), ("int", "m")],
     [CHAIN_LIMIT, CHAIN_PASSES], ALL),
    ("reset_chains.c", "counter_then_input", [("int", "n"), ("int", "m")],
     [CHAIN_LIMIT, CHAIN_PASSES], ALL),
    ("reset_chains.c", "input_then_counter", [("int", "n"), ("int", "m")],
     [CHAIN_LIMIT, CHAIN_PASSES], ALL),
    # Per loop nest, the update-chain method does not know the value on entry
    # of y + j + 1 (j an inner counter) and fails.
    ("reset_chains.c", "counter_two_levels", [("int", "n"), ("int", "m"), ("int", "y")],
     [CHAIN_LIMIT, CHAIN_PASSES, CHAIN_ENTRY], ALL - {"update-chain", "update-chain/own"}),
    # The default method cannot bound the inner limit's growth from y, nor
    # can the update-chain method without y's value on entry.
    ("reset_chains.c", "counter_on_top", [("int", "n"), ("int", "m"), ("int", "y")],
     [CHAIN_LIMIT, CHAIN_PASSES, CHAIN_ENTRY], frozenset({"dataflow", "dataflow/own"})),
    # Every level of v's chain names a new value: no method bounds the
    # innermost loop, and the expansion must end.
    ("reset_chains.c", "chain_without_end", [("int", "n")], [span(-40, 2)], NONE),
    # A value raised by a loop and spent by the loops after it: what an
    # earlier loop adds must count in every later nest that reads the value,
    # and a raise by a loop without a bound must leave the readers without
    # one.
    ("carried.c", "two_consumers", [("int", "n"), ("int", "m")], [CHANGED, PAIR], ALL),
    ("carried.c", "later_reader", [("int", "n"), ("int", "m")], [PAIR, CHANGED],
     ALL - RETRIED_BY_DEFAULT),
    ("carried.c", "drain_alone", [("int", "n"), ("int", "m")], [PAIR, CHANGED],
     ALL - RETRIED_BY_DEFAULT),
    ("carried.c", "three_readers", [("int", "n"), ("int", "m")], [CHANGED, PAIR], ALL),
    ("carried.c", "nested_consumer", [("int", "n"), ("int", "m")], [span(-2, 12), PAIR], NONE),
    ("carried.c", "bound_zero_after_unbounded", [("int", "n"), ("int", "m"), ("int", "q")],
     [span(0, 9), span(-1, 3), [-1, 0, 1]], NONE),
    ("carried.c", "unbounded_then_drains", [("int", "n"), ("int", "m")],
     [span(0, 9), span(-1, 3)], NONE),
    # A later loop starts from what an earlier one left: a header value
    # that the earlier loop's entry sets, or one the earlier loop's last
    # pass sets, which the update-chain method cannot bound over a whole
    # function.
    ("update_chain_sequences.c", "start_left_below", [("int", "n")], [CHANGED], ALL),
    ("update_chain_sequences.c", "left_by_last_pass",
     [("int", "n"), ("int", "s"), ("int", "stop")], [span(-12, 9), span(-1, 4), [0, 1]],
     ALL - RETRIED_BY_DEFAULT - NOT_CHAIN_FUNCTION),
    # Values that grow over the passes of an outer loop: raised under a guard
    # before an inner loop drains them, or an inner limit raised on every
    # middle pass and reset only under a condition, whose inner loop then
    # runs the sum of its values over all passes. The data-flow method does
    # not bound the drains (the drained value is carried round the outer
    # loop), the default method not a raise by the outer counter; per loop
    # nest the update-chain method fails where the limit starts from the
    # outer counter in each pass, and everywhere where it is reset on some
    # outer passes.
    ("growing_limits.c", "raise_if_positive", [("int", "n"), ("int", "q")],
     [GROWTH_PASSES, GROWTH_SELECT], ALL - GROWTH_DATAFLOW),
    ("growing_limits.c", "raise_on_even", [("int", "n"), ("int", "b")],
     [GROWTH_PASSES, GROWTH_ENTRY], ALL - GROWTH_DATAFLOW),
    ("growing_limits.c", "raise_if_small", [("int", "n"), ("int", "b")],
     [GROWTH_PASSES, GROWTH_ENTRY], ALL - GROWTH_DATAFLOW),
    ("growing_limits.c", "two_raises", [("int", "n"), ("int", "q"), ("int", "r")],
     [GROWTH_PASSES, GROWTH_SELECT, GROWTH_SELECT], ALL - GROWTH_DATAFLOW),
    ("growing_limits.c", "raise_either_way", [("int", "n"), ("int", "q")],
     [GROWTH_PASSES, GROWTH_ENTRY], ALL - GROWTH_DATAFLOW),
    ("growing_limits.c", "raise_by_counter", [("int", "n"), ("int", "q")],
     [GROWTH_PASSES, GROWTH_SELECT], frozenset({"update-chain", "update-chain/own"})),
    ("growing_limits.c", "limit_reset_if", [("int", "n"), ("int", "m"), ("int", "q")],
     [GROWTH_MIDDLE, GROWTH_OUTER, GROWTH_RESET], ALL),
    ("growing_limits.c", "limit_never_reset", [("int", "n"), ("int", "m")],
     [GROWTH_MIDDLE, GROWTH_OUTER], ALL),
    ("growing_limits.c", "limit_raised_by_counter", [("int", "n"), ("int", "m"), ("int", "q")],
     [GROWTH_MIDDLE, GROWTH_OUTER, GROWTH_RESET], ALL),
    ("growing_limits.c", "limit_reset_per_pass", [("int", "n"), ("int", "m")],
     [GROWTH_MIDDLE, GROWTH_OUTER], ALL - {"update-chain", "update-chain/own"}),
    ("growing_limits.c", "limit_reset_on_some_passes", [("int", "n"), ("int", "m"), ("int", "q")],
     [GROWTH_MIDDLE, GROWTH_OUTER, GROWTH_RESET], ALL - UPDATE_CHAIN),
    ("growing_limits.c", "limit_copied", [("int", "n"), ("int", "m"), ("int", "q")],
     [GROWTH_MIDDLE, GROWTH_OUTER, GROWTH_RESET], ALL),
    # Inner starts and limits that are multiples of outer counters: the
    # longest pass is where the factors together are largest. The first
    # passes (b of 2 and 3) and limits just past them show a pass counted
    # too short. The data-flow method bounds only some of them.
    ("scaled_counters.c", "shrinking_limit", [("int", "a"), ("int", "b")],
     [SCALED_LIMIT, SCALED_PASSES], ALL - DATAFLOW),
    ("scaled_counters.c", "shrinking_limit_three", [("int", "a"), ("int", "b")],
     [SCALED_LIMIT, SCALED_PASSES], ALL - DATAFLOW),
    ("scaled_counters.c", "scaled_start", [("int", "a"), ("int", "b")],
     [SCALED_LIMIT, SCALED_PASSES], ALL - DATAFLOW),
    ("scaled_counters.c", "negative_start", [("int", "a"), ("int", "b")],
     [SCALED_LIMIT, SCALED_PASSES], ALL - DATAFLOW),
    ("scaled_counters.c", "growing_limit", [("int", "a"), ("int", "b")],
     [SCALED_LIMIT, SCALED_PASSES], ALL),
    ("scaled_counters.c", "counting_down", [("int", "a"), ("int", "b")],
     [SCALED_LIMIT, SCALED_PASSES], ALL - DATAFLOW),
    ("scaled_counters.c", "counting_down_three", [("int", "a"), ("int", "b")],
     [SCALED_LIMIT, SCALED_PASSES], ALL),
    ("scaled_counters.c", "outer_down", [("int", "a"), ("int", "b")],
     [SCALED_LIMIT, SCALED_PASSES], ALL),
    ("scaled_counters.c", "outer_down_start", [("int", "a"), ("int", "b")],
     [SCALED_LIMIT, SCALED_PASSES], ALL),
    ("scaled_counters.c", "outer_by_two", [("int", "a"), ("int", "b")],
     [SCALED_LIMIT, SCALED_PASSES], ALL - DATAFLOW),
    ("scaled_counters.c", "two_counters", [("int", "a"), ("int", "b"), ("int", "c")],
     [span(-3, 14), span(-1, 4), span(-1, 4)], ALL - DATAFLOW),
    # Chains of resets whose levels add or subtract amounts: constants of
    # both signs, the outer counter (rising, falling, starting below zero),
    # values on entry of the levels, and branches between resets with
    # different amounts.
    ("chain_offsets.c", "offset_counter", [("int", "n"), ("int", "m")],
     [CHAIN_NEAR, CHAIN_PASSES], ALL),
    ("chain_offsets.c", "shift_counter", [("int", "n"), ("int", "m"), ("int", "p")],
     [CHAIN_NEAR, CHAIN_PASSES, CHAIN_ENTRY], ALL),
    ("chain_offsets.c", "counter_falling", [("int", "n"), ("int", "m")],
     [CHAIN_NEAR, CHAIN_PASSES[1:]], ALL),
    ("chain_offsets.c", "counter_below_zero", [("int", "n"), ("int", "m"), ("int", "s")],
     [CHAIN_NEAR, CHAIN_FEW, CHAIN_START], ALL),
    ("chain_offsets.c", "counter_added", [("int", "n"), ("int", "m")],
     [CHAIN_LIMIT, CHAIN_PASSES], ALL),
    ("chain_offsets.c", "four_levels", [("int", "n"), ("int", "m"), ("int", "y"), ("int", "z")],
     [CHAIN_NEAR, CHAIN_FEW, CHAIN_ENTRY[1:], CHAIN_ENTRY[1:]], ALL),
    ("chain_offsets.c", "offsets_cancel", [("int", "n"), ("int", "m"), ("int", "y")],
     [CHAIN_LIMIT, CHAIN_FEW, CHAIN_ENTRY[1:]], ALL),
    ("chain_offsets.c", "negated_level", [("int", "n"), ("int", "m"), ("int", "p")],
     [CHAIN_NEAR, CHAIN_PASSES, CHAIN_NEAR], ALL),
    ("chain_offsets.c", "branch_offsets", [("int", "n"), ("int", "m"), ("int", "p")],
     [CHAIN_NEAR, CHAIN_PASSES, CHAIN_NEAR], ALL),
    # Only the data-flow method bounds the level that a branch picks (the
    # update-chain method per loop nest through it).
    ("chain_offsets.c", "branch_levels", [("int", "n"), ("int", "m"), ("int", "c")],
     [CHAIN_NEAR, CHAIN_FEW, span(-2, 2)],
     frozenset({"dataflow", "dataflow/own", "update-chain"})),
    ("chain_offsets.c", "branch_grow", [("int", "n"), ("int", "m")],
     [CHAIN_LIMIT, CHAIN_PASSES], ALL),
    # The update-chain method read a limit raised by an inner loop less the
    # outer counter with the counter one step on, also on the first pass.
    ("chain_offsets.c", "raised_less_counter", [("int", "n"), ("int", "m"), ("int", "p")],
     [RAISE_LIMIT, CHAIN_FEW, RAISE_ENTRY], ALL),
    # The data-flow method alone does not bound the inner loop of the second.
    ("chain_offsets.c", "raised_less_step", [("int", "n"), ("int", "m"), ("int", "p")],
     [RAISE_LIMIT, CHAIN_FEW, RAISE_ENTRY], ALL - {"dataflow/own"}),
    # A raised value read less the counter, then set anew for the next pass:
    # the update-chain method per loop nest read the value the reset gave
    # with the counter one step on, and the first pass's too.
    ("reset_after_read.c", "reset_to_constant_less_counter",
     [("int", "n"), ("int", "m"), ("int", "p")], [RAISE_LIMIT, CHAIN_FEW, RESET_ENTRY], ALL),
    ("reset_after_read.c", "reset_to_constant", [("int", "n"), ("int", "m"), ("int", "p")],
     [RAISE_LIMIT, CHAIN_FEW, RESET_ENTRY], ALL),
    ("reset_after_read.c", "reset_to_counter_step_two",
     [("int", "n"), ("int", "m"), ("int", "p")], [RAISE_LIMIT, CHAIN_FEW, RESET_ENTRY],
     ALL - {"dataflow/own"}),
    ("reset_after_read.c", "reset_through_chain", [("int", "n"), ("int", "m"), ("int", "p")],
     [RAISE_LIMIT, CHAIN_FEW, RESET_ENTRY], ALL),
    # The update-chain method per loop nest bounds the drain alone here, not
    # the nest's total, and neither loop of the next two.
    ("reset_after_read.c", "reset_counter_from_one", [("int", "n"), ("int", "m"), ("int", "p")],
     [RAISE_LIMIT, CHAIN_FEW, RESET_ENTRY], ALL - {"update-chain", "update-chain/own"}),
    ("reset_after_read.c", "reset_before_raise", [("int", "n"), ("int", "m"), ("int", "p")],
     [RAISE_LIMIT, CHAIN_FEW, RESET_ENTRY], ALL - {"dataflow/own", "update-chain", "update-chain/own"}),
    ("reset_after_read.c", "reset_raised_copy", [("int", "n"), ("int", "m"), ("int", "p")],
     [RAISE_LIMIT, CHAIN_FEW, RESET_ENTRY], ALL),
    ("reset_after_read.c", "set_for_next_pass", [("int", "n"), ("int", "m"), ("int", "p")],
     [RAISE_LIMIT, CHAIN_FEW, RESET_ENTRY], ALL),
    ("reset_after_read.c", "reset_by_branch_down", [("int", "n"), ("int", "m"), ("int", "p")],
     [RAISE_LIMIT, CHAIN_FEW, RESET_ENTRY], ALL - {"update-chain", "update-chain/own"}),
    # An inner loop entered one above the outer value on some passes: the
    # data-flow method per loop nest missed the raise, and fails there now
    # (over the whole function too, but for the default method's retry);
    # the update-chain method ran the inner loop over the outer value alone
    # (identified on the other passes), and counts it over its own now.
    ("dataflow_faults.c", "raised_entry", [("int", "a"), ("int", "s"), ("int", "up")],
     [span(-2, 30) + [300], [-300, -5, -2, -1, 0, 1, 3, 50], [-1, 0, 1]],
     ALL - {"dataflow/own"} - NOT_CHAIN_FUNCTION),
    # A value raised in a loop that the proof does not end, then drained:
    # the data-flow method skipped the raise as one below the drain's level.
    # The step of 1 ends the last loop; no method proves the outer ones.
    ("dataflow_faults.c", "unproven_fill",
     [("unsigned", "n2"), ("int", "n0"), ("char", "s")],
     [[1], [2, 3, 4], [-128, -1, 0, 1, 5, 127]], NONE),
    # An increment carried into the drained value by the outer loop, made
    # on every run of a loop beside the drain: counted once per outer pass.
    ("dataflow_faults.c", "raise_after_drain", [("int", "k")], [[0, 1, -1]], NONE),
    # The data-flow method took the outer counter's value at the end of the
    # pass for its value where the last loop starts from it.
    ("dataflow_faults.c", "start_at_outer_counter", [("int", "q")], [[-1, 0, 1, 7]], ALL),
    # An increment of the outer counter two loops down, which a counter
    # above the outer one in the ranking pays for, was passed over.
    ("dataflow_faults.c", "raised_two_below", [("long", "n")], [[-1, 0, 1, 7]], NONE),
    # The data-flow method left the outer counter, which it had no bound
    # for, in the inner loop's bound over whole functions.
    ("dataflow_faults.c", "limit_of_outer_counter", [("int", "lo"), ("int", "hi"), ("int", "g")],
     [span(-6, 3), span(-3, 4), [-5, -1, 0, 2]], ALL - DATAFLOW),
    # The update-chain method's faults: an increase the chain terms do not
    # see (a failed outer level's, a value read inside the nest) and a loop
    # read as running once where the proof failed.
    ("update_chain_faults.c", "raised_under_failed_outer", [("int", "m"), ("int", "call_16")],
     [span(-3, 2), [-1, 0, 1, 7]], NONE),
    ("update_chain_faults.c", "limit_read_in_nest", [("int", "n"), ("int", "v")],
     [SMALL, span(-2, 12) + [300]], NONE),
    ("update_chain_faults.c", "outer_of_failed_inner", [("int", "c"), ("int", "a")],
     [[-1, 0, 3], SMALL + [300]], NONE),
    ("update_chain_faults.c", "drained_to_limit_read_in_nest", [("int", "v"), ("int", "call_50")],
     [span(-5, 3) + [300], [0, 1]], NONE),
    ("update_chain_faults.c", "started_by_failed_inner", [("int", "v"), ("int", "call_64")],
     [span(-5, 3), [0, 1]], NONE),
    ("update_chain_faults.c", "raise_on_some_passes", [("int", "lo"), ("int", "call_79")],
     [[0, 9, 10, 300], [0, 1]], NONE),
    # The update-chain method bounded the innermost loop by the values the
    # do-while's guard leaves for its later passes only.
    ("update_chain_faults.c", "first_pass_below_guard", [("int", "n"), ("int", "m"), ("int", "k")],
     [[-300, -1, 0, 2], span(-1, 3), [-2, 0, 5, 300]], ALL),
    # Per loop nest, the update-chain method ran the inner loop over the
    # outer counter only, though the first pass starts it one above. The
    # data-flow method alone does not bound the inner loop.
    ("update_chain_faults.c", "raised_on_first_pass", [("int", "n")],
     [span(-6, 3) + [-300]], ALL - {"dataflow/own"}),
    # The update-chain method left out what the do-while's last pass adds
    # before the inner loop, which the other passes enter with a as it is.
    # The data-flow method alone does not bound the inner loop.
    ("update_chain_faults.c", "raised_on_last_pass", [("int", "g"), ("int", "n")],
     [span(-3, 2) + [-300], [0, 1]], ALL - {"dataflow/own"}),
    # Per loop nest the update-chain method named the cell the loop writes
    # back by the header's variable for it, which no run records.
    ("update_chain_faults.c", "cell_written_back", [("int", "n"), ("int", "c")],
     [span(-1, 6), span(-2, 9) + [300]], ALL),
    # Raises the update-chain and data-flow methods did not count: the
    # outer counter stepped by an inner loop, a value raised after the
    # guard that tested it, a negative value halved upwards, the remainder
    # of a value bounded by the remainder of its bound, and an inner
    # loop's raise counted once per outer pass where a reset holds on
    # some passes only. Where a method is not named, it fails the loop:
    # every method on the values halved after an inner loop raised them
    # (the inner copy is not identified with a value that takes it halved),
    # the update-chain method on a remainder and on the reset on some
    # passes.
    ("bound_methods.c", "counter_stepped_in_inner_loop", [("int", "n"), ("int", "m")],
     [[-1, 0, 1, 2, 5, 16], [-1, 0, 1, 2, 3, 5]], ALL - {"default", "default/nest"}),
    ("bound_methods.c", "guarded_value_raised_before_read",
     [("int", "n"), ("int", "m"), ("int", "p")],
     [[-1, 0, 1, 5, 14], [-1, 0, 1, 2, 3], [-300, -2, 0, 2, 9, 10, 11]], ALL),
    ("bound_methods.c", "halved_after_drain", [("int", "n"), ("int", "m"), ("int", "p")],
     [[-1, 0, 1, 5, 10], [-1, 0, 1, 2, 3, 5], [-300, -20, -7, -1, 0, 1, 20]], NONE),
    ("bound_methods.c", "remainder_of_falling_value", [("int", "m"), ("int", "p")],
     [[-1, 0, 1, 3, 7, 10], span(-8, 10)], ALL - UPDATE_CHAIN),
    ("bound_methods.c", "reset_on_some_passes_read_before_raise",
     [("int", "n"), ("int", "m"), ("int", "p"), ("int", "call_69")],
     [[-1, 0, 1, 10], [-1, 0, 1, 2, 6], [-300, -1, 0, 5, 20], [0, 1]], DATAFLOW),
    # Neighbours: a shift and a remainder of a negative value, and a value
    # read negated, which lowering it and halving it both raise. No method
    # bounds them today.
    ("bound_methods.c", "shifted_after_drain", [("int", "n"), ("int", "m"), ("int", "p")],
     [[-1, 0, 1, 5, 10], [-1, 0, 1, 2, 3, 5], [-300, -20, -7, -1, 0, 1, 20]], NONE),
    ("bound_methods.c", "remainder_after_drain", [("int", "n"), ("int", "m"), ("int", "p")],
     [[-1, 0, 1, 5, 10], [-1, 0, 1, 2, 3, 5], [-300, -23, -7, -1, 0, 1, 20]], NONE),
    ("bound_methods.c", "negated_read_lowered_then_halved",
     [("int", "n"), ("int", "m"), ("int", "p")],
     [[-1, 0, 1, 5, 10], [-1, 0, 1, 2, 3, 5], [-20, -7, -1, 0, 1, 20, 300]], NONE),
    # The update-chain method filled the drain's row from the value it reads
    # where the remainder leaves that value as it is (counted once, though
    # every pass drains it), and identified the inner loop's copy of a value
    # that the pass then negates and halves (the raise counted as lowering
    # what the next drain reads).
    ("bound_methods.c", "remainder_read_on_every_pass", [("int", "m"), ("int", "p")],
     [[-1, 0, 1, 2, 3, 6], span(-9, 9)], UPDATE_CHAIN),
    ("bound_methods.c", "negated_after_raise", [("int", "n"), ("int", "m"), ("int", "p")],
     [[-1, 0, 1, 5, 16], [-1, 0, 1, 2, 4], [-20, -3, -1, 0, 1, 7]], NONE),
    # C's division in bounds, rounding toward zero: from_half at n = 17 runs
    # 9 times; half_start's inner loop at n = -1, m = 13 runs 36 times.
    ("division_in_bound.c", "from_half", [("int", "n")], [DIVIDED + [17]], ALL),
    ("division_in_bound.c", "half_start", [("short", "n"), ("int", "m")],
     [span(-13, 13) + [-50, 17, 50], [-1, 0, 1, 2, 13]], ALL),
    # Functions printed with Total Bound: 1 and no loop over whole functions
    # (per loop nest, nothing): step has none, the loops of never_entered
    # fold away before the analysis.
    ("folded_loops.c", "scan", [("int", "n")], [SMALL], ALL),
    ("folded_loops.c", "step", [("int", "x")], [[0]], ALL),
    ("folded_loops.c", "never_entered", [("unsigned", "p")], [[0]], ALL),
    # Memory declared unsigned read into an int, in each way of reaching it:
    # set_memory sets it to v = 4294967293 (as the program's main would) and
    # every loop after it runs 3 times; pass_pointers calls the functions
    # over pointer arguments with pointers to such memory. The data-flow
    # method bounds them by extremes of forms of memory no run records.
    ("unsigned_memory_forms.c", "set_memory", [("unsigned", "v"), ("int", "m")],
     [[4294967293], [2]], ALL),
    ("unsigned_memory_forms.c", "cell_by_arithmetic", [("int", "k")], [[0, 1, 2, 3]], ALL),
    ("unsigned_memory_forms.c", "anonymous_field", [], [], ALL),
    ("unsigned_memory_forms.c", "nested_field", [], [],
     ALL, {"Min(Select(1, Select(1, outer)))": EXTREME}),
    ("unsigned_memory_forms.c", "field_of_cell", [], [],
     ALL, {"Min(Select(1, Array(*cells, 1, 1)))": EXTREME}),
    ("unsigned_memory_forms.c", "field_after_bits", [], [], ALL),
    ("unsigned_memory_forms.c", "through_field_pointer", [], [],
     ALL, {"Min(Select(1, holder))": EXTREME}),
    ("unsigned_memory_forms.c", "through_global_pointer", [], [],
     ALL, {"Min(*gp)": EXTREME}),
    ("unsigned_memory_forms.c", "atomic_global", [], [], ALL),
    ("unsigned_memory_forms.c", "union_member", [], [], ALL),
    ("unsigned_memory_forms.c", "pointer_into_rows", [("int", "k")], [[0, 1, 2, 3]],
     ALL, {"Min(Array(**g2, 0, 3))": EXTREME}),
    ("unsigned_memory_forms.c", "restrict_argument", [("pointer", "p")], [[]],
     ALL, {"Min(p)": EXTREME}),
    ("unsigned_memory_forms.c", "row_pointer_argument", [("pointer", "rows")], [[]],
     ALL, {"Min(Array(*Array(rows, 1, 1), 2, 2))": EXTREME}),
    ("unsigned_memory_forms.c", "pass_pointers", [("int", "m")], [[2]], ALL),
    # An unsigned argument stored into unsigned memory and read back into an
    # int: -3 at v = 4294967293, where the loop runs 3 times (6 in all in
    # the loop, at m = 2).
    ("unsigned_stored_then_read.c", "stored_then_read", [("unsigned", "v")],
     [UNSIGNED_MEMORY], ALL),
    ("unsigned_stored_then_read.c", "stored_then_read_in_loop", [("unsigned", "v"), ("int", "m")],
     [UNSIGNED_MEMORY, [0, 1, 2]], ALL),
    # Unsigned elements of flexible array members, of a zero-length array
    # and of a flexible array of structures read into an int: -3, where
    # each loop runs 3 times. The global holds them from the start;
    # pass_flexible_arrays calls the functions over pointer arguments with
    # pointers to them. Each read is a value of its own, as one of a
    # fixed-size array in the same place; over the whole function those
    # read after the first loop are not known on entry, and the two
    # functions with such reads get no total there.
    # Function names of their own: the runs of all files are tallied by
    # function and loop.
    ("flexible_array_member.c", "global_element", [], [], ALL),
    ("flexible_array_member.c", "element_through_pointer", [("pointer", "p"), ("int", "k")],
     [[], []], PER_NEST),
    ("flexible_array_member.c", "other_forms", [("pointer", "z"), ("pointer", "s")], [[], []],
     PER_NEST),
    ("flexible_array_member.c", "pass_flexible_arrays", [("int", "m")], [[2]], ALL),
    # Reads through a pointer to another structure, to rows of another
    # width and to elements of another size, and of globals that their
    # initialisers lay out otherwise than their C type (bit-fields set byte
    # by byte, a union padded after its smaller member): each loop runs as
    # often as the cell the program reads holds (5, 7, 9 times; 9 and 8
    # times on each outer pass), which the cell its indices name for the
    # C type would not give.
    ("memory_layout.c", "field_through_other_structure", [], [], ALL),
    ("memory_layout.c", "row_of_other_width", [], [],
     ALL, {"Max(*Array(*rows, 1, 1))": EXTREME}),
    ("memory_layout.c", "element_of_other_size", [("int", "n")], [SMALL], ALL),
    ("memory_layout.c", "field_after_bit_fields", [], [], ALL),
    ("memory_layout.c", "field_after_union", [("int", "m")], [SMALL], ALL),
    # Memory beside structures that run on past their size (a flexible
    # array member, rows of no elements, a zero-length array before an
    # empty structure) read into an int: -3, where each loop runs 3 times,
    # never the structure's first member again. pass_open_ended calls the
    # functions over pointers to such memory.
    ("open_ended_neighbours.c", "past_flexible", [("pointer", "p")], [[]], ALL),
    ("open_ended_neighbours.c", "rows_of_none", [("pointer", "p")], [[]], ALL),
    ("open_ended_neighbours.c", "zero_length_then_empty", [("pointer", "p")], [[]], ALL),
    ("open_ended_neighbours.c", "pass_open_ended", [("int", "m")], [[2]], ALL),
    # Parameters that the compiled functions' arguments do not match one for
    # one (a structure split in two, a hidden result pointer, a _Complex
    # double, an empty structure). p points to memory of unsigned cells,
    # 4294967293 (-3 as an int) among them, where each loop runs 3 times; q
    # is null, so that the functions write through p. pass_cell calls them
    # with p pointing at such a global. The first two, where q
    # may be p, are bounded per loop nest only. The loop over k
    # after a split structure is bounded as the one without.
    ("lowered_parameters.c", "after_split_structure",
     [("struct Span", "s"), ("unsigned *", "p"), ("int *", "q")],
     [[(0, 0), (-2, 3)], LOWERED_CELLS, [None]], PER_NEST, {"s": SPLIT_STRUCTURE}),
    ("lowered_parameters.c", "after_returned_structure", [("unsigned *", "p"), ("int *", "q")],
     [LOWERED_CELLS, [None]], PER_NEST),
    ("lowered_parameters.c", "after_complex",
     [("_Complex double", "z"), ("unsigned *", "p"), ("int *", "q")],
     [[0], LOWERED_CELLS, [None]], ALL),
    ("lowered_parameters.c", "after_empty_structure", [("int *", "q"), ("unsigned *", "p")],
     [[None], LOWERED_CELLS], ALL),
    ("lowered_parameters.c", "pass_cell", [("int", "m")], [[0, 1, 2]], ALL),
    ("lowered_parameters.c", "loop_after_split_structure",
     [("struct Span", "s"), ("int", "k"), ("unsigned", "n")],
     [[(0, 3), (5, -1)], SMALL, [0, 4294967293]], ALL, {"s": SPLIT_STRUCTURE}),
    ("lowered_parameters.c", "loop_without_structure", [("int", "k"), ("unsigned", "n")],
     [SMALL, [0, 4294967293]], ALL),
    # Reads through a pointer of another type that a choice or memory
    # carries to the loop, pointer walks over memory of other element
    # sizes, and cells of an array that its initialiser lays out as runs of
    # fields.
    ("layout_probes.c", "chosen_other_structure", [("int", "n")], [[-1, 0, 1]], ALL),
    ("layout_probes.c", "kept_other_structure", [], [], ALL),
    ("layout_probes.c", "kept_rows_of_other_width", [], [], ALL,
     {"Max(Array(*Array(rows, 1, 1), 1, 1))": EXTREME, "[[**grows 1] 1]": BEYOND_FIRST}),
    # The walks compare addresses that step over elements of other sizes:
    # no method bounds them.
    ("layout_probes.c", "walk_pairs_by_int", [], [], NONE),
    ("layout_probes.c", "walk_structure_by_byte", [], [], NONE),
    ("layout_probes.c", "walk_rows_by_int", [], [], NONE),
    ("layout_probes.c", "walk_rows_by_cell", [], [], NONE),
    ("layout_probes.c", "walk_fields_by_int", [("pointer", "p")], [[]], NONE),
    ("layout_probes.c", "cell_of_partly_set_array", [("int", "k")], [[-1, 0, 1, 2, 3, 50, 99, 100]],
     ALL, {"?": UNFIXED_INDEX}),
    ("layout_probes.c", "fixed_cell_of_partly_set_array", [], [], ALL),
    # Values handed round in a cycle, a new value every round. The default
    # method bounds a value handed back no larger than it left (each pass
    # takes one of them); where it comes back larger, raised on the way, or
    # through other values, it stops following them and fails.
    ("handed_values.c", "values_handed_between_branches", [("int", "m"), ("int", "p")],
     [HANDED_PASSES, HANDED_ENTRY], ALL - UPDATE_CHAIN),
    ("handed_values.c", "handed_back_less_counter", [("int", "m"), ("int", "p")],
     [HANDED_PASSES, HANDED_ENTRY], ALL - UPDATE_CHAIN),
    ("handed_values.c", "handed_back_larger", [("int", "m"), ("int", "p")],
     [HANDED_PASSES, HANDED_ENTRY], DATAFLOW),
    ("handed_values.c", "handed_and_raised", [("int", "m"), ("int", "n"), ("int", "p")],
     [HANDED_PASSES, HANDED_RAISE, HANDED_ENTRY], DATAFLOW),
    ("handed_values.c", "values_reset_in_a_cycle", [("int", "p"), ("int", "q")],
     [HANDED_PASSES, HANDED_ENTRY], DATAFLOW),
    ("handed_values.c", "drained_and_doubled", [("int", "m"), ("int", "p")],
     [HANDED_PASSES, HANDED_ENTRY], UPDATE_CHAIN),
    ("handed_values.c", "rewritten_from_each_other", [("int", "m"), ("int", "q")],
     [HANDED_PASSES, HANDED_ENTRY], NONE),
    # Hand-backs from an inner loop's counter or a moved copy, raised on the
    # way (raised_hand_backs.c). The data-flow method per loop nest (also
    # as the update-chain method's fallback) took them for resets no larger
    # than the value on entry: raised_by_inner_copy ran 15 times at m = 3,
    # q = 3 where its bound said 12. Its loops now count what the hand-back
    # adds; lowered_by_inner_copy, whose counter counts up, fails there.
    # The default method files the raise as an increment it cannot bound
    # and fails both, so the data-flow method's retry bounds neither.
    ("raised_hand_backs.c", "raised_by_inner_copy", [("int", "m"), ("int", "q")],
     [RAISED_PASSES, RAISED_ENTRY], NONE),
    ("raised_hand_backs.c", "raised_through_max", [("int", "m"), ("int", "q")],
     [RAISED_PASSES, RAISED_ENTRY], NONE),
    ("raised_hand_backs.c", "raised_on_even_passes", [("int", "m"), ("int", "q")],
     [RAISED_PASSES, RAISED_ENTRY], {"default", "default/nest"}),
    ("raised_hand_backs.c", "raised_on_even_passes_two",
     [("int", "m"), ("int", "n"), ("int", "p"), ("int", "q")],
     [RAISED_PASSES, RAISED_LIMIT, [-21, -1, 0, 2, 21], [-21, -1, 0, 2, 21]], NONE),
    ("raised_hand_backs.c", "raised_through_copy", [("int", "m"), ("int", "q")],
     [RAISED_PASSES, RAISED_ENTRY], NONE),
    ("raised_hand_backs.c", "raised_by_moved_copy", [("int", "m"), ("int", "q")],
     [RAISED_PASSES, RAISED_ENTRY], ALL - DATAFLOW),
    ("raised_hand_backs.c", "lowered_by_inner_copy",
     [("int", "m"), ("int", "n"), ("int", "q")],
     [RAISED_PASSES, RAISED_LIMIT, RAISED_ENTRY], NONE),
    ("raised_hand_backs.c", "handed_back_lower", [("int", "m"), ("int", "q")],
     [RAISED_PASSES, RAISED_ENTRY], {"default", "default/nest"}),
    # Values an inner loop hands back: a reset only where no larger than
    # the value it replaces, otherwise a raise on every pass.
    ("raised_and_negated_hand_backs.c", "raised_by_inner_copy", [("int", "m"), ("int", "q")],
     [HANDED_PASSES, HANDED_ENTRY], {"dataflow", "dataflow/own"}),
    ("raised_and_negated_hand_backs.c", "handed_back_unraised", [("int", "m"), ("int", "q")],
     [HANDED_PASSES, HANDED_ENTRY], {"default", "default/nest", "dataflow", "dataflow/own"}),
    ("raised_and_negated_hand_backs.c", "raised_through_max", [("int", "m"), ("int", "q")],
     [HANDED_PASSES, HANDED_ENTRY], {"dataflow", "dataflow/own"}),
    ("raised_and_negated_hand_backs.c", "raised_on_even_passes", [("int", "m"), ("int", "q")],
     [HANDED_PASSES, HANDED_ENTRY], {"default", "default/nest", "dataflow", "dataflow/own"}),
    ("raised_and_negated_hand_backs.c", "handed_negated", [("int", "m"), ("int", "p")],
     [HANDED_PASSES, HANDED_ENTRY], NONE),
    ("raised_and_negated_hand_backs.c", "handed_negated_twice", [("int", "m"), ("int", "p")],
     [HANDED_PASSES, HANDED_ENTRY], {"default", "default/nest", "dataflow", "dataflow/own"}),
    ("raised_and_negated_hand_backs.c", "handed_through_max_and_memory", [("int", "m"), ("int", "p")],
     [HANDED_PASSES, HANDED_ENTRY], {"default", "default/nest", "dataflow", "dataflow/own"}),
    # A value that each pass raises through max (or lowers), then swaps or
    # raises by one, and that inner loops hand their counters back to. The
    # data-flow method per loop nest (also as the update-chain method's
    # fallback) summed the steps along each walk through the value's
    # hand-offs, so that the raise by one cancelled against the counter's
    # b - 1 on the way, and tied the bounds to p only: at m = 7, p = -1
    # each inner loop ran 21 times where its bounds said 7 and 0. Each step
    # now counts on its own. Only that method bounds the function: the
    # update-chain method fails on the inner loops, the default method on
    # the whole, and over whole functions the data-flow method fails too.
    ("swap_raise_reset.c", "swap_raise_reset",
     [("int", "m"), ("int", "n"), ("int", "p"), ("int", "q")],
     [SWAPPED_PASSES, SWAPPED_MATCH, SWAPPED_ENTRY, [0]],
     {"dataflow/nest", "dataflow/nest/own"}),
    # A falling value read divided by a negative constant: the quotient's
    # bound needs the value's least value. The data-flow method per loop
    # nest (also as the update-chain method's fallback) took the value on
    # entry to the nest for it.
    ("division_probes.c", "quotient_of_falling_reset", [("int", "m"), ("int", "p")],
     [[-1, 0, 1, 3, 7], span(-8, 4)], {"default", "default/nest", "update-chain",
                                        "update-chain/own"}),
    ("division_probes.c", "quotient_of_falling_step", [("int", "m"), ("int", "p")],
     [[-1, 0, 1, 3, 7], span(-8, 4)], {"default", "default/nest"}),
    ("division_probes.c", "quotient_of_counter", [("int", "m"), ("int", "p")],
     [[-1, 0, 1, 3, 7], span(-8, 4)], {"default", "default/nest", "update-chain",
                                  "update-chain/own"}),
    # A value rewritten from half a running sum and a third of itself, an
    # inner loop to its remainder by 5: the update-chain method asked the
    # solver about the value written out over several passes, divisions
    # nested too deep to decide, for seconds each. No run bounds the inner
    # loop.
    ("remainder_of_halved_sum.c", "remainder_of_halved_sum", [("int", "p")],
     [span(-22, 3) + [100, -2147483648, 2147483647]], NONE),
    # Six values handed between branches and each drained: the default
    # method took seconds, following every order in which the values hand
    # each other round, again for every drain.
    ("handoff_probes.c", "handed_among_six", [("int", "m"), ("int", "p")],
     [[-1, 0, 1, 2, 7], [-2, 0, 1, 5]],
     {"default", "default/nest", "dataflow", "dataflow/own"}),
    # Globals read only through a pointer to another type of their size,
    # and walks to an end of another element type kept in memory: each
    # loop runs as often as the memory the program reaches says (the
    # comments give the counts), which the cells and ends that the bounds
    # name do not give.
    ("memory_views_probes.c", "only_through_same_size", [], [], ALL),
    ("memory_views_probes.c", "only_through_other_type", [], [], ALL),
    ("memory_views_probes.c", "walk_to_kept_end", [], [], NONE),
    ("memory_views_probes.c", "walk_to_field_end", [], [], NONE),
    ("memory_views_probes.c", "bytes_to_kept_end", [], [], NONE),
    ("memory_views_probes.c", "ints_to_kept_row", [], [], NONE),
    ("memory_views_probes.c", "chosen_kept_end", [("int", "n")], [[-1, 0, 1]], NONE),
    # Arrays of structures ending in a zero-length array, read from one
    # element into the next: an int back from an element's end, and an
    # element's array through a pointer (pass_elements calls it). Each loop
    # runs 3 times. The bounds name the int read back as a value of its
    # own, and the data-flow method the least cell of the array.
    ("zero_length_probes.c", "back_from_zero_length", [], [], ALL,
     {"zs_1_1__1_13": BACK_FROM_ZERO_LENGTH}),
    ("zero_length_probes.c", "into_next_element", [("pointer", "p")], [[]], ALL,
     {"Min(Select(1, p))": ZERO_LENGTH_LEAST}),
    ("zero_length_probes.c", "pass_elements", [("int", "m")], [[0, 1, 2]], ALL),
    # Int vectors read element by element through int pointers: a global
    # vector, the fields after a vector that starts a structure, unions
    # whose type is the vector, an array of vectors, a nested vector. Each
    # element is a cell of its own; the loops run as the comments say.
    ("vector_elements.c", "element_difference", [], [], ALL),
    ("vector_elements.c", "element_up_to_next", [], [], ALL),
    ("vector_elements.c", "field_up_to_next", [], [], ALL),
    ("vector_elements.c", "element_up_to_n", [("int", "n")], [[-1, 0, 1, 7, 100, 101]], ALL),
    ("vector_elements.c", "union_members", [("int", "n")], [[-300, -1, 0, 1, 7, 50]], NONE),
    ("vector_elements.c", "global_union_members", [("int", "n")], [[-300, -1, 0, 1, 7, 50]],
     ALL, {"[(select *vg 0) 0]": UNION_VECTOR, "[(select *vg 0) 1]": UNION_VECTOR}),
    ("vector_elements.c", "row_element", [], [], ALL),
    ("vector_elements.c", "nested_element", [], [], ALL),
    ("vector_elements.c", "past_nested_vector", [], [], ALL),
    ("vector_elements.c", "whole_vector_written", [], [], NONE),
    # Several labels on one body (in either order, and a range): the edge
    # into the body carried the first label's value only, so that a restart
    # on a later one was lost (n = 5 runs 8 times).
    ("switch_labels.c", "shared_label_restart", [("int", "n")], [SWITCH_LIMIT], ALL),
    ("switch_labels.c", "shared_label_restart_swapped", [("int", "n")], [SWITCH_LIMIT], ALL),
    ("switch_labels.c", "range_label_restart", [("int", "n")], [SWITCH_LIMIT], ALL),
    # Switches on unsigned values that wrap: the switch read its value as an
    # exact integer and its labels as signed constants (k << 28 is 0 at
    # k = 16, k * 2^31 at every even k; 0xFFFFFFFFu is no -1). The wrapped
    # values decide no edge, and those loops fail.
    ("switch_wraps.c", "shifted_to_zero", [("unsigned", "k")], [SWITCH_WRAPPED], NONE),
    ("switch_wraps.c", "largest_label", [("unsigned", "x")], [SWITCH_LARGEST], ALL),
    ("switch_wraps.c", "product_to_zero", [("unsigned", "k")], [SWITCH_WRAPPED], NONE),
]

# Functions per run whose printed bound runs are known to exceed (an open
# fault of that method). Their excesses are reported, not failed; once one
# stays within its bound, the test fails until it is taken out.
# A callee writing through another global's address moved by the distance
# between the two (raised_by_distance) writes, by its provenance, that other
# global only; per loop nest the limit is taken as unchanged.
KNOWN_UNSOUND = {
    "default": set(),
    "default/nest": {"raised_by_distance"},
    "default/nest/own": {"raised_by_distance"},
    "dataflow": set(),
    "update-chain": {"raised_by_distance"},
    "update-chain/function": set(),
    "dataflow/own": set(),
    "update-chain/own": {"raised_by_distance"},
}


# The width in bytes and the sign of the integer types that a row may say a
# pointer parameter points to ("unsigned *").
C_INTEGERS = {
    "char": (1, False), "signed char": (1, False), "unsigned char": (1, True),
    "short": (2, False), "unsigned short": (2, True), "int": (4, False),
    "unsigned": (4, True), "unsigned int": (4, True), "long": (8, False),
    "unsigned long": (8, True), "long long": (8, False), "unsigned long long": (8, True),
    "_Bool": (1, True),
}


def pointed_type_problem(ctype, name, indexed):
    """Why the memory behind a pointer parameter is not what a row's C type
    "T *" says, or None: each integer cell a run fills must be a T."""
    element = ctype[:-1].strip()
    if not ctype.endswith("*") or element not in C_INTEGERS:
        return None
    cells = input_cells(indexed, name)
    if not cells or any((width, unsigned) != C_INTEGERS[element]
                        for _, _, width, unsigned in cells):
        return "%s is no pointer to %s in the program" % (name, element)
    return None


def requests_of(entry, indexed, failures):
    """The runs of one table entry, one per point of its grid: (function
    number, seed, arguments, {unknown site: value}, writes into the memory
    behind its pointers). A parameter's value is an integer; that of a
    pointer (a row says "T *") fills each cell of its memory, or, a tuple,
    the cells in order, and None makes it null; that of a structure passed
    by value (a row says "struct S") is the tuple of its integer fields."""
    source_name, function, params, grid = entry[:4]
    names = [name for _, name in params]
    inputs = input_names(indexed)
    sites = {}
    for site in indexed["sites"]:
        if site["unknown"] >= 0:
            for name in site["names"]:
                sites[name] = site["unknown"]
    for name in names:
        if name not in inputs and name not in sites:
            failures.append("%s: %s has no parameter and no call named %s" % (
                source_name, function, name))
            return []
    missing = [p for p in inputs if p not in names]
    if missing or not indexed["callable"]:
        failures.append("%s: the table gives no values for %s of %s" % (
            source_name, ", ".join(missing) or "the parameters", function))
        return []
    problems = [problem for ctype, name in params
                for problem in [pointed_type_problem(ctype, name, indexed)] if problem]
    if problems:
        failures.extend("%s: %s: %s" % (source_name, function, p) for p in problems)
        return []
    requests = []
    for seed, point in enumerate(itertools.product(*grid)):
        values = dict(zip(names, point))
        arguments, writes = argument_inputs(indexed, {n: values[n] for n in inputs})
        requests.append((indexed["number"], seed, arguments,
                         {sites[n]: v for n, v in values.items() if n in sites}, writes))
    return requests


class FixtureResult:
    """What the check of one fixture file found: its failures and notes in
    the order found, its tally, and its checks per function (which the
    driver reads against the tally of every fixture so far)."""

    def __init__(self, source_name):
        self.source_name = source_name
        self.failures = []
        self.notes = []
        self.tally = Tally()
        self.checks = {}


def analyse_fixture(job):
    """Compiles one fixture file and analyses it in one mode (the first
    stage of a job of the process pool); gives mirzel's report."""
    method, mode, own, settings, source_name, _, mirzel, _, clang, _, work = job
    stem = os.path.join(work, os.path.splitext(source_name)[0])
    source = os.path.join(FIXTURES, source_name)
    run_build([clang, "-O0", "-g", "-fno-discard-value-names", "-Xclang", "-disable-O0-optnone",
               "-emit-llvm", "-c", "-I", FIXTURES, source, "-o", stem + ".bc"],
              [source] + HEADERS, [stem + ".bc"])
    output = run_command([mirzel] + METHODS[method]["arguments"] +
                         (OWN_ARGUMENTS if own else []) + MODES[mode] +
                         setting_arguments(settings) + ["-zPrintFunctionBound", stem + ".bc"])
    with open(stem + ".out", "w") as handle:
        handle.write(output)
    return output


def check_fixture(job, output=None):
    """Checks the rows of one fixture file in one mode from mirzel's report
    (analyse_fixture's, made here when not given): builds and runs it
    counted at every point of its rows' grids and checks the counts."""
    method, mode, own, settings, source_name, entries, mirzel, counter, clang, runtime, work = job
    if output is None:
        output = analyse_fixture(job)
    name = run_name(method, mode, own)
    result = FixtureResult(source_name)
    failures, notes, tally = result.failures, result.notes, result.tally
    # Under extra settings a function the table expects bounded may fail.
    expectations = notes if settings else failures
    stem = os.path.join(work, os.path.splitext(source_name)[0])
    bitcode = stem + ".bc"
    try:
        printed = parse_report(output)
    except BadReport as error:
        failures.append("%s: %s" % (source_name, error))
        return result
    program = CountedProgram(counter, clang, runtime, bitcode, stem, extreme_variables(output))

    checks = {}
    requests = []
    for entry in entries:
        function, bounded_by = entry[1], entry[4]
        if function not in printed:
            # Per loop nest a function without loops prints nothing.
            if mode != "nest" or function in program.by_name:
                failures.append("%s: mirzel printed nothing for %s" % (source_name, function))
            continue
        if function not in program.by_name:
            # Its loops folded away before the analysis: it loops 0 times.
            loopless = loopless_checks(printed[function])
            if loopless is None:
                failures.append("%s: %s has no loops" % (source_name, function))
                continue
            checks[function] = {None: loopless[0]} if mode == "nest" else loopless[0]
            failures.extend("%s: %s: %s" % (source_name, function, p) for p in loopless[1])
            check_loopless(function, loopless[0], METHODS[method]["counts_returns"], tally)
            continue
        indexed = program.by_name[function]
        if mode == "nest":
            checks[function], problems = nest_checks(printed[function], indexed)
        else:
            checks[function], problems = function_checks(printed[function], indexed)
        failures.extend("%s: %s: %s" % (source_name, function, p) for p in problems)
        totals = printed[function].totals
        bounded = bool(totals) and None not in (t.bound for t in totals)
        if name in bounded_by and not bounded:
            expectations.append("%s: %s is expected to be bounded, mirzel printed no total bound" % (
                source_name, function))
        elif bounded and name not in bounded_by:
            notes.append("%s: %s is bounded, the table does not expect it in this run" % (
                source_name, function))
        requests.extend(requests_of(entry, indexed, failures))
    try:
        runs = program.run(requests)
    except RuntimeError as error:
        failures.append("%s: the counted runs failed: %s" % (source_name, error))
        return result
    failures.extend("%s: %s" % (source_name, crash)
                    for crash in crash_failures(program, requests, runs))
    check_runs(program, checks, runs, mode == "nest", METHODS[method]["counts_returns"], tally)
    result.checks = checks
    return result


def fixture_jobs(method, mode, own, settings, table, mirzel, counter, clang, work):
    """The jobs of check_fixture for one mode, a fixture file each, in the
    order of their names."""
    work = os.path.join(work, mode)
    os.makedirs(work, exist_ok=True)
    runtime = build_runtime(clang, work)
    return [(method, mode, own, settings, source_name,
             [entry for entry in table if entry[0] == source_name],
             mirzel, counter, clang, runtime, work)
            for source_name in sorted({entry[0] for entry in table})]


def job_points(job):
    """The points of a job's grids, which its time mostly follows."""
    points = 0
    for entry in job[5]:
        size = 1
        for values in entry[3]:
            size *= len(values)
        points += size
    return points


def check_mode(method, mode, own, settings, table, results):
    """Checks the fixtures of the table's rows in one mode under the extra
    settings from the results of check_fixture, one per fixture file in
    the order of their names (as they come); prints a line per fixture as
    it comes, then what it found, and returns whether it passed."""
    name = run_name(method, mode, own)
    known_unsound = KNOWN_UNSOUND.get(name, set()) & {entry[1] for entry in table}
    failures = []
    notes = []
    expectations = notes if settings else failures
    known = []
    tally = Tally()
    for result in results:
        source_name = result.source_name
        failures.extend(result.failures)
        notes.extend(result.notes)
        tally.merge(result.tally)
        print("%s (%s): %d bounds checked at %d points, %d failures" % (
            source_name, name, len(result.tally.evaluated), result.tally.evaluations,
            len(result.failures)), flush=True)
        entries = [entry for entry in table if entry[0] == source_name]
        expected = {entry[1]: entry[4] for entry in entries}
        unreadable = {}
        for entry in entries:
            unreadable.setdefault(entry[1], {}).update(entry[5] if len(entry) > 5 else {})
        for function, what, bound, reason, names, _ in unevaluated(result.checks, mode == "nest",
                                                                    tally):
            message = "%s: %s, %s: the bound %s was not evaluated (%s)" % (
                source_name, function, what, bound, reason)
            if names and names <= set(unreadable[function]):
                notes.append("%s; %s" % (message, "; ".join(
                    "%s: %s" % (n, unreadable[function][n]) for n in sorted(names))))
            elif names:
                failures.append("%s; the table does not say why %s cannot be read" % (
                    message, ", ".join(sorted(names - set(unreadable[function])))))
            else:
                (expectations if name in expected[function] else notes).append(message)

    exceeded = {function for function, _ in tally.excesses}
    for (function, what), excesses in tally.excesses.items():
        points = tally.excess_points[(function, what)]
        (known if function in known_unsound else failures).append("%s, %s (%d point%s)" % (
            function, excesses[0].describe(), points, "" if points == 1 else "s"))
    for function in sorted(known_unsound - exceeded if not settings else ()):
        failures.append("%s stays within its bound now: take it out of KNOWN_UNSOUND[%r]" % (
            function, name))
    for excess in known:
        print("known unsound: " + excess)
    for note in notes:
        print("note: " + note)
    for failure in failures:
        print("FAILED: " + failure)
    print("soundness (%s%s): %d bounds checked at %d points, %d failures" % (
        name, settings_text(settings), len(tally.evaluated),
        tally.evaluations, len(failures)))
    if not tally.evaluated:
        if any(name in entry[4] for entry in table):
            print("FAILED: no bound was checked")
            return False
        print("no bound was checked, and no function is expected to be bounded in this run")
    return not failures


def check_modes(method, modes, own, settings, table, jobs, paths):
    """Checks every mode in turn, the fixture files of all of them through
    a pool of jobs processes, the longest first; returns whether all
    passed."""
    work = [fixture_jobs(method, mode, own, settings, table, *paths) for mode in modes]
    if jobs <= 1:
        return all([check_mode(method, mode, own, settings, table, map(check_fixture, mine))
                    for mode, mine in zip(modes, work)])
    with multiprocessing.Pool(jobs) as pool:
        # Every analysis is queued before any counted runs, which queue as
        # their analysis is done: a slow analysis then starts in the first
        # wave whatever its grids, not last. The runs go longest grid first.
        order = sorted(((job_points(job), m, k) for m, mine in enumerate(work)
                        for k, job in enumerate(mine)), reverse=True)
        checks = {}
        ready = threading.Condition()

        def queue_check(key, output):
            with ready:
                checks[key] = pool.apply_async(check_fixture, (work[key[0]][key[1]], output))
                ready.notify_all()

        def failed_analysis(key, error):
            with ready:
                checks[key] = error
                ready.notify_all()

        for _, m, k in order:
            pool.apply_async(analyse_fixture, (work[m][k],),
                             callback=functools.partial(queue_check, (m, k)),
                             error_callback=functools.partial(failed_analysis, (m, k)))

        def result(key):
            with ready:
                ready.wait_for(lambda: key in checks)
                check = checks[key]
            if isinstance(check, BaseException):
                raise check
            return check.get()

        return all([check_mode(method, mode, own, settings, table,
                               (result((m, k)) for k in range(len(work[m]))))
                    for m, mode in enumerate(modes)])


def main(argv):
    method, modes, own, settings, fixtures = "default", [], False, [], []
    jobs = os.cpu_count() or 1
    while len(argv) > 1 and argv[1] in ("--method", "--mode", "--own", "--set", "--fixture",
                                        "--jobs"):
        if argv[1] == "--own":
            own = True
            argv = argv[:1] + argv[2:]
            continue
        if len(argv) < 3:
            break
        if argv[1] == "--method":
            method = argv[2]
        elif argv[1] == "--set":
            settings.append(parse_setting(argv[2]))
        elif argv[1] == "--fixture":
            fixtures.append(argv[2])
        elif argv[1] == "--jobs":
            jobs = int(argv[2]) if argv[2].isdigit() else 0
        else:
            modes.append(argv[2])
        argv = argv[:1] + argv[3:]
    table = [entry for entry in TABLE if not fixtures or entry[0] in fixtures]
    if (len(argv) != 5 or method not in METHODS or not set(modes) <= set(MODES) or
            None in settings or not set(fixtures) <= {entry[0] for entry in table} or
            jobs < 1):
        print(__doc__, file=sys.stderr)
        return 2
    passed = check_modes(method, modes or [METHODS[method]["mode"]], own, settings, table, jobs,
                         argv[1:])
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
