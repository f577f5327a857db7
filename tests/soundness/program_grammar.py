"""Random C functions from a small grammar of everyday loops, for the
soundness runs of check_generated.py.

generate(seed) draws one program: a function f whose loops run in sequence
and in nests up to four deep, over counters up and down, limits from
parameters, globals, statics, array cells, structure fields and linear terms
of them, accumulators raised and drained (by the loops after the one that
raised them, too), chains of resets, jumps out of loops and helpers that
write memory. Later families add, to some programs, productions of their
own (FAMILIES, in this order):

- resets: in nearly half the programs, a reset-after-read nest or two: an
  outer loop (from 0 or 1, by 2 or down) whose passes read a value an inner
  loop raises, less or plus its counter, and then set it anew, so that the
  next pass reads what this one set (see _Generator.reset_after_read);
- layouts: loops over a cell of a global that the compiler lays out by its
  initialiser (bit-fields, a union set through a smaller member, padding,
  arrays of structures, rows, trailing zeros), read by its own type or
  through a pointer to another structure or row type; and calls of helpers
  whose structure, complex or empty parameters or structure result the
  compiled function passes as other arguments, beside pointer, int and
  unsigned parameters;
- handed: outer loops whose passes hand long values around (swaps,
  rotations, hand-offs, resets, some on some passes only), step the outer
  counter in an inner loop, guard a drained value, divide, shift or take
  the remainder of values that may be negative, and drain them;
- callees: loops that call, on one pass or to lower, a helper that writes
  through a pointer of one of several origins (a parameter, a global, a
  pointer loaded from memory, an atomic slot, an address made from an
  integer, a call's result, a select) to the loop's limit or elsewhere;
- outside: limits and control that change outside f's own steps, and
  memory of other types: loops up to an atomic int global (read by
  atomic_load of each order, or plainly; added to or stored on one pass),
  setjmp before a loop or inside an outer loop with a longjmp back after
  the loop or from a callee inside it (a jmp_buf global; a global counts
  the returns, at most four), and loops over the elements of an int
  vector read through (int *), of the fields after a vector at the start
  of a structure, or of a union of a vector and int[4] (two members in one
  guard);
- raised: outer loops whose inner loops hand their counter back to a value
  and raise it (a copy that starts at v + k and sets v = i, a raise
  through v = max(v, w), a hand-back on some passes and a raise on even
  ones), negated hand-offs (if (c) x = -y; else y = x;), and drains that
  set x from half a sum of their passes (x = t / 2 - x / 3, an inner loop
  up to x % 5 stepping by 3), at most 20 passes;
- switches: loops with a switch, on the counter (limit - i, i % 3) or,
  on one pass, on an unsigned value that wraps (a shift, a product, a
  narrowing, the largest value), whose labels share a body (several
  labels, a range, the default with them, the label reached first or
  later) that restarts the loop, steps it back or raises a value that a
  loop after it drains; the other labels count, step the counter on, or
  do nothing, and the body falls through into the next now and then;
- swaps: outer loops whose passes swap two values (instead of a raise by
  one, on some passes, or on every pass), raise one of them through
  max(b, a) (or lower it by 2 instead) and by one, and count down from it
  in inner loops that hand their counter back to it (less one where it
  matches a value, as it is or plus one on some passes).
- divisions: nests of two or three loops whose inner counters move by a
  quotient, a remainder or a shift of a sum (j = (j + c) / 2, j -= (j +
  c) % 3 + 1, up to (o + c) % 5) of a value c that every pass carries to
  the next from a quotient, remainder or shift of its sum with a counter
  (c = (c + o) % 4, c += (o + 1) >> 1), on the outer passes or the inner
  ones.

Each family draws from a random stream of its own once everything before it
is drawn, and only adds: generate(seed, False) gives the program the seed
gave before any family was added, generate(seed, FAMILIES[:k]) the one it
gave before family k. A run may focus on one family (FOCUSABLE): with
generate(seed, focus=("raised", 6)) every program gets, after all the rest,
6 more productions of it, drawn from another stream of the seed's own and
placed as the family's are (no nest over four loops); without focus a seed
gives the same program as before, and with it that program plus the
focused productions (Program.focused). The same seed always gives the
same program. The program is a small tree, which reduce_program.py
shrinks, and prints as C with the line of every loop noted.

No run has undefined behaviour: f returns at once when an input of type
int, long or unsigned lies far from zero (the inputs of narrower types are
small anyway), so that with the runtime's caps (100000 returns to one
header, 3000000 in a run) counters of type int stay far from overflow. Steps
read from the inputs, values that grow in resets and everything mixed with
them are of type long; accumulators of type int are only raised by
constants. The values of the reset-after-read nests are long, and their
outer counter is long where it meets an input of type long or unsigned. The
handed values are long and each is set from one value at most, plus a
counter or a constant; a callee raises a loop's limit on one pass only.
A read through another type reads an int or unsigned cell of the global
whole, at the offset c_layout.py computes. A longjmp goes back to a setjmp
of the same activation of f, and only the global count of its returns
crosses it. A raised value grows by a constant a pass. A switch restarts
or steps back its loop only while a budget, lowered each time, lasts. A
carried value of a division nest is long and grows by less than a small
constant a pass.
"""

import collections
import copy
import re
import random

import c_layout
from c_layout import Array, BitField, Nested, Scalar, Struct, Union

# Inputs: their C types, and where they live.
INPUT_TYPES = ["int", "int", "int", "unsigned", "char", "short", "long", "_Bool",
               "unsigned char", "unsigned short"]
WHERE = ["param", "param", "param", "global", "static", "cell", "field"]
# How far from zero an input of a wide type may lie.
INPUT_LIMIT = 1000000
GUARDED = {"int", "long", "unsigned"}
CELLS = 4
HELPERS = {
    "add_long": "static void add_long(long *p, long d) { *p += d; }",
    "add_int": "static void add_int(int *p, int d) { *p += d; }",
    "put_int": "static void put_int(int *p, int v) { *p = v; }",
}


# Expressions.
class Const:
    """An integer constant; suffix "u" makes it unsigned."""

    def __init__(self, value, suffix=""):
        self.value = value
        self.suffix = suffix

    def text(self):
        return "(%d)" % self.value if self.value < 0 else "%d%s" % (self.value, self.suffix)


class Name:
    """A variable or a piece of memory. kind: "input", "counter",
    "accumulator", "chain"; wide: may grow beyond int."""

    def __init__(self, name, kind, wide=False):
        self.name = name
        self.kind = kind
        self.wide = wide

    def text(self):
        return self.name


class Nondet:
    def text(self):
        return "nondet()"


class Binary:
    def __init__(self, operator, left, right):
        self.operator = operator
        self.left = left
        self.right = right

    def text(self):
        return "%s %s %s" % (_operand(self.left), self.operator, _operand(self.right))


class Unary:
    def __init__(self, operator, operand):
        self.operator = operator
        self.operand = operand

    def text(self):
        return "%s%s" % (self.operator, _operand(self.operand))


class View(Name):
    """A read of an input's memory through another type: its name is the
    input's, its text the access ("((struct view0_t *)&pairs0)[1].y")."""

    def __init__(self, name, access, through=()):
        super().__init__(name, "input")
        self.access = access
        # The locals the access reads: a pointer to the other type.
        self.through = list(through)

    def text(self):
        return self.access


class AddressOf:
    def __init__(self, operand):
        self.operand = operand

    def text(self):
        return "&" + self.operand.text()


class Cast:
    def __init__(self, ctype, operand):
        self.ctype = ctype
        self.operand = operand

    def text(self):
        return "(%s)%s" % (self.ctype, _operand(self.operand))


class Braced:
    """An initialiser list: { a, b }."""

    def __init__(self, items):
        self.items = items

    def text(self):
        return "{ %s }" % ", ".join(item.text() for item in self.items) if self.items else "{ }"


class CallValue:
    """The value of a call, or a member of the structure it returns."""

    def __init__(self, function, arguments, member=None):
        self.function = function
        self.arguments = arguments
        self.member = member

    def text(self):
        call = "%s(%s)" % (self.function, ", ".join(a.text() for a in self.arguments))
        return call + ("." + self.member if self.member else "")


def _operand(expression):
    text = expression.text()
    return "(%s)" % text if isinstance(expression, (Binary, Cast)) else text


def names_in(expression):
    if isinstance(expression, View):
        return [expression] + [Name(n, "local") for n in expression.through]
    if isinstance(expression, Name):
        return [expression]
    if isinstance(expression, Binary):
        return names_in(expression.left) + names_in(expression.right)
    if isinstance(expression, (Unary, AddressOf, Cast)):
        return names_in(expression.operand)
    if isinstance(expression, Braced):
        return [n for item in expression.items for n in names_in(item)]
    if isinstance(expression, CallValue):
        return [n for argument in expression.arguments for n in names_in(argument)]
    return []


def is_wide(expression):
    return any(n.wide for n in names_in(expression))


def input_stepped(expression, loops):
    """Whether expression is the counter of a loop that steps by an input."""
    return isinstance(expression, Name) and expression.kind == "counter" and any(
        loop.counter == expression.name and not isinstance(loop.step, Const) for loop in loops)


def far_counter(expression, loops):
    """Whether expression is the counter of a long loop that may run far
    from zero: one that steps by an input or starts or ends at a wide value."""
    return isinstance(expression, Name) and expression.kind == "counter" and any(
        loop.counter == expression.name and loop.ctype == "long" and (
            not isinstance(loop.step, Const) or is_wide(loop.init) or is_wide(loop.limit))
        for loop in loops)


# Statements.
class Loop:
    """style "for", "while" or "do"; declared: the counter is the loop's
    own (else an accumulator it drains, with init None); down: the counter
    falls by step."""

    def __init__(self, style, counter, ctype, init, compare, limit, step, down, body,
                 declared=True, name=None):
        # The loop's name: its counter, or "dN" for a drain.
        self.name = name or counter
        self.style = style
        self.counter = counter
        self.ctype = ctype
        self.init = init
        self.compare = compare
        self.limit = limit
        self.step = step
        self.down = down
        self.body = body
        self.declared = declared


class If:
    def __init__(self, condition, then, otherwise=None):
        self.condition = condition
        self.then = then
        self.otherwise = otherwise or []


class Assign:
    """target (a Name) operator ("=", "+=", "-=") value."""

    def __init__(self, target, operator, value):
        self.target = target
        self.operator = operator
        self.value = value


class Call:
    """A helper that writes through a pointer: helper(&target, value)."""

    def __init__(self, helper, target, value):
        self.helper = helper
        self.target = target
        self.value = value


class Invoke:
    """A call for its effect: function(arguments), a helper that a later
    family declares or a function of the C library."""

    def __init__(self, function, arguments):
        self.function = function
        self.arguments = arguments


class Jump:
    """"break", "continue" or "goto LABEL"."""

    def __init__(self, text):
        self.text = text


class Label:
    def __init__(self, name):
        self.name = name


class Arm:
    """The labels of one body of a switch, in order: ints, (low, high)
    ranges and "default"; the body, and whether it falls through into the
    next arm (no break after it)."""

    def __init__(self, labels, body, falls=False):
        self.labels = labels
        self.body = body
        self.falls = falls


class Switch:
    """switch (subject) { arms }; unsigned: the subject is unsigned, and
    its labels are written so."""

    def __init__(self, subject, arms, unsigned=False):
        self.subject = subject
        self.arms = arms
        self.unsigned = unsigned

    def label_text(self, label):
        if label == "default":
            return "default"
        suffix = "u" if self.unsigned else ""
        if isinstance(label, tuple):
            return "case %s%s ... %s%s" % (label[0], suffix, label[1], suffix)
        return "case %s%s" % (label, suffix)


class Input:
    """An input of f: where is "param", "global", "static", "cell" (of the
    global array cells), "field" (of the global structure span) or
    "layout" (a cell of a global of the layouts family, named by its
    access: "bits0.d", "rows0[1][2]")."""

    def __init__(self, name, ctype, where):
        self.name = name
        self.ctype = ctype
        self.where = where


class Declaration:
    """A type, a global or a helper function that a later family adds: its
    C text, the headers it needs and the inputs it reads or writes. It is
    printed, before f, where f or a printed declaration names it; its
    inputs then count as used."""

    def __init__(self, name, text, includes=(), inputs=()):
        self.name = name
        self.text = text
        self.includes = list(includes)
        self.inputs = list(inputs)


class Program:
    def __init__(self, seed, inputs, locals_, body, resets=(), added=None, declarations=None,
                 focused=()):
        self.seed = seed
        # {name: Input}, {name: (C type, initial expression or None)}.
        self.inputs = inputs
        self.locals = locals_
        self.body = body
        # The reset-after-read nests added (see _Generator.reset_after_read):
        # a ResetShape each.
        self.resets = list(resets)
        # {family: [Shape]}: what each later family added.
        self.added = added or {}
        # {name: Declaration}, in the order they were made.
        self.declarations = declarations or {}
        # The Shapes of the productions a focused run added (see generate).
        self.focused = list(focused)


def children(statement):
    """The blocks of a statement."""
    if isinstance(statement, Loop):
        return [statement.body]
    if isinstance(statement, If):
        return [statement.then, statement.otherwise]
    if isinstance(statement, Switch):
        return [arm.body for arm in statement.arms]
    return []


def walk(block):
    """Every statement under block, outer before inner."""
    for statement in block:
        yield statement
        for inner in children(statement):
            yield from walk(inner)


class _Generator:
    def __init__(self, seed, families=True):
        self.random = random.Random(seed)
        # Each later family draws from a stream of its own and is added once
        # everything before it is drawn, so that every production before it
        # draws what it drew before the family was added.
        families = FAMILIES if families is True else families or ()
        self.streams = {name: random.Random("%s %d" % (name, seed))
                        for name in FAMILIES if name in families}
        self.resets = self.streams.get("resets")
        self.seed = seed
        self.inputs = {}
        self.locals = {}
        self.counters = 0
        self.labels = 0
        self.accumulators = []
        self.chains = []
        self.declarations = {}
        # The globals of the layouts family: a LayoutGlobal each.
        self.layouts = []
        self.numbers = collections.Counter()

    def chance(self, p):
        return self.random.random() < p

    def input(self, numeric=False, stream=None):
        """An input, new or one drawn before, drawn from stream (the
        program's own by default)."""
        stream = stream or self.random
        known = list(self.inputs.values())
        if known and stream.random() < 0.4:
            chosen = stream.choice(known)
            if not numeric or chosen.ctype != "_Bool":
                return Name(chosen.name, "input")
        where = stream.choice(WHERE)
        ctype = stream.choice(INPUT_TYPES[:-3] if numeric else INPUT_TYPES)
        if numeric and ctype == "_Bool":
            ctype = "int"
        if where == "cell":
            ctype = "int"
            name = "cells[%d]" % stream.randrange(CELLS)
        elif where == "field":
            ctype = "int"
            name = "span.%s" % stream.choice(["lo", "hi"])
        else:
            prefix = {"param": "n", "global": "g", "static": "s"}[where]
            name = "%s%d" % (prefix, sum(1 for i in self.inputs.values() if i.where == where))
        self.inputs.setdefault(name, Input(name, ctype, where))
        return Name(name, "input")

    def accumulator(self):
        if self.accumulators and self.chance(0.7):
            return self.random.choice(self.accumulators)
        ctype = self.random.choice(["int", "long"])
        init = Const(0) if self.chance(0.6) else self.simple_value([])
        return self.new_accumulator(ctype, init)

    def new_accumulator(self, ctype, init):
        name = "a%d" % len(self.accumulators)
        self.locals[name] = (ctype, init)
        accumulator = Name(name, "accumulator", wide=ctype == "long")
        # An int accumulator never takes a wide value, see raise_or_lower.
        accumulator.ctype = ctype
        self.accumulators.append(accumulator)
        return accumulator

    def new_chain_value(self, init):
        """A long value of a chain of resets, vN."""
        name = "v%d" % len(self.chains)
        self.locals[name] = ("long", init)
        self.chains.append(Name(name, "chain", wide=True))
        return self.chains[-1]

    def new_counter(self, prefix="i"):
        """The name of a new loop: iN for a counter, dN for a drain."""
        self.counters += 1
        return "%s%d" % (prefix, self.counters - 1)

    def simple_value(self, loops):
        """A constant, an input, or a counter of an enclosing loop."""
        pick = self.random.random()
        if pick < 0.25:
            return Const(self.random.choice([-2, -1, 0, 0, 1, 1, 2, 3, 5, 10]))
        counted = [loop for loop in loops if loop.declared]
        if pick < 0.45 and counted:
            return Name(self.random.choice(counted).counter, "counter")
        return self.input(numeric=True)

    def value(self, loops):
        """A limit or a start: simple, an accumulator, a chain's end, or a
        linear term with a factor."""
        pick = self.random.random()
        if pick < 0.5:
            return self.simple_value(loops)
        if pick < 0.62 and self.accumulators:
            return self.random.choice(self.accumulators)
        if pick < 0.68 and self.chains:
            return self.random.choice(self.chains)
        base = self.simple_value(loops)
        other = self.simple_value(loops)
        if isinstance(other, Const):
            return Binary(self.random.choice("+-"), base, Const(abs(other.value) or 1))
        factor = self.random.choice([1, 1, 2, 2, 3])
        term = other if factor == 1 else Binary("*", Const(factor), other)
        return Binary(self.random.choice("+--"), base, term)

    def condition(self, loops):
        pick = self.random.random()
        if pick < 0.25:
            return Nondet() if self.chance(0.5) else Binary(">", Nondet(), Const(0))
        subject = self.value(loops) if pick < 0.8 else self.input()
        if self.chance(0.2):
            return Unary("!", subject)
        operator = self.random.choice(["==", "!=", ">", "<", "<=", ">="])
        return Binary(operator, subject, Const(self.random.choice([-1, 0, 1, 2, 3, 7])))

    def counted_loop(self, depth, loops, jumps, limit=None):
        counter = self.new_counter()
        down = self.chance(0.35)
        init = self.value(loops)
        limit = limit or self.value(loops)
        if self.chance(0.07):
            step = self.input(numeric=True)
        else:
            step = Const(self.random.choice([1, 1, 1, 1, 2, 3]))
        wide = not isinstance(step, Const) or is_wide(init) or is_wide(limit) or (
            not isinstance(init, (Name, Const)) and self.chance(0.5))
        ctype = "long" if wide or self.chance(0.2) else "int"
        # A long counter may run far from zero: a counter that starts from
        # it or runs up to it must be long as well.
        long_counters = {l.counter for l in loops if l.declared and l.ctype == "long"}
        if any(n.kind == "counter" and n.name in long_counters
               for n in names_in(init) + names_in(limit)):
            ctype = "long"
        compare = self.random.choice(
            [">", ">", ">", ">=", ">=", "!="] if down else ["<", "<", "<", "<=", "<=", "!="])
        style = self.random.choice(["for"] * 6 + ["while"] * 2 + ["do"])
        loop = Loop(style, counter, ctype, init, compare, limit, step, down, [])
        loop.body = self.block(depth + 1, loops + [loop], jumps)
        return loop

    def drain(self, depth, loops, jumps, accumulator=None):
        """A loop that lowers an accumulator until it is small."""
        accumulator = accumulator or self.accumulator()
        limit = Const(0) if self.chance(0.7) else self.simple_value(loops)
        step = Const(self.random.choice([1, 1, 2]))
        style = self.random.choice(["for", "while", "while"])
        compare = self.random.choice([">", ">", ">="])
        loop = Loop(style, accumulator.name, None, None, compare, limit, step, True, [],
                    declared=False, name=self.new_counter("d"))
        loop.body = self.block(depth + 1, loops + [loop], jumps)
        return loop

    def raise_or_lower(self, loops):
        accumulator = self.accumulator()
        pick = self.random.random()
        if pick < 0.55:
            statement = Assign(accumulator, self.random.choice(["+=", "+=", "-="]),
                               Const(self.random.choice([1, 1, 2, 3])))
        elif pick < 0.8:
            value = self.value(loops)
            # An int accumulator set from a counter that steps by an input
            # (by up to 2^32 a pass) comes back cut, and overflows when
            # raised.
            if (is_wide(value) or any(input_stepped(n, loops) for n in names_in(value))) and \
                    accumulator.ctype == "int":
                value = self.simple_value(loops)
            statement = Assign(accumulator, "=", value)
        else:
            helper = "add_long" if accumulator.ctype == "long" else "add_int"
            statement = Call(helper, accumulator, Const(self.random.choice([1, 2, -1])))
        if self.chance(0.45):
            return If(self.condition(loops), [statement])
        return statement

    def memory_write(self, loops):
        """A write of an int global, cell or field that may be a limit."""
        target = self.input(numeric=True)
        known = self.inputs[target.name]
        if known.where == "param" or known.ctype != "int":
            return self.raise_or_lower(loops)
        value = self.simple_value(loops)
        # A long counter stepping by an input leaves int's range: written
        # into int memory it would come back cut, and overflow a limit.
        if far_counter(value, loops):
            value = Const(1)
        if self.chance(0.5):
            return Call("put_int", target, value)
        if self.chance(0.5):
            return Assign(target, "=", value)
        return Assign(target, "+=", Const(self.random.choice([1, -1])))

    def reset_chain(self, loops, depth, jumps):
        """v0 = v1; v1 = v2 - o; v2 += v3; v3 = n; and an inner loop up to
        v0, inside the innermost loop (o its counter)."""
        length = self.random.randrange(2, 5)
        names = []
        for k in range(length):
            init = Const(self.random.choice([0, 0, -5, 3])) if self.chance(0.6) else \
                self.input(numeric=True)
            names.append(self.new_chain_value(init))
        outer = Name(loops[-1].counter, "counter", wide=loops[-1].ctype == "long")
        statements = []
        for k in range(length - 1):
            pick = self.random.random()
            if pick < 0.3:
                value = names[k + 1]
            elif pick < 0.6:
                value = Binary("-", names[k + 1], outer)
            else:
                value = Binary(self.random.choice("+-"), names[k + 1],
                               Const(self.random.choice([1, 2, 3])))
            operator = "+=" if k == length - 2 and self.chance(0.5) else "="
            # Adding an outer counter that steps by an input on every pass
            # grows with the square of the passes: past a long's range for
            # an unsigned step near 2^32.
            if operator == "+=" and isinstance(value, Binary) and value.right is outer and \
                    not isinstance(loops[-1].step, Const):
                value = names[k + 1]
            statements.append(Assign(names[k], operator, value))
        last = self.simple_value(loops)
        # A counter that steps by an input moves by up to 2^32 a pass: a
        # chain that sums it on every pass grows with the square of the
        # passes, past a long's range.
        if isinstance(last, Name) and last.kind == "counter" and any(
                loop.counter == last.name and not isinstance(loop.step, Const)
                for loop in loops):
            for statement in statements:
                statement.operator = "="
        statements.append(Assign(names[-1], "=", last))
        if depth < 4:
            counter = self.new_counter()
            inner = Loop("for", counter, "long", Const(0), "<", names[0], Const(1), False, [])
            inner.body = self.block(depth + 1, loops + [inner], jumps)
            position = self.random.randrange(len(statements) + 1)
            statements.insert(position, inner)
        return statements

    def jump(self, loops, jumps):
        pick = self.random.random()
        if pick < 0.4:
            text = "break"
        elif pick < 0.7 and loops[-1].style == "for":
            text = "continue"
        else:
            if jumps[0] is None:
                jumps[0] = "out%d" % self.labels
                self.labels += 1
            text = "goto " + jumps[0]
        return If(self.condition(loops), [Jump(text)])

    def linear_inner(self, depth, loops, jumps):
        """An inner loop from the outer counter up to a linear term of it:
        for (j = i; j <= a - 2 * i; j++)."""
        outer = self.random.choice([loop for loop in loops if loop.declared])
        counter = self.new_counter()
        term = Name(outer.counter, "counter", wide=outer.ctype == "long")
        factor = self.random.choice([1, 2, 2, 3])
        limit = Binary(self.random.choice("-+"), self.input(numeric=True),
                       term if factor == 1 else Binary("*", Const(factor), term))
        init = term if self.chance(0.7) else Const(0)
        ctype = "long" if outer.ctype == "long" or self.chance(0.3) else "int"
        loop = Loop("for", counter, ctype, init, self.random.choice(["<", "<=", "<="]), limit,
                    Const(1), False, [])
        loop.body = self.block(depth + 1, loops + [loop], jumps, size=1)
        return loop

    def raise_then_drain(self, depth, loops, jumps):
        """A guarded raise of an accumulator, then a loop that drains it."""
        raised = self.raise_or_lower(loops)
        drain = self.drain(depth, loops, jumps)
        target = raised.then[0] if isinstance(raised, If) else raised
        if isinstance(target, (Assign, Call)):
            target.target = Name(drain.counter, "accumulator",
                                 wide=self.locals[drain.counter][0] == "long")
            if isinstance(target, Call):
                target.helper = "add_long" if target.target.wide else "add_int"
            if isinstance(target, Assign) and target.target.wide is False and is_wide(
                    target.value):
                target.value = Const(1)
        return [raised, drain]

    def carried_values(self, depth, loops, jumps):
        """A loop that raises an accumulator, then loops in sequence that
        read what it left: drains, drains inside an outer loop that may
        raise the value again, and counted loops up to it."""
        accumulator = self.accumulator()
        raiser = self.counted_loop(depth, loops, jumps)
        raise_ = Assign(accumulator, "+=", Const(self.random.choice([1, 2, 3])))
        raiser.body.insert(self.random.randrange(len(raiser.body) + 1),
                           If(self.condition(loops + [raiser]), [raise_])
                           if self.chance(0.3) else raise_)
        statements = [raiser]
        for _ in range(self.random.choice([1, 2, 2, 3])):
            pick = self.random.random()
            if pick < 0.35:
                statements.append(self.drain(depth, loops, jumps, accumulator))
            elif pick < 0.75:
                outer = self.counted_loop(depth, loops, jumps)
                inner = self.drain(depth + 1, loops + [outer], jumps, accumulator)
                outer.body.insert(self.random.randrange(len(outer.body) + 1), inner)
                if self.chance(0.4):
                    outer.body.append(Assign(accumulator, "+=", Const(1)))
                statements.append(outer)
            else:
                statements.append(self.counted_loop(depth, loops, jumps, limit=accumulator))
        return statements

    def statement(self, depth, loops, jumps):
        if depth == 0 and self.chance(0.15):
            return self.carried_values(depth, loops, jumps)
        pick = self.random.random()
        counted = [loop for loop in loops if loop.declared]
        if depth < 4 and counted and pick < 0.12:
            return [self.linear_inner(depth, loops, jumps)]
        if depth < 4 and pick < 0.2:
            return self.raise_then_drain(depth, loops, jumps)
        if depth < 4 and pick < (0.5 if depth == 0 else 0.35):
            if self.accumulators and self.chance(0.3):
                return [self.drain(depth, loops, jumps)]
            return [self.counted_loop(depth, loops, jumps)]
        if counted and pick < 0.5 and self.chance(0.4):
            return self.reset_chain(loops, depth, jumps)
        if loops and pick < 0.58:
            return [self.jump(loops, jumps)]
        if pick < 0.68:
            return [self.memory_write(loops)]
        if pick < 0.75 and depth < 4:
            then = self.block(depth + 1, loops, jumps, size=2)
            otherwise = self.block(depth + 1, loops, jumps, size=1) if self.chance(0.3) else []
            return [If(self.condition(loops), then, otherwise)]
        return [self.raise_or_lower(loops)]

    def block(self, depth, loops, jumps, size=None):
        count = size or self.random.choice([1, 1, 1, 2, 2, 3])
        statements = []
        for _ in range(count):
            if not loops:
                # A goto leaves the loop nest it is in, to a label after it.
                nest_jumps = [None]
                made = self.statement(depth, loops, nest_jumps)
                statements.extend(made)
                if nest_jumps[0]:
                    statements.append(Label(nest_jumps[0]))
            else:
                statements.extend(self.statement(depth, loops, jumps))
        return statements

    def reset_after_read(self):
        """An outer loop whose passes read a value that an inner loop
        raises, then set it anew, directly or through a second value, so
        that each pass after the first reads what the pass before it set:

            for (o = 0; o < m; o++) {
              for (j = 0; j < n; j++) v1 += 1;
              v0 = v1 - o;
              v1 = 10 - o;         (or v1 = v2 - o; v2 = p;)
              for (i = v0; i > 0; i--) a0 += 1;
            }

        The outer counter starts at 0 or 1, steps by 2 or counts down; the
        read adds the counter, takes it once or twice or leaves it out.
        Drawn from the stream of its own. The loop and its ResetShape."""
        draw = self.resets
        shape = ResetShape(draw.choice(RESET_OUTERS), draw.choice(list(RESET_READS)),
                           draw.choice(RESET_KINDS))
        limit = self.input(numeric=True, stream=draw)
        given = self.input(numeric=True, stream=draw)
        # An int counter meets an unsigned input in unsigned arithmetic,
        # where p - o wraps: there the counter is long.
        wide_inputs = {self.inputs[n.name].ctype for n in (limit, given)} & {"long", "unsigned"}
        ctype = "long" if wide_inputs or draw.random() < 0.2 else "int"
        counter = self.new_counter()
        outer = Name(counter, "counter", wide=ctype == "long")

        raised = self.new_chain_value(
            given if draw.random() < 0.5 else Const(draw.choice([0, 3, 10])))
        read = self.new_chain_value(Const(0))

        # The raise, in an inner loop up to an input, a constant or the
        # outer counter.
        pick = draw.random()
        bound = self.input(numeric=True, stream=draw) if pick < 0.5 else (
            outer if pick < 0.8 else Const(draw.choice([2, 3, 5])))
        raise_ctype = "long" if ctype == "long" or isinstance(bound, Name) and \
            bound.kind == "input" and self.inputs[bound.name].ctype in ("long", "unsigned") \
            else "int"
        raise_ = Assign(raised, "+=", Const(draw.choice([1, 1, 2])))
        raiser = Loop("for", self.new_counter(), raise_ctype, Const(0), "<", bound, Const(1),
                      False, [If(Nondet(), [raise_]) if draw.random() < 0.25 else raise_])

        factor = RESET_READS[shape.read]
        taken = outer if abs(factor) == 1 else Binary("*", Const(abs(factor)), outer)
        reading = Assign(read, "=", raised if factor == 0 else
                         Binary("+" if factor > 0 else "-", raised, taken))

        resets = []
        if shape.reset == "constant":
            resets.append(Assign(raised, "=", Const(draw.choice([0, 3, 10]))))
        elif shape.reset == "constant less counter":
            resets.append(Assign(raised, "=", Binary("-", Const(draw.choice([3, 10])), outer)))
        elif shape.reset == "counter":
            resets.append(Assign(raised, "=", outer))
        elif shape.reset == "input less counter":
            resets.append(Assign(raised, "=", Binary("-", given, outer)))
        elif shape.reset == "through":
            second = self.new_chain_value(given if draw.random() < 0.5 else Const(10))
            resets.append(Assign(raised, "=", Binary("-", second, outer)))
            resets.append(Assign(second, "=", draw.choice(
                [Const(0), Const(10), outer, Binary("-", given, outer)])))

        # The loop over the value read, after the reset or before it; its
        # body raises an accumulator of its own or the value again.
        if draw.random() < 0.6:
            user = Loop("for", self.new_counter(), "long", read, ">", Const(0), Const(1), True,
                        [])
        else:
            user = Loop("for", self.new_counter(), "long", Const(0), "<", read, Const(1), False,
                        [])
        if draw.random() < 0.8:
            user.body.append(Assign(self.new_accumulator("long", Const(0)), "+=", Const(1)))
        else:
            user.body.append(Assign(raised, "+=", Const(1)))

        body = [reading] + ([user] + resets if draw.random() < 0.3 else resets + [user])
        body.insert(0 if draw.random() < 0.7 else len(body), raiser)

        if shape.outer == "down":
            loop = Loop("for", counter, ctype, limit, draw.choice([">", ">="]), Const(0),
                        Const(1), True, body)
        else:
            loop = Loop("for", counter, ctype, Const(1 if shape.outer == "from 1" else 0),
                        draw.choice(["<", "<="]), limit,
                        Const(2 if shape.outer == "step 2" else 1), False, body)
        loop.style = draw.choice(["for", "for", "for", "while"])
        shape.loop = counter
        return loop, shape

    def add_resets(self, body):
        """Adds reset-after-read nests at places in body no deeper than
        two loops, so that no nest is deeper than four; the ResetShape of
        each."""
        shapes = []
        pick = self.resets.random()
        for _ in range(0 if pick < RESET_NONE else 1 if pick < RESET_ONE else 2):
            places = [(body, 0)] + [(s.body, d) for s, d in _loops_with_depth(body) if d <= 2]
            block = body if self.resets.random() < 0.6 else self.resets.choice(places)[0]
            loop, shape = self.reset_after_read()
            shape.statements.append(loop)
            block.insert(self.resets.randrange(len(block) + 1), loop)
            shapes.append(shape)
        return shapes

    # The later families after the reset-after-read nests. Each production
    # draws from its family's stream and gives a Shape: the statements to
    # add at one place of f's body.

    def add_family(self, body, family, production, draw=None, count=None):
        """Adds none, one or two productions of a family (count of them,
        drawn from draw, when given) at places in body that keep every nest
        within four loops; the Shape of each."""
        if draw is None:
            draw = self.streams[family]
            none, one = FAMILY_CHANCES[family]
            pick = draw.random()
            count = 0 if pick < none else 1 if pick < one else 2
        shapes = []
        for _ in range(count):
            shape = production(draw)
            depth = max([d for _, d in _loops_with_depth(shape.statements)] or [0])
            places = [body] + [s.body for s, d in _loops_with_depth(body) if d <= 4 - depth]
            block = body if draw.random() < 0.6 else draw.choice(places)
            at = draw.randrange(len(block) + 1)
            block[at:at] = shape.statements
            shapes.append(shape)
        return shapes

    def numbered(self, prefix):
        """A new name of a global, type or helper function of a later
        family: the prefix (one of GENERATED) and a number."""
        assert prefix in GENERATED
        self.numbers[prefix] += 1
        return "%s%d" % (prefix, self.numbers[prefix] - 1)

    def declare(self, name, text, includes=(), inputs=()):
        self.declarations[name] = Declaration(name, text, includes, inputs)
        return name

    def new_input(self, where, ctype):
        """A new input of f in a global, a static or a parameter."""
        prefix = {"param": "n", "global": "g", "static": "s"}[where]
        name = "%s%d" % (prefix, sum(1 for i in self.inputs.values() if i.where == where))
        self.inputs[name] = Input(name, ctype, where)
        return Name(name, "input")

    def memory_input(self, draw, ctype, exclude=()):
        """An input of f in memory whose address may be taken, of type
        ctype: one drawn before or a new global."""
        known = [i for i in self.inputs.values() if i.ctype == ctype and i.name not in exclude
                 and i.where in ("global", "static", "cell", "field")]
        if known and draw.random() < 0.5:
            return Name(draw.choice(sorted(known, key=lambda i: i.name)).name, "input")
        return self.new_input("global", ctype)

    def new_local(self, prefix, ctype, init):
        """A local of f of a later family that is no counter, accumulator
        or chain value: a structure, a pointer or an int whose address is
        taken."""
        name = "%s%d" % (prefix, sum(1 for n in self.locals if re.match(prefix + r"\d+$", n)))
        self.locals[name] = (ctype, init)
        return Name(name, "local")

    def small_value(self, draw):
        """An input or a small constant, drawn from draw."""
        if draw.random() < 0.7:
            return self.input(numeric=True, stream=draw)
        return Const(draw.choice([0, 1, 2, 3, 5, 10]))

    # Memory that the compiler lays out otherwise than its C type says:
    # globals of structures with bit-fields, unions set through a smaller
    # member, padding, arrays of structures and arrays of arrays, read by
    # their own type and through pointers to other structure and row
    # types; and helpers whose parameters the compiled function passes as
    # other arguments.

    def layout_production(self, draw):
        """A loop over a cell of a layout global, or a call of a helper
        with lowered parameters."""
        if draw.random() < 0.3:
            return self.lowered_call(draw)
        return self.layout_read(draw)

    def layout_struct(self, draw, form, name):
        """A structure type of one of STRUCTURE_FORMS, its tags made from
        the name of its global."""
        def scalars(names):
            return [Scalar(n, draw.choice(SCALAR_TYPES)) for n in names]
        if form == "bit-fields":
            fields = [BitField(n, draw.choice(["int", "unsigned"]), draw.randint(4, 8))
                      for n in "abx"[:draw.choice([1, 2, 3])]]
            members = fields + scalars(draw.choice(["cd", "cde"]))
        elif form == "union":
            union, through = draw.choice(UNIONS)
            members = [Scalar("a", "int"), Union("u", name + "_u", union, through)] + \
                scalars("bz")
        elif form == "padding":
            members = [Scalar("c", "char"), Scalar("l", "long"), Scalar("s", "short"),
                       Scalar("k", draw.choice(["int", "unsigned"]))]
            draw.shuffle(members)
            if draw.random() < 0.5:
                inner = Struct(name + "_in", [Scalar("c", "char"),
                                              Scalar("i", draw.choice(["int", "long"]))])
                members.insert(draw.randrange(len(members) + 1), Nested("in", inner))
        else:
            members = [Scalar(n, "int") for n in "abc"]
        return Struct(name + "_t", members)

    def layout_global(self, draw, form):
        """A new global of one of LAYOUT_FORMS with an initialiser that
        sets every member, so that the compiler lays it out by the
        initialiser's values (a byte of bit-fields, a union's member and
        its padding, elements of differing types, trailing zeros)."""
        name = self.numbered(LAYOUT_PREFIXES[form])

        def value(_):
            return draw.randint(1, 7)
        width = None
        if form == "rows":
            rows, width = draw.choice([2, 3]), draw.choice([3, 4, 5])
            cells = [("[%d][%d]" % (r, c), 4 * (r * width + c), "int")
                     for r in range(rows) for c in range(width)]
            init = ", ".join("{ %s }" % ", ".join(str(value(None)) for _ in range(
                draw.randint(1, width))) for _ in range(rows))
            text = "_Alignas(8) int %s[%d][%d] = { %s };" % (name, rows, width, init)
        elif form == "sparse array":
            count = draw.choice([6, 8, 12])
            cells = [("[%d]" % k, 4 * k, "int") for k in range(count)]
            text = "_Alignas(8) int %s[%d] = { %s };" % (name, count, ", ".join(
                str(value(None)) for _ in range(draw.randint(1, 3))))
        else:
            element = draw.choice(STRUCTURE_FORMS) if form == "array of structures" else form
            struct = self.layout_struct(draw, element, name)
            size, _, member_cells = c_layout.layout(struct)
            if form == "array of structures":
                count = draw.choice([2, 3, 4])
                cells = [("[%d]%s" % (k, path), k * size + offset, ctype)
                         for k in range(count) for path, offset, ctype in member_cells]
                unions = [m for m in struct.members if isinstance(m, Union)]
                inits = [c_layout.initialiser(struct, value, {
                    "." + u.name: draw.choice(u.members)[0] for u in unions})
                    for _ in range(count)]
                declaration = "_Alignas(8) struct %s %s[%d] = { %s };" % (
                    struct.tag, name, count, ", ".join(inits))
            else:
                cells = member_cells
                declaration = "_Alignas(8) struct %s %s = %s;" % (
                    struct.tag, name, c_layout.initialiser(struct, value))
            text = "\n".join(c_layout.definitions(struct) + [declaration])
        self.declare(name, text)
        holder = LayoutGlobal(name, form, cells, width)
        self.layouts.append(holder)
        return holder

    def view_type(self, draw, offset, ctype):
        """A structure type with a member of type ctype at offset in one of
        its elements: (tag, element, member)."""
        members = [Scalar(n, ctype if t == "int" else t) for t, n in draw.choice(VIEW_TYPES)]
        tag = self.numbered("view") + "_t"
        size, _, cells = c_layout.layout(Struct(tag, members))
        places = [((offset - at) // size, path[1:]) for path, at, t in cells
                  if t == ctype and at <= offset and (offset - at) % size == 0]
        if not places:
            # Bytes to skip, then the member.
            members = [Array("skip", "char", offset), Scalar("y", ctype)]
            places = [(0, "y")]
        element, member = draw.choice(places)
        self.declare(tag, c_layout.definitions(Struct(tag, members))[-1])
        return tag, element, member

    def layout_read(self, draw):
        """A loop, or a nest of two, whose limit is a cell of a layout
        global, read by its own type or through a pointer to another
        structure or row type."""
        if self.layouts and draw.random() < 0.35:
            holder = draw.choice(self.layouts)
        else:
            holder = self.layout_global(draw, draw.choice(LAYOUT_FORMS))
        read = draw.choice(LAYOUT_READS)
        cells = holder.cells
        if read != "own type":
            # Another type reads only the int and unsigned cells.
            cells = [c for c in cells if c[2] in ("int", "unsigned")]
            if not cells:
                read, cells = "own type", holder.cells
        access, offset, ctype = draw.choice(cells)
        name = holder.name + access
        self.inputs.setdefault(name, Input(name, ctype, "layout"))
        seen = ctype
        if read == "own type":
            value = Name(name, "input")
        else:
            # Now and then the view reads the cell in the other sign.
            if draw.random() < 0.15:
                seen = {"int": "unsigned", "unsigned": "int"}[ctype]
            value = self.view(draw, holder, read, offset, seen, name)
        counter_type = "long" if seen in ("long", "unsigned") else "int"
        accumulator = self.new_accumulator("long", Const(0))
        body = [Assign(accumulator, "+=", Const(1))]
        pick = draw.random()
        if pick < 0.45:
            loop = Loop("for", self.new_counter(), counter_type, Const(0), draw.choice(["<", "<="]),
                        value, Const(1), False, body)
        elif pick < 0.75:
            loop = Loop("for", self.new_counter(), counter_type, value, draw.choice([">", ">="]),
                        Const(0), Const(1), True, body)
        else:
            start = self.input(numeric=True, stream=draw)
            if self.inputs[start.name].ctype in ("long", "unsigned"):
                counter_type = "long"
            loop = Loop("for", self.new_counter(), counter_type, start, "<", value, Const(1),
                        False, body)
        if draw.random() < 0.4:
            loop = Loop("for", self.new_counter(), "long", Const(0), "<", self.small_value(draw),
                        Const(1), False, [loop])
        return Shape("layouts", [loop], form=holder.form, read=read)

    def view(self, draw, holder, read, offset, ctype, name):
        """The read of the cell at offset of holder through another type."""
        # The address of the whole global: the compiler takes an element
        # of an array, as the other type indexes it, to lie past its end.
        base = AddressOf(Name(holder.name, "global"))
        if read == "other row":
            width = draw.choice([w for w in (2, 3, 5, 6) if w != holder.width])
            row, column = divmod(offset // 4, width)
            return View(name, "((%s (*)[%d])%s)[%d][%d]" % (ctype, width, base.text(), row,
                                                             column))
        tag, element, member = self.view_type(draw, offset, ctype)
        pointer = "((struct %s *)%s)" % (tag, base.text())
        through = []
        if read == "pointer to other structure":
            local = self.new_local("pv", "struct %s *" % tag, Cast("struct %s *" % tag, base))
            pointer = local.name
            through.append(local.name)
        access = "%s[%d].%s" % (pointer, element, member) if element else "%s->%s" % (
            pointer, member)
        return View(name, access, through)

    def lowered_call(self, draw):
        """A helper whose structure, complex or empty parameter, or
        structure result, the compiled function passes as other arguments
        than its C parameters, beside pointer, int and unsigned parameters
        (the int pointer tied to the unsigned one where it is null); each
        loops over what it is given. f calls it once and loops over its
        result."""
        lowering = draw.choice(LOWERINGS)
        helper = self.numbered("lowered")
        tag = helper + "_t"
        others = draw.sample(LOWERED_PARAMETERS, draw.choice([2, 3, 4]))
        names = [n for _, n in others]
        count = "r.a" if lowering == "result" else "c"
        lines = ["  struct %s r = { 0, 0, 0 };" % tag if lowering == "result" else "  long c = 0;"]
        if "p" in names and "q" in names:
            lines.append("  if (!q)\n    q = (int *)p;")
        if "p" in names:
            lines.append("  for (int i = *p; i < 0; i++)\n    %s++;" % count)
        elif "q" in names:
            lines.append("  for (int i = 0; i < *q; i++)\n    %s++;" % count)
        if "k" in names:
            lines.append("  for (int i = k; i > 0; i--)\n    %s++;" % count)
        if "n" in names:
            lines.append("  for (unsigned u = 0; u < n; u++)\n    %s++;" % count)
        parameters = ["%s%s%s" % (t, "" if t.endswith("*") else " ", n) for t, n in others]
        arguments = []
        structure = LOWERED_STRUCTURES.get(lowering, [])
        if lowering != "result":
            kind = "_Complex double" if lowering == "complex" else "struct %s" % tag
            position = draw.randrange(len(parameters) + 1)
            parameters.insert(position, "%s s" % kind)
            if lowering == "complex":
                arguments_at = (position, Const(draw.choice([0, 2])))
            else:
                items = [self.small_value(draw) if member in ("lo", "hi") else Const(1)
                         for _, member in structure]
                local = self.new_local("sv", kind, Braced(items))
                arguments_at = (position, local)
            if "hi" in [m for _, m in structure]:
                start = "s.lo" if "lo" in [m for _, m in structure] else "0"
                lines.append("  for (long i = %s; i < s.hi; i++)\n    %s++;" % (start, count))
        if "q" in names:
            lines.append("  if (q)\n    *q = (int)%s;" % count)
        lines.append("  return %s;" % ("r" if lowering == "result" else "c"))
        if lowering in LOWERED_STRUCTURES:
            members = structure
            self.declare(tag, "struct %s { %s};" % (tag, "".join(
                "%s %s; " % m for m in members)))
        self.declare(helper, "static %s %s(%s) {\n%s\n}" % (
            "struct %s" % tag if lowering == "result" else "long", helper,
            ", ".join(parameters), "\n".join(lines)))

        cell = self.memory_input(draw, "unsigned") if "p" in names else None
        for _, name in others:
            if name == "p":
                arguments.append(AddressOf(cell))
            elif name == "q":
                pick = draw.random()
                if cell is not None and pick < 0.4:
                    arguments.append(Const(0))
                elif cell is not None and pick < 0.7:
                    arguments.append(Cast("int *", AddressOf(cell)))
                else:
                    arguments.append(AddressOf(self.memory_input(draw, "int")))
            else:
                arguments.append(self.small_value(draw))
        if lowering != "result":
            arguments.insert(*arguments_at)
        result = self.new_chain_value(Const(0))
        call = Assign(result, "=", CallValue(helper, arguments,
                                             "a" if lowering == "result" else None))
        accumulator = self.new_accumulator("long", Const(0))
        loop = Loop("for", self.new_counter(), "long", Const(0), "<", result, Const(1), False,
                    [Assign(accumulator, "+=", Const(1))])
        return Shape("layouts", [call, loop], lowering=lowering)

    # Values handed around a loop: outer counters stepped by inner loops,
    # guards on a drained value, division, remainders and shifts of values
    # that may be negative, swaps, rotations, hand-offs and resets, some on
    # some passes only. Every value is long and is set from one value at
    # most, plus a counter or a constant, so that none grows faster than
    # the loops run.

    def handed_nest(self, draw):
        """An outer loop whose passes hand values around and drain them."""
        moves = draw.sample(HANDED_MOVES, draw.choice([1, 1, 2, 2, 3]))
        down = draw.random() < 0.25
        limit = self.small_value(draw)
        counter = self.new_counter()
        outer = Name(counter, "counter", wide=True)
        values = [self.new_chain_value(self.small_value(draw)) for _ in range(draw.choice([2, 3]))]
        accumulator = self.new_accumulator("long", Const(0))
        shape = Shape("handed", [])
        body = []
        for move in moves:
            shape.note("move", move)
            body.extend(self.handed_move(draw, move, outer, down, values, accumulator, shape))
        if down:
            loop = Loop("for", counter, "long", limit, draw.choice([">", ">="]), Const(0), Const(1),
                        True, body)
        else:
            loop = Loop("for", counter, "long", Const(0), draw.choice(["<", "<="]), limit,
                        Const(1), False, body)
        loop.style = draw.choice(["for", "for", "while"])
        shape.statements.append(loop)
        return shape

    def drain_of(self, read, accumulator, inner=()):
        """for (i = read; i > 0; i--) { accumulator += 1; inner }"""
        loop = Loop("for", self.new_counter(), "long", read, ">", Const(0), Const(1), True,
                    [Assign(accumulator, "+=", Const(1))])
        loop.body.extend(inner(Name(loop.counter, "counter", wide=True)) if inner else [])
        return loop

    def raise_of(self, draw, target, by, outer):
        """for (k = 0; k < bound; k++) target += by; bound an input, a
        constant or the outer counter."""
        bound = outer if outer is not None and draw.random() < 0.25 else self.small_value(draw)
        operator = "+=" if by > 0 else "-="
        return Loop("for", self.new_counter(), "long", Const(0), "<", bound, Const(1), False,
                    [Assign(target, operator, Const(abs(by)))])

    def handed_move(self, draw, move, outer, down, values, accumulator, shape):
        a, b = draw.sample(values, 2)
        if move == "stepped counter":
            # Not up to the counter it steps, which it would never reach.
            step = self.raise_of(draw, outer, -1 if down else draw.choice([1, 1, 2]), None)
            if draw.random() < 0.3:
                step.body = [If(Nondet(), step.body)]
            if draw.random() < 0.5:
                return [step, self.drain_of(outer, accumulator)]
            return [step, Assign(a, "=", outer), self.drain_of(a, accumulator)]
        if move == "guarded":
            raise_ = self.raise_of(draw, a, 1, outer) if draw.random() < 0.7 else \
                Assign(a, "+=", outer)
            guard = Binary(draw.choice(["<", "<="]), a, Const(draw.choice([3, 10])))
            return [If(guard, [raise_, self.drain_of(a, accumulator)])]
        if move == "arithmetic":
            kind = shape.note("arithmetic", draw.choice(ARITHMETIC))
            raise_ = self.raise_of(draw, a, 1, outer)
            if kind == "negated":
                return [self.raise_of(draw, a, -1, outer),
                        self.drain_of(Unary("-", a), accumulator)]
            if kind == "remainder count":
                read = Binary("%", a, Const(draw.choice([2, 3, 5])))
                given = self.small_value(draw)
                return [self.drain_of(read, accumulator), Assign(a, "=", Binary("-", given, outer))]
            operator, amount = {"halved": ("/", [2, 3]), "remainder": ("%", [2, 3, 4]),
                                "shifted": (">>", [1, 2])}[kind]
            statements = [raise_, self.drain_of(a, accumulator),
                          Assign(a, "=", Binary(operator, a, Const(draw.choice(amount))))]
            turn = draw.randrange(3)
            return statements[turn:] + statements[:turn]
        if move == "handed":
            kind = shape.note("handing", draw.choice(HANDINGS))
            if kind == "branches":
                return [If(Nondet(), [Assign(a, "=", b)], [Assign(b, "=", Binary("-", a, outer))]),
                        self.drain_of(b, accumulator)]
            if kind in ("swap", "rotation"):
                kept = self.new_chain_value(Const(0))
                turn = values if kind == "rotation" else [a, b]
                moved = [Assign(kept, "=", turn[0])] + [
                    Assign(x, "=", y) for x, y in zip(turn, turn[1:])] + [
                    Assign(turn[-1], "=", kept)]
                return [self.raise_of(draw, a, 1, outer)] + moved + [self.drain_of(b, accumulator)]
            if kind == "hand-off":
                return [Assign(b, "=", a), Assign(a, "=", Const(0)),
                        self.raise_of(draw, a, 1, outer), self.drain_of(b, accumulator)]
            if kind == "reset":
                return [Assign(a, "=", outer), self.drain_of(b, accumulator, lambda j: [
                    Assign(b, "=", Binary("+", a, j)), Assign(a, "=", Const(0))])]
            return [self.drain_of(a, accumulator, lambda j: [
                Assign(b, "=", draw.choice([j, Binary("-", j, outer)]))]),
                self.drain_of(b, accumulator)]
        # "some passes": a reset on some passes, a raise on every one.
        return [self.drain_of(Binary("-", a, outer), accumulator),
                If(Nondet(), [Assign(a, "=", Binary("-", a, outer))]),
                self.raise_of(draw, a, 1, outer)]

    # Calls inside loops to helpers that write through pointers of several
    # origins, to the loop's limit or elsewhere.

    def callee_nest(self, draw):
        """A loop up to int memory that calls a helper on one pass (or, to
        lower, on every pass) which writes through a pointer of one of
        CALLEE_ORIGINS, to the limit or to other memory."""
        origin = draw.choice(CALLEE_ORIGINS)
        reaches = draw.random() < 0.6
        if origin != "global" and draw.random() < 0.25:
            limit = self.new_local("lim", "int", self.small_value(draw))
        else:
            limit = self.memory_input(draw, "int")
        other = self.memory_input(draw, "int", exclude=[limit.name])
        target = limit if reaches else other
        lower = draw.random() < 0.2
        helper, setup, arguments = self.callee_helper(draw, origin, target, other)
        call = Invoke(helper, arguments + [Const(-1 if lower else draw.choice([100, 100, 3]))])
        counter = self.new_counter()
        accumulator = self.new_accumulator("long", Const(0))
        body = [call if lower else If(Binary("==", Name(counter, "counter"),
                                             Const(draw.choice([0, 0, 1, 2]))), [call]),
                Assign(accumulator, "+=", Const(1))]
        loop = Loop(draw.choice(["for", "for", "while"]), counter, "int", Const(0), "<", limit,
                    Const(1), False, body)
        if draw.random() < 0.3:
            loop = Loop("for", self.new_counter(), "long", Const(0), "<", self.small_value(draw),
                        Const(1), False, [loop])
        return Shape("callees", setup + [loop], origin=origin, reaches=reaches)

    def callee_helper(self, draw, origin, target, other):
        """The helper that writes through a pointer of the origin to
        target: its name, the statements f runs first, and the arguments
        before the amount."""
        helper = self.numbered("raise")
        address = AddressOf(target)
        setup, arguments, includes, inputs = [], [], [], []
        if origin == "parameter":
            text, arguments = "static void %s(int *p, int d) { *p += d; }", [address]
        elif origin == "global":
            text = "static void %%s(int d) { %s += d; }" % target.text()
            inputs = [target.name]
        elif origin in ("loaded", "pointer to pointer"):
            pointer = self.numbered("pointer")
            self.declare(pointer, "int *%s;" % pointer)
            setup = [Assign(Name(pointer, "global"), "=", address)]
            if origin == "loaded":
                text = "static void %%s(int d) { *%s += d; }" % pointer
            else:
                text = "static void %s(int **p, int d) { **p += d; }"
                arguments = [AddressOf(Name(pointer, "global"))]
        elif origin == "exchange":
            text = ("static void %s(int *p, int d) {\n  _Atomic(int *) slot = p;\n"
                    "  int *w = atomic_exchange(&slot, p);\n  *w += d;\n}")
            arguments, includes = [address], ["stdatomic.h"]
        elif origin == "fetch-add":
            text = ("static void %s(int *p, int d) {\n  _Atomic(intptr_t) slot = (intptr_t)p;\n"
                    "  int *w = (int *)atomic_fetch_add(&slot, 0);\n  *w += d;\n}")
            arguments, includes = [address], ["stdatomic.h", "stdint.h"]
        elif origin == "compare-exchange":
            text = ("static void %s(int *p, int d) {\n  _Atomic(int *) slot = p;\n"
                    "  int *expected = p;\n"
                    "  atomic_compare_exchange_strong(&slot, &expected, p);\n  *expected += d;\n}")
            arguments, includes = [address], ["stdatomic.h"]
        elif origin == "atomic slot":
            slot = self.numbered("slot")
            self.declare(slot, "_Atomic(int *) %s;" % slot, ["stdatomic.h"])
            setup = [Invoke("atomic_store", [AddressOf(Name(slot, "global")), address])]
            if draw.random() < 0.5:
                text = "static void %%s(int d) {\n  int *w = atomic_load(&%s);\n  *w += d;\n}" % slot
            else:
                text = ("static void %%s(int d) {\n  int *w = atomic_exchange(&%s, 0);\n"
                        "  *w += d;\n  atomic_store(&%s, w);\n}") % (slot, slot)
            includes = ["stdatomic.h"]
        elif origin == "integer parameter":
            text = "static void %s(intptr_t address, int d) { *(int *)address += d; }"
            arguments, includes = [Cast("intptr_t", address)], ["stdint.h"]
        elif origin == "integer global":
            integer = self.numbered("address")
            self.declare(integer, "intptr_t %s;" % integer, ["stdint.h"])
            setup = [Assign(Name(integer, "global"), "=", Cast("intptr_t", address))]
            text = "static void %%s(int d) { *(int *)%s += d; }" % integer
        elif origin == "returned":
            pick = self.numbered("pick")
            self.declare(pick, "static int *%s(int *p) { return p; }" % pick)
            text = "static void %%s(int *p, int d) { *%s(p) += d; }" % pick
            arguments = [address]
        else:
            text = "static void %s(int *p, int *q, int d) {\n  int *w = d > 0 ? p : q;\n  *w += d;\n}"
            arguments = [address, AddressOf(other)]
        self.declare(helper, text % helper, includes, inputs)
        return helper, setup, arguments

    # Limits and control that change outside f's own steps, and memory read
    # through other types: atomic limits, setjmp and longjmp, int vectors
    # read by element, unions of a vector and an array.

    def outside_production(self, draw):
        pick = draw.random()
        if pick < 0.3:
            return self.atomic_limit(draw)
        if pick < 0.6:
            return self.jumped_nest(draw)
        return self.vector_read(draw)

    def layout_input(self, name):
        """An int input of f in a global of a later family that the family
        declares, named by its access ("vec0[1]", "level0")."""
        self.inputs.setdefault(name, Input(name, "int", "layout"))
        return Name(name, "input")

    def atomic_limit(self, draw):
        """A loop up to an atomic int global, read by atomic_load of an
        order, or plainly; on one pass the loop may add to it atomically."""
        level = self.numbered("level")
        declared = draw.choice(["_Atomic int", "atomic_int"])
        self.declare(level, "%s %s;" % (declared, level), ["stdatomic.h"], [level])
        self.layout_input(level)
        read = draw.choice(ATOMIC_READS)
        value = Name(level, "input")
        if read == "atomic_load":
            value = CallValue(read, [AddressOf(value)])
        elif read != "plain":
            value = CallValue("atomic_load_explicit", [AddressOf(value), Name(read, "order")])
        counter = self.new_counter()
        accumulator = self.new_accumulator("long", Const(0))
        body = [Assign(accumulator, "+=", Const(1))]
        write = draw.choice(ATOMIC_WRITES)
        if write != "none":
            function = "atomic_fetch_add" if write == "fetch-add" else "atomic_store"
            amount = Const(draw.choice([1, 2, 5])) if write == "fetch-add" else \
                self.small_value(draw)
            body.append(If(Binary("==", Name(counter, "counter"), Const(draw.choice([0, 1, 2]))),
                           [Invoke(function, [AddressOf(Name(level, "global")), amount])]))
        if draw.random() < 0.7:
            loop = Loop(draw.choice(["for", "for", "while"]), counter, "int", Const(0),
                        draw.choice(["<", "<="]), value, Const(1), False, body)
        else:
            loop = Loop("for", counter, "long", value, ">", Const(0), Const(1), True, body)
        if draw.random() < 0.3:
            loop = Loop("for", self.new_counter(), "long", Const(0), "<", self.small_value(draw),
                        Const(1), False, [loop])
        return Shape("outside", [loop], kind="atomic limit", read=read, write=write)

    def jumped_nest(self, draw):
        """setjmp before a loop or inside an outer loop, and a longjmp back
        after the loop or from a callee inside it, at most three times a
        run (a global counts the returns):

            rounds0 = 0;
            setjmp(env0);
            rounds0 += 1;
            for (long i = 0; i < n; i++) { a += 1; jump0(i); }
            if (rounds0 < 3) longjmp(env0, 1);
        """
        env = self.numbered("env")
        rounds = self.numbered("rounds")
        self.declare(env, "static jmp_buf %s;" % env, ["setjmp.h"])
        self.declare(rounds, "static int %s;" % rounds)
        place = draw.choice(JUMP_PLACES)
        jump = draw.choice(JUMP_FROM)
        times = draw.choice([2, 3, 4])
        again = Binary("<", Name(rounds, "global"), Const(times))
        longjmp = Invoke("longjmp", [Name(env, "global"), Const(1)])
        counter = self.new_counter()
        accumulator = self.new_accumulator("long", Const(0))
        inner = Loop("for", counter, "long", Const(0), draw.choice(["<", "<="]),
                     self.small_value(draw), Const(1), False, [Assign(accumulator, "+=", Const(1))])
        if jump == "from a callee inside the loop":
            helper = self.numbered("jump")
            at = draw.choice([0, 1, 2])
            self.declare(helper, "static void %s(long k) {\n  if (k == %d && %s < %d)\n"
                         "    longjmp(%s, 1);\n}" % (helper, at, rounds, times, env))
            inner.body.append(Invoke(helper, [Name(counter, "counter")]))
            after = []
        else:
            after = [If(again, [longjmp])]
        jumped = [Invoke("setjmp", [Name(env, "global")]),
                  Assign(Name(rounds, "global"), "+=", Const(1)), inner] + after
        statements = [Assign(Name(rounds, "global"), "=", Const(0))]
        if place == "inside an outer loop":
            statements.append(Loop("for", self.new_counter(), "long", Const(0), "<",
                                   self.small_value(draw), Const(1), False, jumped))
        else:
            statements.extend(jumped)
        return Shape("outside", statements, kind="setjmp", place=place, jump=jump)

    def vector_read(self, draw):
        """A loop over elements of an int vector read through (int *): of a
        global vector, of the fields after a vector at the start of a
        structure, or of a union of a vector and int[4], up to a difference
        of two elements or raising one element up to another."""
        form = draw.choice(VECTOR_FORMS)
        vector = self.numbered("vec")
        values = [draw.randint(-2, 9) for _ in range(4)]
        texts = ["typedef int %s_t __attribute__((vector_size(16)));" % vector]
        # The inputs are the cells by an access whose address C can take:
        # an element of a vector has none.
        if form == "global vector":
            name = vector
            texts.append("%s_t %s = { %s };" % (vector, name, ", ".join(map(str, values))))
            cells = ["((int *)&%s)[%d]" % (name, k) for k in range(4)]
            reads = cells
        elif form == "field after a vector":
            name = vector + "_s"
            texts.append("struct %s_t { %s_t v; int x; int y; } %s = { { %s }, %d, %d };" % (
                name, vector, name, ", ".join(map(str, values)), draw.randint(-2, 3),
                draw.randint(0, 9)))
            cells = ["((int *)&%s.v)[%d]" % (name, k) for k in range(4)] + [
                "%s.x" % name, "%s.y" % name]
            reads = ["((int *)&%s)[%d]" % (name, k) for k in range(6)]
        else:
            name = vector + "_u"
            texts.append("union %s_t { %s_t v; int i[4]; } %s = { { %s } };" % (
                name, vector, name, ", ".join(map(str, values))))
            cells = ["%s.i[%d]" % (name, k) for k in range(4)]
            # Two members of the union in one guard, now and then.
            reads = list(cells)
            if draw.random() < 0.5:
                reads[1] = "((int *)&%s.v)[1]" % name
        self.declare(name, "\n".join(texts), inputs=cells)
        for cell in cells:
            self.layout_input(cell)
        first, second = draw.sample(range(len(reads)), 2)
        low, high = View(cells[first], reads[first]), View(cells[second], reads[second])
        accumulator = self.new_accumulator("long", Const(0))
        body = [Assign(accumulator, "+=", Const(1))]
        loop_kind = draw.choice(VECTOR_LOOPS)
        if loop_kind == "difference":
            loop = Loop("for", self.new_counter(), "int", Const(0), "<", Binary("-", high, low),
                        Const(1), False, body)
        else:
            # The element raised is an int cell in memory: the counter.
            loop = Loop("while", low.text(), None, None, "<", high, Const(1), False, body,
                        declared=False, name=self.new_counter("d"))
        return Shape("outside", [loop], kind="vector", form=form, loop=loop_kind)

    # Inner loops that hand their counter back to an outer value and raise
    # it, negated hand-offs, and sums halved inside drains. Every value is
    # long; each raise is by a constant a pass, within the outer loop's
    # passes.

    def raised_nest(self, draw):
        kind = draw.choice(RAISED_KINDS)
        limit = self.small_value(draw)
        counter = self.new_counter()
        outer = Name(counter, "counter", wide=True)
        accumulator = self.new_accumulator("long", Const(0))
        a = self.new_chain_value(self.small_value(draw))
        b = self.new_chain_value(Const(draw.choice([0, 1, 2])))

        def count():
            return Assign(accumulator, "+=", Const(1))

        def down_from(start, body):
            loop = Loop("for", self.new_counter(), "long", start, ">", Const(0), Const(1), True,
                        [])
            loop.body = body(Name(loop.counter, "counter", wide=True))
            return loop
        if kind == "copy from value plus k":
            # for (i = a + k; i > 0; i--) if (i > a) a = i;
            body = [self.drain_of(a, accumulator),
                    down_from(Binary("+", a, Const(draw.choice([1, 1, 2]))),
                              lambda i: [If(Binary(">", i, a), [Assign(a, "=", i)])])]
        elif kind == "raised through max":
            body = [If(Binary(">", b, a), [Assign(a, "=", b)]),
                    down_from(Binary("+", a, Const(1)),
                              lambda i: [count(), If(Binary(">", i, b), [Assign(b, "=", i)])])]
        elif kind == "on even passes":
            body = [If(Binary("==", Binary("&", outer, Const(1)), Const(0)),
                       [Assign(a, "+=", Const(1))]),
                    down_from(Binary("-", a, Const(1)), lambda i: [
                        count(), If(Binary(">", Nondet(), Const(draw.choice([0, 5, 12]))),
                                    [Assign(a, "=", i)])])]
        elif kind == "negated hand-off":
            body = [If(Nondet(), [Assign(a, "=", Unary("-", b))], [Assign(b, "=", a)]),
                    self.drain_of(a, accumulator)]
        else:
            return self.halved_sum(draw, a, accumulator)
        if draw.random() < 0.3:
            loop = Loop("for", counter, "long", limit, ">", Const(0), Const(1), True, body)
        else:
            loop = Loop(draw.choice(["for", "for", "while"]), counter, "long", Const(0),
                        draw.choice(["<", "<="]), limit, Const(1), False, body)
        return Shape("raised", [loop], kind=kind)

    def halved_sum(self, draw, x, accumulator):
        """A drain of x that sums its passes and sets x from half the sum,
        with an inner loop up to a remainder of x, stepping by 3:

            while (x > 0) {
              o += 1;
              if (o > 20) break;
              t += o;
              for (i = 0; i < x % 5; i += 3) a += 1;
              x = t / 2 - x / 3;
              x--;
            }
        """
        passes = self.new_chain_value(Const(0))
        total = self.new_chain_value(Const(0))
        inner = Loop("for", self.new_counter(), "long", Const(0), "<",
                     Binary("%", x, Const(draw.choice([3, 5]))), Const(draw.choice([1, 3])),
                     False, [Assign(accumulator, "+=", Const(1))])
        halved = Binary("-", Binary("/", total, Const(2)), Binary("/", x, Const(3)))
        body = [Assign(passes, "+=", Const(1)),
                If(Binary(">", passes, Const(20)), [Jump("break")]),
                Assign(total, "+=", passes), inner, Assign(x, "=", halved)]
        loop = Loop("while", x.name, None, None, ">", Const(0), Const(1), True, body,
                    declared=False, name=self.new_counter("d"))
        statements = [Assign(x, "=", Unary("-", x))] if draw.random() < 0.5 else []
        return Shape("raised", statements + [loop], kind="halved sum")

    # Loops with a switch whose labels share a body that restarts the loop,
    # steps it back or raises a value a later loop drains, on values of the
    # counter or on unsigned values that wrap. One label of that body is
    # reached (its place among the labels drawn); the others may never be.

    def switch_nest(self, draw):
        subject = draw.choice(SWITCH_SUBJECTS)
        shape = Shape("switches", [], subject=subject, labels=draw.choice(SWITCH_LABELS),
                      order=draw.choice(SWITCH_ORDERS), body=draw.choice(SWITCH_BODIES))
        counter = self.new_counter()
        accumulator = self.new_accumulator("long", Const(0))
        on_counter = subject in ("distance", "remainder")
        if on_counter:
            limit = self.small_value(draw)
            start = self.small_value(draw) if draw.random() < 0.3 else Const(0)
        else:
            limit = Const(draw.choice([4, 6, 10])) if draw.random() < 0.7 else \
                self.small_value(draw)
            start = Const(0)
        types = {self.inputs[n.name].ctype for n in names_in(limit) + names_in(start)}
        ctype = "long" if types & {"long", "unsigned"} else "int"
        if on_counter and "unsigned" in types and "long" not in types and draw.random() < 0.5:
            ctype = "unsigned"
        i = Name(counter, "counter", wide=ctype == "long")
        value, reached, others, unsigned = self.switch_subject(draw, subject, i, limit,
                                                               ctype == "unsigned")
        arms, active = self.switch_arms(draw, shape, reached, others, unsigned, accumulator, i)
        switch = Switch(value, arms, unsigned)
        after = self.switch_body(draw, shape, arms, active, i, start)
        inside = switch
        if not on_counter:
            # On one pass, near the end where the limit is known.
            at = limit.value - 1 if isinstance(limit, Const) else draw.choice([0, 1, 2])
            inside = If(Binary("==", i, Const(at)), [switch])
        body = [Assign(accumulator, "+=", Const(1)), inside]
        if draw.random() < 0.3:
            body.reverse()
        loop = Loop(draw.choice(["for", "for", "while"]), counter, ctype, start, "<", limit,
                    Const(1), False, body)
        shape.statements.extend([loop] + after)
        return shape

    def switch_subject(self, draw, subject, i, limit, unsigned_counter):
        """The value a switch reads, the values it takes that a label's body
        depends on, other values for labels, and whether it is unsigned."""
        if subject == "distance":
            # limit - i is 1 on the last pass, never 0 or below.
            return Binary("-", limit, i), [1, 2, 3], [0, -1, -3], unsigned_counter
        if subject == "remainder":
            modulus = draw.choice([3, 4])
            return Binary("%", i, Const(modulus)), list(range(1, modulus)), [
                0, modulus, modulus + 2, -1], unsigned_counter
        x = self.input(numeric=True, stream=draw)
        if subject == "shift":
            amount = draw.choice([28, 30, 31])
            # The bits of x beyond 32 - amount fall away: 16 << 28 is 0.
            return Binary("<<", Cast("unsigned", x), Const(amount)), [0], [
                1 << amount, (3 << amount) % 2 ** 32, 1], True
        if subject == "product":
            factor = draw.choice([2147483648, 65536, 4294967295])
            values = sorted({k * factor % 2 ** 32 for k in range(3)})
            return Binary("*", Cast("unsigned", x), Const(factor, "u")), values[:1], \
                values[1:] + [7], True
        if subject == "narrow":
            if draw.random() < 0.5:
                add = draw.choice([250, 254])
                return Cast("unsigned char", Binary("+", x, Const(add))), [0, 1], [
                    add, 255, 256], False
            return Cast("signed char", Binary("*", x, Const(64))), [-128, 0], [64, -64, 128], False
        # "largest": the unsigned value of -1, or of 0 less 1.
        value = Cast("unsigned", x)
        if draw.random() < 0.4:
            value = Binary("-", value, Const(1, "u"))
        return value, [4294967295], [4294967294, 0, 2147483648], True

    def switch_arms(self, draw, shape, reached, others, unsigned, accumulator, i):
        """The arms, in a drawn order, and among them the one whose body
        the production fills (empty as yet), with a reached value among its
        labels written as the shape says; the others take values left."""
        if unsigned:
            reached = [v % 2 ** 32 for v in reached]
            others = [v % 2 ** 32 for v in others]
        key = draw.choice(reached)
        pool = [v for v in dict.fromkeys(reached + others) if v != key]
        draw.shuffle(pool)
        kind, order = shape.variants["labels"][0], shape.variants["order"][0]
        if kind == "range":
            # A few values up to the reached one, or on from it.
            width = draw.choice([1, 2, 3])
            low = key if order == "reached first" else key - width
            high = low + width
            if unsigned and low < 0:
                low, high = key, key + width
            if high > 4294967295:
                low, high = key - width, key
            labels = [(low, high)]
            pool = [v for v in pool if not low <= v <= high]
        else:
            labels = [key]
        extra = pool[:draw.choice([0, 1, 2] if kind == "range" else [1, 1, 2])]
        pool = pool[len(extra):]
        if kind == "default shares":
            extra.append("default")
        labels = labels + extra if order == "reached first" else extra + labels
        active = Arm(labels, [])
        arms = [active]
        if pool and draw.random() < 0.8:
            body = draw.choice([[], [Assign(accumulator, "+=", Const(1))],
                                [Assign(i, "+=", Const(1))]])
            arms.append(Arm(pool[:draw.choice([1, 2])], body))
        if kind != "default shares" and draw.random() < 0.6:
            arms.append(Arm(["default"], [Assign(accumulator, "+=", Const(1))]
                            if draw.random() < 0.5 else []))
        draw.shuffle(arms)
        return arms, active

    def switch_body(self, draw, shape, arms, arm, i, start):
        """Fills arm, that of the reached label, which falls through into
        the next one now and then; the statements after the loop."""
        kind = shape.variants["body"][0]
        after = []
        if kind == "raise":
            raised = self.new_chain_value(Const(draw.choice([0, 0, 2])))
            arm.body = [Assign(raised, "+=", Const(draw.choice([1, 2, 5])))]
            after = [self.drain_of(raised, self.new_accumulator("long", Const(0)))]
        else:
            budget = self.new_chain_value(Const(draw.choice([1, 1, 2, 3]))
                                          if draw.random() < 0.7 else self.small_value(draw))
            move = Assign(i, "=", start) if kind == "restart" else \
                Assign(i, "-=", Const(draw.choice([2, 3, 5])))
            arm.body = [If(Binary(">", budget, Const(0)),
                           [Assign(budget, "-=", Const(1)), move])]
        falls = arm is not arms[-1] and draw.random() < 0.3
        arm.falls = shape.note("falls", falls)
        return after

    # Outer loops whose passes swap two values, raise one of them through
    # max and by one, and hand it back from inner loops' counters: each
    # raise counts, whatever the swaps and hand-backs do to the value.

    def swaps_nest(self, draw):
        """An outer loop of these moves, in a drawn order:

            for (o = 0; o < limit; o++) {
              if (nondet() > 15) { if (b < a) b = a; } else b -= 2;
              if (nondet() < -17) { t = a; a = b; b = t; } else b += 1;
              for (i = b - 1; i > 0; i--) { c += 1; if (i == n) b = i - 1; }
              for (i = b - 1; i > 0; i--) { c += 1; if (nondet() > 12) b = i; }
            }
        """
        shape = Shape("swaps", [], swap=draw.choice(SWAP_FORMS), max=draw.choice(SWAP_RAISES))
        counter = self.new_counter()
        limit = self.small_value(draw)
        accumulator = self.new_accumulator("long", Const(0))
        a = self.new_chain_value(self.small_value(draw))
        b = self.new_chain_value(Const(draw.choice([0, 0, 1, 2])))
        kept = self.new_chain_value(Const(0))
        swap = [Assign(kept, "=", a), Assign(a, "=", b), Assign(b, "=", kept)]
        plain = Assign(b, "+=", Const(draw.choice([1, 1, 2])))
        if shape.variants["swap"][0] == "or raise":
            swapped = [If(Binary("<", Nondet(), Const(draw.choice([-17, -5, 0]))), swap, [plain])]
        elif shape.variants["swap"][0] == "some passes":
            swapped = [If(Binary(">", Nondet(), Const(draw.choice([0, 12]))), swap), plain]
        else:
            swapped = swap + [plain]
        through_max = If(Binary("<", b, a), [Assign(b, "=", a)])
        if shape.variants["max"][0] == "or lower":
            raised = [If(Binary(">", Nondet(), Const(draw.choice([0, 5, 15]))), [through_max],
                         [Assign(b, "-=", Const(2))])]
        else:
            raised = [through_max]
        moves = [raised, swapped]
        draw.shuffle(moves)
        body = moves[0] + moves[1]
        for _ in range(draw.choice([1, 2, 2])):
            reset = shape.note("reset", draw.choice(SWAP_RESETS))

            def hand_back(i, reset=reset):
                if reset == "counter less one on a match":
                    return [If(Binary("==", i, self.small_value(draw)),
                               [Assign(b, "=", Binary("-", i, Const(1)))])]
                value = i if reset == "counter on some passes" else Binary("+", i, Const(1))
                return [If(Binary(">", Nondet(), Const(draw.choice([0, 12]))),
                           [Assign(b, "=", value)])]
            body.append(self.drain_of(Binary("-", b, Const(1)), accumulator, hand_back))
        loop = Loop(draw.choice(["for", "for", "while"]), counter, "long", Const(0),
                    draw.choice(["<", "<="]), limit, Const(1), False, body)
        shape.statements.append(loop)
        return shape

    # Nests whose counters move by quotients, remainders and shifts of
    # sums of a value that each pass carries to the next. Every value is
    # long; a carried value is set from a quotient, remainder or shift of
    # itself plus a counter or a constant, or raised by a remainder, so it
    # grows by less than a small constant a pass.

    def division_nest(self, draw):
        """An outer loop whose passes carry a value c to the next and run
        an inner loop whose counter moves by a division of a sum of c,
        sometimes with a third loop inside up to a remainder of one."""
        shape = Shape("divisions", [], move=draw.choice(DIVISION_MOVES),
                      carry=draw.choice(DIVISION_CARRIES), where=draw.choice(DIVISION_PLACES),
                      depth=draw.choice([2, 2, 3]))
        accumulator = self.new_accumulator("long", Const(0))
        carried = self.new_chain_value(Const(draw.choice([0, 1, 2, 3])) if draw.random() < 0.7
                                       else self.small_value(draw))
        counter = self.new_counter()
        outer = Name(counter, "counter", wide=True)
        inner = self.division_loop(draw, shape.variants["move"][0], outer, carried, accumulator)
        j = Name(inner.counter, "counter", wide=True)
        if shape.variants["depth"][0] == 3:
            third = Loop("for", self.new_counter(), "long", Const(0), "<",
                         Binary("%", Binary("+", j, carried), Const(draw.choice([3, 5, 7]))),
                         Const(draw.choice([1, 1, 2])), False,
                         [Assign(accumulator, "+=", Const(1))])
            inner.body.insert(draw.randrange(len(inner.body) + 1), third)
        on_inner = shape.variants["where"][0] == "inner passes"
        carry = self.carry(draw, shape.variants["carry"][0], carried, j if on_inner else outer)
        if on_inner:
            inner.body.insert(draw.randrange(len(inner.body) + 1), carry)
            body = [inner]
        else:
            body = [carry, inner]
            if draw.random() < 0.5:
                body.reverse()
        limit = self.small_value(draw)
        if draw.random() < 0.25:
            loop = Loop("for", counter, "long", limit, draw.choice([">", ">="]), Const(0),
                        Const(1), True, body)
        else:
            loop = Loop(draw.choice(["for", "for", "while"]), counter, "long", Const(0),
                        draw.choice(["<", "<="]), limit, Const(1), False, body)
        shape.statements.append(loop)
        return shape

    def division_loop(self, draw, move, outer, carried, accumulator):
        """The inner loop of a division nest, moving as move says."""
        counter = self.new_counter()
        j = Name(counter, "counter", wide=True)
        # A quotient or shift of the counter plus a remainder of c falls
        # below the counter on every pass, wherever c has gone.
        modulus = Const(draw.choice([2, 3, 4]))
        sum_ = Binary("+", j, Binary("%", carried, modulus))
        start = draw.choice([Binary("+", outer, carried), carried, self.small_value(draw),
                             Binary("+", outer, Const(draw.choice([1, 2, 5])))])
        body = [Assign(accumulator, "+=", Const(1))]
        step = Const(1)
        if move == "up to remainder":
            limit = Binary("%", Binary("+", outer, carried), Const(draw.choice([3, 5, 7])))
            return Loop("for", counter, "long", Const(0), "<", limit,
                        Const(draw.choice([1, 1, 3])), False, body)
        if move == "halved sum":
            body.append(Assign(j, "=", Binary("/", sum_, Const(draw.choice([2, 3])))))
        elif move == "shifted sum":
            body.append(Assign(j, "=", Binary(">>", sum_, Const(draw.choice([1, 2])))))
        elif move == "remainder step":
            step = Binary("+", Binary("%", Binary("+", j, carried), Const(draw.choice([3, 4]))),
                          Const(1))
        else:
            # "quotient step": by a quotient of the outer counter plus a
            # remainder of the carried value.
            step = Binary("+", Binary("/", Binary("+", outer, Binary("%", carried, modulus)),
                                      Const(draw.choice([2, 4]))), Const(1))
        if draw.random() < 0.3:
            body.reverse()
        return Loop(draw.choice(["for", "for", "while"]), counter, "long", start,
                    draw.choice([">", ">="]) if move in ("remainder step", "quotient step")
                    else ">", Const(0), step, True, body)

    def carry(self, draw, kind, carried, counter):
        """How a pass carries the value to the next one."""
        other = counter if draw.random() < 0.7 else Const(draw.choice([1, 2, 3]))
        if kind == "raised by remainder":
            # By less than the modulus: the counter's remainder, or c's own.
            by = counter if isinstance(other, Name) else carried
            return Assign(carried, "+=", Binary("%", Binary("+", by, Const(
                draw.choice([1, 2]))), Const(draw.choice([2, 3]))))
        operator, amounts = {"remainder": ("%", [3, 4, 5]), "halved": ("/", [2, 3]),
                             "shifted": (">>", [1, 2])}[kind]
        return Assign(carried, "=", Binary(operator, Binary("+", carried, other),
                                           Const(draw.choice(amounts))))

    def program(self, focus=None):
        body = []
        while not any(isinstance(s, Loop) for s in walk(body)):
            body.extend(self.block(0, [], [None], size=self.random.choice([1, 2, 2, 3])))
        shapes = self.add_resets(body) if self.resets else []
        added = {"resets": shapes} if self.resets else {}
        productions = {"layouts": self.layout_production, "handed": self.handed_nest,
                       "callees": self.callee_nest, "outside": self.outside_production,
                       "raised": self.raised_nest, "switches": self.switch_nest,
                       "swaps": self.swaps_nest,
                       "divisions": self.division_nest}
        for family, production in productions.items():
            if family in self.streams:
                added[family] = self.add_family(body, family, production)
        # The focused productions come last, from a stream of their own, so
        # that everything before them is what the seed draws without focus.
        focused = []
        if focus is not None:
            family, count = focus
            focused = self.add_family(body, family, productions[family],
                                      random.Random("focus %s %d" % (family, self.seed)), count)
        return Program(self.seed, self.inputs, self.locals, body, shapes, added,
                       self.declarations, focused)


# The reset-after-read nests: how the outer counter runs, how the value is
# read (the factor of the outer counter added) and how it is set anew.
RESET_OUTERS = ["from 0", "from 1", "step 2", "down"]
RESET_READS = {"less": -1, "plus": 1, "less twice": -2, "plain": 0}
RESET_KINDS = ["constant", "constant less counter", "counter", "input less counter",
               "through", "through", "none"]
# The chances that a program has none of these nests, and at most one.
RESET_NONE = 0.55
RESET_ONE = 0.9


class Shape:
    """What one production of a later family drew: the statements it adds
    to f's body, in order at one place, and its variants, {aspect: [the
    variants drawn]}."""

    def __init__(self, family, statements, **variants):
        self.family = family
        self.statements = statements
        self.variants = collections.defaultdict(list)
        for aspect, variant in variants.items():
            self.note(aspect, variant)

    def note(self, aspect, variant):
        self.variants[aspect].append(variant)
        return variant


class ResetShape(Shape):
    """The variants drawn for one reset-after-read nest, and the name of its
    outer loop."""

    def __init__(self, outer, read, reset):
        super().__init__("resets", [], outer=outer, read=read, reset=reset)
        self.outer = outer
        self.read = read
        self.reset = reset
        self.loop = None


class LayoutGlobal:
    """A global of the layouts family: its name, its form (one of
    LAYOUT_FORMS), its integer cells, [(access, byte offset, C type)], and
    the length of its rows (for "rows")."""

    def __init__(self, name, form, cells, width=None):
        self.name = name
        self.form = form
        self.cells = cells
        self.width = width


# The later families, in the order they are drawn (see _Generator).
FAMILIES = ("resets", "layouts", "handed", "callees", "outside", "raised", "switches",
            "swaps", "divisions")
# The chances that a program has no production of a family, and at most
# one (the reset-after-read nests: RESET_NONE, RESET_ONE).
FAMILY_CHANCES = {"layouts": (0.87, 0.98), "handed": (0.9, 0.98), "callees": (0.9, 0.98),
                  "outside": (0.88, 0.98), "raised": (0.88, 0.98), "switches": (0.88, 0.98),
                  "swaps": (0.88, 0.98),
                  "divisions": (0.88, 0.98)}
# The prefixes of the names of the globals, types and helpers the later
# families declare, which rename() renames.
GENERATED = ("bits", "tagged", "padded", "plain", "pairs", "rows", "sparse", "view", "lowered",
             "raise", "pointer", "slot", "address", "pick", "level", "env", "rounds", "jump",
             "vec")

# The layouts family: how a global is laid out, how a loop reads it, and
# how a helper's parameters are lowered.
STRUCTURE_FORMS = ["bit-fields", "union", "padding", "plain"]
LAYOUT_FORMS = STRUCTURE_FORMS + ["array of structures", "rows", "sparse array"]
LAYOUT_PREFIXES = {"bit-fields": "bits", "union": "tagged", "padding": "padded", "plain": "plain",
                   "array of structures": "pairs", "rows": "rows", "sparse array": "sparse"}
LAYOUT_READS = ["own type", "other structure", "other row", "pointer to other structure"]
SCALAR_TYPES = ["int", "int", "unsigned", "short", "long", "char"]
# Unions of a smaller and a larger member, set through the first one named.
UNIONS = [([("c", "char"), ("l", "long")], "c"), ([("h", "short"), ("i", "int")], "h"),
          ([("c", "char"), ("i", "int"), ("l", "long")], "i")]
# The other structures a cell is read through: (C type, member); "int"
# stands for the cell's type.
VIEW_TYPES = [[("long", "x"), ("int", "y")], [("int", "a"), ("int", "b"), ("int", "c")],
              [("short", "h"), ("short", "k"), ("int", "y")], [("char", "c"), ("int", "y")],
              [("int", "a"), ("long", "x"), ("int", "y")]]
# How the compiled function passes a helper's parameter (or result): a
# structure split into two registers, coerced into one, a double and an
# int, by a pointer to a copy ("byval"), as a hidden result pointer, a
# _Complex double (two registers) and an empty structure (nothing).
LOWERINGS = ["split", "coerced", "mixed", "byval", "result", "complex", "empty"]
LOWERED_STRUCTURES = {"split": [("long", "lo"), ("long", "hi")],
                      "coerced": [("int", "lo"), ("int", "hi")],
                      "mixed": [("double", "x"), ("int", "hi")],
                      "byval": [("long", "lo"), ("long", "hi"), ("long", "extra")],
                      "result": [("long", "a"), ("long", "b"), ("long", "c")],
                      "empty": []}
LOWERED_PARAMETERS = [("unsigned *", "p"), ("int *", "q"), ("int", "k"), ("unsigned", "n")]

# The handed-values family: what a pass does to the values.
HANDED_MOVES = ["stepped counter", "guarded", "arithmetic", "handed", "some passes"]
ARITHMETIC = ["halved", "remainder", "shifted", "remainder count", "negated"]
HANDINGS = ["branches", "swap", "rotation", "hand-off", "reset", "drain hands"]

# The family of limits and control from outside f's steps: how an atomic
# limit is read and written, where setjmp is and where longjmp comes from,
# and which vector's elements a loop reads, and how.
ATOMIC_READS = ["plain", "atomic_load", "memory_order_relaxed", "memory_order_acquire",
                "memory_order_seq_cst"]
ATOMIC_WRITES = ["none", "fetch-add", "store"]
JUMP_PLACES = ["before the loop", "inside an outer loop"]
JUMP_FROM = ["after the loop", "from a callee inside the loop"]
VECTOR_FORMS = ["global vector", "field after a vector", "union of a vector"]
VECTOR_LOOPS = ["difference", "up to another"]

# The family of raised hand-backs: how an inner loop hands its counter
# back, a negated hand-off, and a halved sum inside a drain.
RAISED_KINDS = ["copy from value plus k", "raised through max", "on even passes",
                "negated hand-off", "halved sum"]

# The switches family: what a switch reads (the loop's counter, or an
# unsigned value that may wrap), how the labels of the body that changes
# the loop are written, where the label reached stands among them, and
# what that body does.
SWITCH_SUBJECTS = ["distance", "remainder", "shift", "product", "narrow", "largest"]
SWITCH_LABELS = ["several", "range", "default shares"]
SWITCH_ORDERS = ["reached first", "reached later"]
SWITCH_BODIES = ["restart", "step back", "raise"]

# The swaps family: how a pass swaps the two values (instead of the raise
# by one, on some passes before it, or on every pass), whether the raise
# through max alternates with a lowering, and how an inner loop hands its
# counter back.
SWAP_FORMS = ["or raise", "some passes", "every pass"]
SWAP_RAISES = ["or lower", "alone"]
SWAP_RESETS = ["counter less one on a match", "counter on some passes", "counter plus one"]

# The division nests: how the inner counter moves, how the carried value
# goes to the next pass, and on which passes.
DIVISION_MOVES = ["halved sum", "shifted sum", "remainder step", "quotient step",
                  "up to remainder"]
DIVISION_CARRIES = ["remainder", "halved", "shifted", "raised by remainder"]
DIVISION_PLACES = ["outer passes", "inner passes"]

# The callee-writes family: where the pointer a helper writes through
# comes from.
CALLEE_ORIGINS = ["parameter", "global", "loaded", "pointer to pointer", "exchange", "fetch-add",
                  "compare-exchange", "atomic slot", "integer parameter", "integer global",
                  "returned", "select"]


def _loops_with_depth(block, depth=1):
    """Every loop under block with the number of loops it is in, itself
    counted."""
    for statement in block:
        if isinstance(statement, Loop):
            yield statement, depth
        for inner in children(statement):
            yield from _loops_with_depth(inner, depth + isinstance(statement, Loop))


def generate(seed, families=True, focus=None):
    """The program of seed with the later families named (FAMILIES: all of
    them by default); with none (False) the program the seed gave before
    any was added, without families[k:] the one it gave before those.
    focus, (family, count), adds count productions of that family (one of
    FOCUSABLE) after all the rest (see the module's docstring)."""
    return _Generator(seed, families).program(focus)


# The families a run may focus on, and how many productions of it each
# program then gets unless the run says.
FOCUSABLE = FAMILIES[1:]
FOCUS_COUNT = 6


def parse_focus(text):
    """A focus, (family, count), from "family" or "family:count"; None for
    a family that cannot be focused or a count below 1."""
    family, _, count = text.partition(":")
    if family not in FOCUSABLE or not (count or "1").isdigit() or count == "0":
        return None
    return family, int(count or FOCUS_COUNT)


# Values of each type for the runs: near zero, larger, and the extremes.
VALUES = {
    "int": [-2147483648, -1000000, -300, -7, -2, -1, 0, 1, 2, 3, 4, 5, 7, 10, 20, 100, 301,
            1000000, 2147483647],
    "long": [-9223372036854775808, -1000000, -100, -2, -1, 0, 1, 2, 3, 5, 9, 30, 300, 1000000,
             9223372036854775807],
    "unsigned": [0, 1, 2, 3, 5, 9, 30, 300, 1000000, 2147483648, 4293967296, 4294967295],
    "char": [-128, -100, -2, -1, 0, 1, 2, 3, 5, 9, 127],
    "short": [-32768, -300, -2, -1, 0, 1, 2, 3, 6, 40, 300, 32767],
    "_Bool": [0, 1],
    "unsigned char": [0, 1, 2, 3, 7, 128, 255],
    "unsigned short": [0, 1, 2, 5, 300, 65535],
}
SMALL = range(-2, 8)


def points(program, count, seed):
    """count points: {input: value}, the first ones small, the rest drawn
    from VALUES; the same for the same seed."""
    generator = random.Random(seed)
    names = sorted(used_inputs(program))
    result = []
    for k in range(count):
        point = {}
        for name in names:
            values = VALUES[program.inputs[name].ctype]
            if k < count // 4 or generator.random() < 0.35:
                small = [v for v in values if v in SMALL]
                point[name] = generator.choice(small)
            else:
                point[name] = generator.choice(values)
        result.append(point)
    return result


def used_inputs(program):
    used = set()

    def note(expression):
        used.update(n.name for n in names_in(expression) if n.kind == "input")
    for statement in walk(program.body):
        for expression in expressions(statement):
            note(expression)
    for name, (_, init) in program.locals.items():
        if init is not None and name in used_locals(program):
            note(init)
    for declaration in used_declarations(program):
        used.update(declaration.inputs)
    return {name for name in used if name in program.inputs}


_WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def used_declarations(program):
    """The declarations of later families that f names, and those that
    they name in turn, in the order they were made."""
    if not program.declarations:
        return []
    texts = []
    for statement in walk(program.body):
        if isinstance(statement, Invoke):
            texts.append(statement.function)
        texts.extend(expression.text() for expression in expressions(statement))
    for name in used_locals(program):
        ctype, init = program.locals[name]
        texts.append(ctype + " " + (init.text() if init is not None else ""))
    return declarations_named(program, texts)


def declarations_named(program, texts):
    """The declarations that the texts name, and those that they name in
    turn, in the order they were made."""
    pending = [w for text in texts for w in _WORD.findall(text) if w in program.declarations]
    used = set()
    while pending:
        name = pending.pop()
        if name not in used:
            used.add(name)
            pending.extend(w for w in _WORD.findall(program.declarations[name].text)
                           if w in program.declarations)
    return [d for name, d in program.declarations.items() if name in used]


def expressions(statement):
    if isinstance(statement, Loop):
        return [e for e in (statement.init, statement.limit, statement.step) if e is not None]
    if isinstance(statement, If):
        return [statement.condition]
    if isinstance(statement, Switch):
        return [statement.subject]
    if isinstance(statement, (Assign, Call)):
        return [statement.target, statement.value]
    if isinstance(statement, Invoke):
        return list(statement.arguments)
    return []


def used_locals(program):
    used = set()
    for statement in walk(program.body):
        for expression in expressions(statement):
            used.update(n.name for n in names_in(expression))
        if isinstance(statement, Loop) and not statement.declared:
            used.add(statement.counter)
    return {name for name in program.locals if name in used}


def parameters(program):
    return [n for n in sorted(used_inputs(program)) if program.inputs[n].where == "param"]


def memory_inputs(program):
    """The inputs the setter writes before each run of f, in its order."""
    return [n for n in sorted(used_inputs(program)) if program.inputs[n].where != "param"]


class Printed:
    """The C text and, per loop name, the lines of the loop: (first,
    last)."""

    def __init__(self, text, lines):
        self.text = text
        self.lines = lines


def _guard(input_):
    name = input_.name
    if input_.ctype == "unsigned":
        return "%s > %du && %s < %du" % (name, INPUT_LIMIT, name, 2 ** 32 - INPUT_LIMIT)
    if input_.ctype in GUARDED:
        return "%s < -%d || %s > %d" % (name, INPUT_LIMIT, name, INPUT_LIMIT)
    return None


def print_program(program):
    out = []
    lines = {}
    inputs = used_inputs(program)
    memory = memory_inputs(program)
    declarations = used_declarations(program)
    out.extend("#include <%s>" % header for header in sorted(
        {h for d in declarations for h in d.includes}))
    out.append("int nondet(void);")
    for name in memory:
        input_ = program.inputs[name]
        if input_.where in ("global", "static"):
            out.append("%s%s %s;" % ("static " if input_.where == "static" else "",
                                     input_.ctype, name))
    if any(n.startswith("cells[") for n in memory):
        out.append("int cells[%d];" % CELLS)
    if any(n.startswith("span.") for n in memory):
        out.append("struct range { int lo; int hi; } span;")
    helpers = sorted({s.helper for s in walk(program.body) if isinstance(s, Call)})
    out.extend(HELPERS[h] for h in helpers)
    for declaration in declarations:
        out.extend(declaration.text.split("\n"))
    if memory:
        out.append("void set_inputs(%s) {" % ", ".join(
            "long x%d" % k for k in range(len(memory))))
        out.append("  for (int k = 0; k < 1; k++) {")
        out.extend("    %s = x%d;" % (name, k) for k, name in enumerate(memory))
        out.append("  }")
        out.append("}")
    params = parameters(program)
    out.append("long f(%s) {" % (", ".join(
        "%s %s" % (program.inputs[n].ctype, n) for n in params) or "void"))
    for name in sorted(inputs):
        guard = _guard(program.inputs[name])
        if guard:
            out.append("  if (%s)" % guard)
            out.append("    return 0;")
    used = used_locals(program)
    for name in sorted(used, key=_natural):
        ctype, init = program.locals[name]
        out.append("  %s %s = %s;" % (ctype, name, init.text()))
    undeclared = sorted({s.counter for s in walk(program.body)
                         if isinstance(s, Loop) and s.declared and s.style != "for"},
                        key=_natural)
    for counter in undeclared:
        loop = next(s for s in walk(program.body) if isinstance(s, Loop) and s.counter == counter)
        out.append("  %s %s;" % (loop.ctype, counter))
    _print_block(program.body, 1, out, lines)
    result = " + ".join(sorted((n for n in used if program.locals[n][0] in ("int", "long")),
                               key=_natural)) or "0"
    out.append("  return %s;" % result)
    out.append("}")
    return Printed("\n".join(out) + "\n", lines)


def _natural(name):
    return (name[0], int(name[1:]) if name[1:].isdigit() else 0, name)


def _step(loop):
    operator = "-=" if loop.down else "+="
    if isinstance(loop.step, Const) and loop.step.value == 1:
        return "%s%s" % (loop.counter, "--" if loop.down else "++")
    return "%s %s %s" % (loop.counter, operator, loop.step.text())


def _print_block(block, level, out, lines):
    pad = "  " * level
    for statement in block:
        if isinstance(statement, Loop):
            first = len(out) + 1
            condition = "%s %s %s" % (statement.counter, statement.compare,
                                      statement.limit.text())
            note = "" if statement.declared else " // " + statement.name
            if statement.style == "for":
                init = ""
                if statement.init is not None:
                    init = "%s %s = %s" % (statement.ctype, statement.counter,
                                           statement.init.text())
                out.append("%sfor (%s; %s; %s) {%s" % (pad, init, condition, _step(statement),
                                                       note))
                _print_block(statement.body, level + 1, out, lines)
            else:
                if statement.init is not None:
                    out.append("%s%s = %s;" % (pad, statement.counter, statement.init.text()))
                    first += 1
                out.append("%s%s {%s" % (pad, "do" if statement.style == "do"
                                         else "while (%s)" % condition, note))
                _print_block(statement.body, level + 1, out, lines)
                out.append("%s  %s;" % (pad, _step(statement)))
            if statement.style == "do":
                out.append("%s} while (%s);" % (pad, condition))
            else:
                out.append("%s}" % pad)
            lines[statement.name] = (first, len(out))
        elif isinstance(statement, If):
            out.append("%sif (%s) {" % (pad, statement.condition.text()))
            _print_block(statement.then, level + 1, out, lines)
            if statement.otherwise:
                out.append("%s} else {" % pad)
                _print_block(statement.otherwise, level + 1, out, lines)
            out.append("%s}" % pad)
        elif isinstance(statement, Switch):
            out.append("%sswitch (%s) {" % (pad, statement.subject.text()))
            for arm in statement.arms:
                out.extend("%s%s:" % (pad, statement.label_text(label)) for label in arm.labels)
                _print_block(arm.body, level + 1, out, lines)
                if not arm.falls:
                    out.append("%s  break;" % pad)
            out.append("%s}" % pad)
        elif isinstance(statement, Assign):
            out.append("%s%s %s %s;" % (pad, statement.target.text(), statement.operator,
                                        statement.value.text()))
        elif isinstance(statement, Call):
            out.append("%s%s(&%s, %s);" % (pad, statement.helper, statement.target.text(),
                                           statement.value.text()))
        elif isinstance(statement, Invoke):
            out.append("%s%s(%s);" % (pad, statement.function, ", ".join(
                a.text() for a in statement.arguments)))
        elif isinstance(statement, Jump):
            out.append("%s%s;" % (pad, statement.text))
        elif isinstance(statement, Label):
            out.append("%s%s:;" % (pad, statement.name))


def loop_of_line(printed, line):
    """The name of the innermost loop whose lines hold line, or None."""
    best = None
    for counter, (first, last) in printed.lines.items():
        if first <= line <= last and (best is None or first >= printed.lines[best][0]):
            best = counter
    return best


def clone(program):
    return copy.deepcopy(program)


# The names of a program's functions and memory, which rename suffixes so
# that several programs share one file.
_GLOBAL_NAMES = re.compile(r"\b(g\d+|s\d+|cells|span|range|f|set_inputs|add_long|add_int|"
                           r"put_int|(?:%s)\d+(?:_[a-z]+)*)\b" % "|".join(GENERATED))


def rename(text, suffix):
    return _GLOBAL_NAMES.sub(lambda m: m.group(1) + suffix, text) if suffix else text
