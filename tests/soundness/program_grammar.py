"""Random C functions from a small grammar of everyday loops, for the
soundness runs of check_generated.py.

generate(seed) draws one program: a function f whose loops run in sequence
and in nests up to four deep, over counters up and down, limits from
parameters, globals, statics, array cells, structure fields and linear terms
of them, accumulators raised and drained (by the loops after the one that
raised them, too), chains of resets, jumps out of loops and helpers that
write memory. Nearly half the programs get, besides, a reset-after-read nest
or two: an outer loop (from 0 or 1, by 2 or down) whose passes read a value
an inner loop raises, less or plus its counter, and then set it anew, so that
the next pass reads what this one set (see _Generator.reset_after_read).
These come from a random stream of their own, after the rest of the program:
generate(seed, resets=False) gives the program the seed gave before they
were added. The same seed always gives the same program. The program is a
small tree, which reduce_program.py shrinks, and prints as C with the line
of every loop noted.

No run has undefined behaviour: f returns at once when an input of type
int, long or unsigned lies far from zero (the inputs of narrower types are
small anyway), so that with the runtime's caps (100000 returns to one
header, 3000000 in a run) counters of type int stay far from overflow. Steps
read from the inputs, values that grow in resets and everything mixed with
them are of type long; accumulators of type int are only raised by
constants. The values of the reset-after-read nests are long, and their
outer counter is long where it meets an input of type long or unsigned.
"""

import copy
import re
import random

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
    def __init__(self, value):
        self.value = value

    def text(self):
        return "(%d)" % self.value if self.value < 0 else str(self.value)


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


def _operand(expression):
    text = expression.text()
    return "(%s)" % text if isinstance(expression, Binary) else text


def names_in(expression):
    if isinstance(expression, Name):
        return [expression]
    if isinstance(expression, Binary):
        return names_in(expression.left) + names_in(expression.right)
    if isinstance(expression, Unary):
        return names_in(expression.operand)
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


class Jump:
    """"break", "continue" or "goto LABEL"."""

    def __init__(self, text):
        self.text = text


class Label:
    def __init__(self, name):
        self.name = name


class Input:
    """An input of f: where is "param", "global", "static", "cell" (of the
    global array cells) or "field" (of the global structure span)."""

    def __init__(self, name, ctype, where):
        self.name = name
        self.ctype = ctype
        self.where = where


class Program:
    def __init__(self, seed, inputs, locals_, body, resets=()):
        self.seed = seed
        # {name: Input}, {name: (C type, initial expression or None)}.
        self.inputs = inputs
        self.locals = locals_
        self.body = body
        # The reset-after-read nests added (see _Generator.reset_after_read):
        # a ResetShape each.
        self.resets = list(resets)


def children(statement):
    """The blocks of a statement."""
    if isinstance(statement, Loop):
        return [statement.body]
    if isinstance(statement, If):
        return [statement.then, statement.otherwise]
    return []


def walk(block):
    """Every statement under block, outer before inner."""
    for statement in block:
        yield statement
        for inner in children(statement):
            yield from walk(inner)


class _Generator:
    def __init__(self, seed, resets=True):
        self.random = random.Random(seed)
        # The reset-after-read nests draw from a stream of their own and are
        # added once the rest of the program is drawn, so that every other
        # production draws what it drew before they were added.
        self.resets = random.Random("resets %d" % seed) if resets else None
        self.seed = seed
        self.inputs = {}
        self.locals = {}
        self.counters = 0
        self.labels = 0
        self.accumulators = []
        self.chains = []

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
            block.insert(self.resets.randrange(len(block) + 1), loop)
            shapes.append(shape)
        return shapes

    def program(self):
        body = []
        while not any(isinstance(s, Loop) for s in walk(body)):
            body.extend(self.block(0, [], [None], size=self.random.choice([1, 2, 2, 3])))
        shapes = self.add_resets(body) if self.resets else []
        return Program(self.seed, self.inputs, self.locals, body, shapes)


# The reset-after-read nests: how the outer counter runs, how the value is
# read (the factor of the outer counter added) and how it is set anew.
RESET_OUTERS = ["from 0", "from 1", "step 2", "down"]
RESET_READS = {"less": -1, "plus": 1, "less twice": -2, "plain": 0}
RESET_KINDS = ["constant", "constant less counter", "counter", "input less counter",
               "through", "through", "none"]
# The chances that a program has none of these nests, and at most one.
RESET_NONE = 0.55
RESET_ONE = 0.9


class ResetShape:
    """The variants drawn for one reset-after-read nest, and the name of its
    outer loop."""

    def __init__(self, outer, read, reset):
        self.outer = outer
        self.read = read
        self.reset = reset
        self.loop = None


def _loops_with_depth(block, depth=1):
    """Every loop under block with the number of loops it is in, itself
    counted."""
    for statement in block:
        if isinstance(statement, Loop):
            yield statement, depth
        for inner in children(statement):
            yield from _loops_with_depth(inner, depth + isinstance(statement, Loop))


def generate(seed, resets=True):
    """The program of seed; without the reset-after-read nests (resets
    False) the program the seed gave before they were added."""
    return _Generator(seed, resets).program()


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
    return {name for name in used if name in program.inputs}


def expressions(statement):
    if isinstance(statement, Loop):
        return [e for e in (statement.init, statement.limit, statement.step) if e is not None]
    if isinstance(statement, If):
        return [statement.condition]
    if isinstance(statement, (Assign, Call)):
        return [statement.target, statement.value]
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
    result = " + ".join(sorted(used, key=_natural)) or "0"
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
        elif isinstance(statement, Assign):
            out.append("%s%s %s %s;" % (pad, statement.target.text(), statement.operator,
                                        statement.value.text()))
        elif isinstance(statement, Call):
            out.append("%s%s(&%s, %s);" % (pad, statement.helper, statement.target.text(),
                                           statement.value.text()))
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
                           r"put_int)\b")


def rename(text, suffix):
    return _GLOBAL_NAMES.sub(lambda m: m.group(1) + suffix, text) if suffix else text
