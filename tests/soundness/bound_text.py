"""Evaluates the bound texts that mirzel prints.

Bounds are written in infix: "+", "-", "×", "/", "%", "<<", ">>", "and",
"or", "xor", "max(...)", "min(...)", the rounding brackets "⌈...⌉" and
"⌊...⌋", plain brackets, numbers, "-x", variable names and initial values
"i_(x)" or "i_(a + b)". Memory is looked up by the text of its value
(see Place), its spaces collapsed: "*g", "*statics.lo", "[*a_3 0]",
"Select(1, s)", "[(select *g 1) 1]", "Select(1, [(select *s 2) 1])";
memory printed in its flattened form, as inside a term in prefix form, by
the same text: "(select *s 1)" as "Select(1, s)". A cell whose index is a
term, "[*a_3 (and k 7 )]", is the cell of the index's value ("[*a_3 5]"),
at any depth of the memory's text. Other applications are names of their
own, looked up by their text (see memory_name). The largest and least
value of memory while the loops run, "Max(g)", "Min(Select(1, s))",
"Max(Array(*a, 0, n))", "Min(Array(Select(1, g), 1, 2))", are looked up as
"Max(*g)", "Min(Select(1, s))" and the largest "Max([*a i])" (least
"Min([(select *g 1) i])") of the cells the range holds. An address that
mirzel computes, "(getElementPtr s3 8)" or "GetElementPtr(s3, 8)", is a
pointer named by its flattened text: "*" of it, a field of it and the
extreme of it name the memory at it; so is any other application in
flattened prefix form, "*(inputStream f )". The base of a range, "Array(b, low,
high)", is an array or a pointer into one; the text does not tell which,
and the reading whose cells the runs record is taken (see _reading). Terms in flattened
prefix form, "(if (/= again 0) 1 0)", are read
where a bracket opens on an operator and a space. A comparison used as a
number, "(p /= 0)", "(n >= m)", is 1 where it holds and 0 elsewhere, and
"not" of one is the other number; "true" and "false" are truth values. The
undefined value "?" (or "?3"), which no run gives, cannot be evaluated.
A division in plain brackets is C's, rounding toward zero ("((n) / 2)" is
0 at n = -1); one that a rounding bracket holds is exact and then rounded;
the outermost term of the text has its rounding unstated, and is read as
an exact division rounded up, the largest of the readings. Assumptions are printed in flattened
prefix form, "(op a b ...)", which parse_assumption reads.

Values are exact: integers, and Fractions where a division leaves one. A
text that names something the caller gives no value for raises
Unevaluable: the bound cannot be checked there.
"""

import collections
from fractions import Fraction
import math
import re


class Unevaluable(Exception):
    """name: the name without a value, when that is the cause; kind: the
    cause in a few words, which the summaries count (see
    unevaluable_kind)."""

    def __init__(self, message, name=None, kind=None):
        super().__init__(message)
        self.name = name
        self.kind = kind or unevaluable_kind(message, name)


# The kinds of names without a value, by the form of the name.
_NAME_KINDS = [
    (re.compile(r"^\?"), "undefined value"),
    (re.compile(r"^x\d+$"), "value of the analysis"),
    (re.compile(r"^(Max|Min)\("), "extreme of memory"),
    (re.compile(r"[gG]etElementPtr"), "address"),
    (re.compile(r"^(\*|\[|\(select |Select\(|Array\()"), "memory"),
]


def unevaluable_kind(message, name=None):
    """The cause of a bound that cannot be evaluated in a few words: for a
    name without a value the form of the name ("memory", "extreme of
    memory", "undefined value", "address", "value of the analysis", or
    "value" for a variable, a call's or a read's value), else the kind of
    the failed operation."""
    if name is not None:
        for pattern, kind in _NAME_KINDS:
            if pattern.search(name):
                return kind
        return "value"
    if message.startswith(("division by 0", "remainder by 0")):
        return "division by 0"
    if message.startswith("operator "):
        return "operator"
    if "cells of" in message or "places of memory" in message or message.startswith("cell "):
        return "memory range"
    return "arithmetic"


class BadText(Exception):
    pass


class Ambiguous(Unevaluable):
    """A form of memory that names recorded memory in more than one
    reading: which memory it names is not known."""

    def __init__(self, message):
        super().__init__(message, kind="memory")


_TOKEN = re.compile(r"\s*(?:(\d+)|([A-Za-z_.$][A-Za-z0-9_.$]*)|(.))")


def _tokens(text, spans=None):
    """The tokens of text; spans, when given, gets each token's (start,
    end) in text."""
    tokens = []
    position = 0
    text = text.rstrip()
    while position < len(text):
        match = _TOKEN.match(text, position)
        if not match or match.end() == position:
            raise BadText("cannot read %r at %d" % (text, position))
        position = match.end()
        number, name, symbol = match.groups()
        if number is not None:
            tokens.append(("num", int(number)))
        elif name is not None:
            tokens.append(("name", name))
        elif symbol is not None and not symbol.isspace():
            tokens.append(("sym", symbol))
        else:
            continue
        if spans is not None:
            spans.append((match.end() - len(match.group().lstrip()), match.end()))
    return tokens


def memory_name(text):
    """The name under which a value of memory or an application is looked
    up: its printed text with every run of spaces made one space."""
    return " ".join(text.split())


# Names that are operators, not variables.
_WORD_OPERATORS = ("and", "or", "xor")
_CLOSING = {"(": ")", "[": "]"}
# Operators that open a term in prefix form, after a bracket.
_PREFIX_WORDS = ("if", "and", "or", "xor", "max", "min", "not", "select", "cast")
_PREFIX_SYMBOLS = "+-×/%<>="
# Comparisons written between their operands.
_COMPARISONS = (">", ">=", "<", "<=", "=", "/=")
_TRUTH = {"true": True, "false": False}
# The most cells a range of memory may hold to be read.
_RANGE_CELLS = 256


def _c_remainder(a, b):
    if b == 0:
        raise Unevaluable("remainder by 0")
    quotient = abs(a) // abs(b)
    if (a < 0) != (b < 0):
        quotient = -quotient
    return a - b * quotient


class _Infix:
    """Recursive-descent reader of one infix bound text; builds a closure
    over the variable values."""

    def __init__(self, text):
        self.text = text
        self.spans = []
        self.tokens = _tokens(text, self.spans)
        self.position = 0
        # Whether a division read now is exact: one that a rounding bracket
        # rounds, or the text's outermost; C's elsewhere.
        self.exact = [True]

    def peek(self):
        if self.position < len(self.tokens):
            return self.tokens[self.position]
        return (None, None)

    def take(self, symbol=None):
        token = self.peek()
        if token[0] is None:
            raise BadText("unexpected end of %r" % self.text)
        if symbol is not None and token != ("sym", symbol):
            raise BadText("expected %r in %r, found %r" % (symbol, self.text, token[1]))
        self.position += 1
        return token

    def whole(self):
        expression, divided = self.comparison()
        if self.peek()[0] is not None:
            raise BadText("trailing %r in %r" % (self.peek()[1], self.text))
        if divided:
            return lambda values: math.ceil(expression(values))
        return expression

    # comparison := sum [comparison-operator sum]; a comparison is 1 where
    # it holds, else 0.
    def comparison(self):
        left, divided = self.sum()
        operator = self.comparison_operator()
        if operator is None:
            return left, divided
        self.position += len(operator)
        right, _ = self.sum()
        compare = _PREFIX_TERMS[operator]
        return lambda v: int(compare([left(v), right(v)])), False

    def comparison_operator(self):
        """The comparison at the reading position, or None: its symbols
        touch each other ("/=", ">="), and "<" or ">" doubled is a shift."""
        symbols = ""
        position = self.position
        while (position < len(self.tokens) and self.tokens[position][0] == "sym" and
               self.tokens[position][1] in "<>=/" and len(symbols) < 2 and
               (position == self.position or
                self.spans[position][0] == self.spans[position - 1][1])):
            symbols += self.tokens[position][1]
            position += 1
        for length in (2, 1):
            if symbols[:length] in _COMPARISONS and symbols[:2] not in ("<<", ">>"):
                return symbols[:length]
        return None

    # sum := product (("+" | "-") product)*; the flag tells whether a
    # division stands at this level without brackets.
    def sum(self):
        left, divided = self.product()
        while self.peek() in (("sym", "+"), ("sym", "-")):
            operator = self.take()[1]
            right, right_divided = self.product()
            divided = divided or right_divided
            if operator == "+":
                left = (lambda a, b: lambda v: a(v) + b(v))(left, right)
            else:
                left = (lambda a, b: lambda v: a(v) - b(v))(left, right)
        return left, divided

    def operator(self):
        """The product-level operator at the reading position, or None."""
        token = self.peek()
        if token == ("sym", "/") and self.comparison_operator() == "/=":
            return None
        if token in (("sym", "×"), ("sym", "*"), ("sym", "/"), ("sym", "%")):
            return token[1]
        if token[0] == "name" and token[1] in _WORD_OPERATORS:
            return token[1]
        if token in (("sym", "<"), ("sym", ">")):
            following = self.tokens[self.position + 1:self.position + 2]
            if following == [token]:
                return token[1] * 2
        return None

    def product(self):
        left = self.unary()
        divided = False
        while self.operator():
            operator = self.operator()
            self.position += len(operator) if operator in ("<<", ">>") else 1
            right = self.unary()
            if operator in ("<<", ">>") + _WORD_OPERATORS:
                left = (lambda a, b, o: lambda v: _bitwise(o, a(v), b(v)))(left, right, operator)
            elif operator in ("×", "*"):
                left = (lambda a, b: lambda v: a(v) * b(v))(left, right)
            elif operator == "/":
                divided = True
                divide = _divide if self.exact[-1] else _c_divide
                left = (lambda a, b, d: lambda v: d(a(v), b(v)))(left, right, divide)
            else:
                left = (lambda a, b: lambda v: _c_remainder(a(v), b(v)))(left, right)
        return left, divided

    def unary(self):
        if self.peek() == ("sym", "-"):
            self.take()
            operand = self.unary()
            return lambda v: -operand(v)
        return self.primary()

    def touching(self, symbol):
        """Whether symbol follows the token before it without a space, as
        the bracket of an application does."""
        return (self.peek() == ("sym", symbol) and
                self.spans[self.position][0] == self.spans[self.position - 1][1])

    def skip_group(self, closing):
        """Passes over the tokens up to closing, the brackets they open in
        pairs."""
        while self.peek() != ("sym", closing):
            if self.peek()[0] is None:
                raise BadText("expected %r in %r" % (closing, self.text))
            kind, value = self.take()
            if kind == "sym" and value in _CLOSING:
                self.skip_group(_CLOSING[value])
        self.take()

    def named_memory(self, start):
        """A value of memory, or an application, from the token at start:
        a variable named by the value's text (see memory_places)."""
        self.position = start
        places = self.memory_places()

        def value(v):
            names = [place.value for place in _reading(places(v), v, self.text)]
            if len(names) != 1:
                raise Unevaluable("%d places of memory in %s" % (len(names), self.text))
            return _variable(v, names[0])
        return value

    def field_number(self):
        kind, value = self.take()
        if kind != "num":
            raise BadText("no field number in %r" % self.text)
        return value

    def text_of(self, start):
        """The text of the tokens from start to the reading position."""
        return memory_name(self.text[self.spans[start][0]:self.spans[self.position - 1][1]])

    def extreme(self, start, kind):
        """Max(...) or Min(...) of memory, from the name at start: the
        largest (least) recorded value of the cells it names, or, for a
        form of memory without recorded cells, a name of its own."""
        self.take("(")
        try:
            cells = self.memory_cells()
            self.take(")")
        except BadText:
            return self.named_memory(start)
        printed = self.text_of(start)
        pick = max if kind == "Max" else min

        def value(v):
            try:
                names = [place.value for place in _reading(
                    cells(v), v, self.text, lambda name: "%s(%s)" % (kind, name))]
                return pick(_variable(v, "%s(%s)" % (kind, name)) for name in names)
            except Ambiguous:
                raise
            except Unevaluable as error:
                # A cell without a value makes the extreme one without;
                # any other cause stays what it is.
                raise Unevaluable("%s (%s)" % (error, printed), printed,
                                  None if error.name is not None else error.kind)
        return value

    def memory_cells(self):
        """The cells of memory the argument of Max or Min names, as
        memory_places gives them: a pointer ("g", "GetElementPtr(s, 8)")
        stands for the memory it points to."""
        places = self.memory_places()
        return lambda v: [[_pointee(p) if p.pointer else p for p in reading]
                          for reading in places(v)]

    def memory_places(self):
        """The places of memory that the text at the reading position names,
        as a function of the values: its readings (see _reading), each a
        list of places by the texts mirzel prints for them (see Place),
        with the value of every index that is a term in place of the term,
        at any depth: "*m", "[m index]", "Select(k, m)" (of the structure *m
        where m is a pointer, a variable or "*p"), "(select m k)", a
        variable as a pointer ("p"), an address ("(getElementPtr p 8)",
        "GetElementPtr(p, 0, 2)"), "Array(m, low, high)", the elements low
        to high of m, and any other application ("f(n)") as a value of its
        own."""
        start = self.position
        kind, name = self.take()
        if (kind, name) == ("sym", "*"):
            pointers = self.memory_places()
            return lambda v: _pointees(pointers(v))
        if (kind, name) == ("sym", "["):
            arrays = self.memory_places()
            index = self.prefix_term()
            self.take("]")
            return lambda v: _each(arrays(v), lambda array: [_element(array, index(v))])
        if (kind, name) == ("sym", "(") and self.peek() == ("name", "select"):
            self.take()
            structures = self.memory_places()
            field = self.field_number()
            self.take(")")
            return lambda v: _each(structures(v), lambda s: [_field(s, field)])
        if (kind, name) == ("sym", "(") and self.peek() == ("name", "getElementPtr"):
            self.take()
            bases = self.memory_places()
            indices = []
            while self.peek() != ("sym", ")"):
                indices.append(self.prefix_term())
            self.take()
            return lambda v: _each(bases(v), lambda base: [
                _address(base, [index(v) for index in indices])])
        if (kind, name) == ("sym", "(") and self.peek()[0] == "name":
            # Any other application in flattened prefix form, a pointer named
            # by its text: "(inputStream f )", the input left in a stream.
            self.skip_group(")")
            place = _named(self.text_of(start))._replace(pointer=True)
            return lambda v: [[place]]
        if kind == "name" and name in ("Select", "Array", "GetElementPtr") and \
                self.touching("("):
            self.take()
            if name == "Select":
                field = self.field_number()
                self.take(",")
                # Select names the structure that a pointer points to by
                # the pointer, "*gs" for the one that the pointer in the
                # global gs points to.
                pointed = self.peek() == ("sym", "*")
                structures = self.memory_places()
                self.take(")")
                return lambda v: _each(structures(v), lambda s: [
                    _field(_pointee(s) if pointed or s.pointer else s, field)])
            bases = self.memory_places()
            bounds = []
            while self.peek() == ("sym", ","):
                self.take()
                bounds.append(self.sum()[0])
            self.take(")")
            if name == "GetElementPtr":
                return lambda v: _each(bases(v), lambda base: [
                    _address(base, [index(v) for index in bounds])])
            if len(bounds) != 2:
                raise BadText("Array without its two bounds in %r" % self.text)
            low, high = bounds
            return lambda v: _elements(bases(v), low(v), high(v))
        if kind == "name" and self.touching("("):
            self.take()
            self.skip_group(")")
            place = _named(self.text_of(start))
            return lambda v: [[place]]
        if kind == "name":
            # A variable, as a pointer.
            return lambda v: [[_named(name)._replace(pointer=True)]]
        raise BadText("no memory at %r in %r" % (name, self.text))

    def touching_next(self, symbol):
        """Whether symbol follows the token at the reading position without
        a space."""
        following = self.position + 1
        return (self.tokens[following:following + 1] == [("sym", symbol)] and
                self.spans[following][0] == self.spans[self.position][1])

    def opens_prefix(self):
        """Whether the bracket just taken opens a term in prefix form: an
        operator follows it, and a space."""
        kind, value = self.peek()
        if kind == "name" and value in _PREFIX_WORDS:
            end = self.spans[self.position][1]
        elif kind == "sym" and value in _PREFIX_SYMBOLS:
            end = self.spans[self.prefix_operator()[1] - 1][1]
        else:
            return False
        return end < len(self.text) and self.text[end].isspace()

    def prefix_operator(self):
        """The operator at the reading position, its symbols joined where
        they touch ("/=", "<<"), and the position after it."""
        position = self.position
        kind, value = self.tokens[position]
        position += 1
        if kind == "name":
            return value, position
        while (position < len(self.tokens) and self.tokens[position][0] == "sym" and
               self.tokens[position][1] in _PREFIX_SYMBOLS and
               self.spans[position][0] == self.spans[position - 1][1]):
            value += self.tokens[position][1]
            position += 1
        return value, position

    def prefix_term(self):
        """One term in flattened prefix form; its value is a number or,
        for a comparison, a truth value."""
        kind, value = self.take()
        if kind == "num":
            return lambda v: value
        if kind == "name":
            if value == "not":
                operand = self.prefix_term()
                return lambda v: not operand(v)
            if value in _TRUTH:
                return lambda v: _TRUTH[value]
            return lambda v: _variable(v, value)
        if value == "?":
            return self.undefined()
        if value == "-":
            operand = self.prefix_term()
            return lambda v: -operand(v)
        if value in ("*", "["):
            return self.named_memory(self.position - 1)
        if value in ("(", "⌈", "⌊"):
            return self.prefix_application(value)
        raise BadText("unexpected %r in %r" % (value, self.text))

    def prefix_application(self, opening):
        closing = {"(": ")", "⌈": "⌉", "⌊": "⌋"}[opening]
        start = self.position - 1
        operator, self.position = self.prefix_operator()
        if operator == "select" and opening == "(":
            return self.named_memory(start)
        operands = []
        while self.peek() != ("sym", closing):
            if self.peek()[0] is None:
                raise BadText("expected %r in %r" % (closing, self.text))
            operands.append(self.prefix_term())
        self.take()
        if operator not in _PREFIX_TERMS:
            return lambda v: _raise(Unevaluable("operator %s" % operator))
        apply = _PREFIX_TERMS[operator]
        rounding = {"(": lambda x: x, "⌈": math.ceil, "⌊": math.floor}[opening]
        return lambda v: _rounded(rounding, apply([o(v) for o in operands]))

    def undefined(self):
        """The undefined value after its "?", with the number that tells
        one from another: no run gives it."""
        start = self.position - 1
        if self.peek()[0] == "num" and self.touching_number():
            self.take()
        name = self.text_of(start)
        return lambda v: _raise(Unevaluable("the undefined value %s" % name, name))

    def touching_number(self):
        return self.spans[self.position][0] == self.spans[self.position - 1][1]

    def bracketed(self, closing, rounding=None, exact=False):
        self.exact.append(exact)
        inner, _ = self.comparison()
        self.exact.pop()
        self.take(closing)
        if rounding is None:
            return inner
        return lambda v: rounding(inner(v))

    def primary(self):
        kind, value = self.take()
        if kind == "num":
            return lambda v: value
        if kind == "sym":
            if value == "(" and self.opens_prefix():
                term = self.prefix_application("(")
                return lambda v: _number(term(v))
            if value == "(":
                return self.bracketed(")")
            if value == "⌈":
                return self.bracketed("⌉", math.ceil, True)
            if value == "⌊":
                return self.bracketed("⌋", math.floor, True)
            if value in ("*", "["):
                return self.named_memory(self.position - 1)
            if value == "?":
                return self.undefined()
            raise BadText("unexpected %r in %r" % (value, self.text))
        if value == "not" and not self.touching("("):
            operand = self.primary()
            return lambda v: int(operand(v) == 0)
        if value in _TRUTH:
            truth = int(_TRUTH[value])
            return lambda v: truth
        if self.peek() == ("sym", "("):
            self.take()
            # Arguments are nested terms: a division in them is C's.
            self.exact.append(False)
            try:
                return self.application(value)
            finally:
                self.exact.pop()
        name = value
        return lambda v: _variable(v, name)

    def application(self, value):
        """The rest of an application of value, after its bracket."""
        if value == "i_":
            inner, _ = self.sum()
            self.take(")")
            return inner
        if value in ("Max", "Min"):
            self.position -= 1
            return self.extreme(self.position - 1, value)
        if value not in ("max", "min"):
            self.position -= 2
            return self.named_memory(self.position)
        arguments = [self.sum()[0]]
        while self.peek() == ("sym", ","):
            self.take()
            arguments.append(self.sum()[0])
        self.take(")")
        pick = max if value == "max" else min
        if len(arguments) == 2:
            # The usual max(0, ...), without a generator.
            first, second = arguments
            return lambda v: pick(first(v), second(v))
        return lambda v: pick([a(v) for a in arguments])


def _bitwise(operator, a, b):
    """C's shifts (arithmetic to the right) and bit operations over integers
    (two's complement, as Python's)."""
    if a.denominator != 1 or b.denominator != 1:
        raise Unevaluable("%s of a fraction" % operator)
    a, b = int(a), int(b)
    if operator == "xor":
        return a ^ b
    if operator == "and":
        return a & b
    if operator == "or":
        return a | b
    if b < 0:
        raise Unevaluable("shift by %d" % b)
    return a << b if operator == "<<" else a >> b


def _raise(error):
    raise error


def _number(value):
    """A value as a number; a truth value as 1 or 0."""
    return int(value) if isinstance(value, bool) else value


def _rounded(rounding, value):
    return value if isinstance(value, bool) else rounding(value)


def _range_indices(base, low, high):
    """The indices of the cells of base from low to high."""
    if low.denominator != 1 or high.denominator != 1 or low > high:
        raise Unevaluable("no cells of %s from %s to %s" % (base, low, high))
    if high - low >= _RANGE_CELLS:
        raise Unevaluable("%s cells of %s" % (high - low + 1, base))
    return range(int(low), int(high) + 1)


class Place(collections.namedtuple("Place", "flat value structure pointer ranged")):
    """A place in memory by the texts mirzel prints for it: flat inside a
    bracket or a term in prefix form ("*g", "[*a 2]", "(select *s 1)"),
    value where its value stands alone ("Select(1, s)" for a field, flat
    for any other), and structure where Select names it as the structure
    of a field ("s" for the structure *s that s points to, value for any
    other). Runs record memory under its value's text. pointer: an address
    that mirzel computed ("(getElementPtr s 8)"), whose memory Select and
    Max name by it as by a pointer variable; ranged: an element of a range
    of memory (Array(...)), which "*" may name as itself (see
    _pointees)."""

    def __new__(cls, flat, value, structure, pointer=False, ranged=False):
        return super().__new__(cls, flat, value, structure, pointer, ranged)


def _named(name):
    """A variable, or a value of its own, by its name: "p" as a pointer."""
    return Place(name, name, name)


def _pointee(pointer):
    """The memory the pointer points to: "*p", "**gs"."""
    flat = "*" + pointer.flat
    return Place(flat, flat, pointer.value)


def _element(array, index):
    """The element of array at the index's value: "[*a 2]"."""
    at = _number(index)
    if at.denominator != 1:
        raise Unevaluable("cell %s at %s" % (array.flat, at))
    flat = "[%s %d]" % (array.flat, at)
    return Place(flat, flat, flat)


def _field(structure, field):
    """Field number field of the structure: "Select(1, s)"."""
    value = "Select(%d, %s)" % (field, structure.structure)
    return Place("(select %s %d)" % (structure.flat, field), value, value)


def _address(base, indices):
    """The address mirzel computes from base and the indices' values, by
    its flattened text: "(getElementPtr s 8)"."""
    values = [_number(index) for index in indices]
    if not values or any(value.denominator != 1 for value in values):
        raise Unevaluable("an address at %s" % ", ".join(str(v) for v in values))
    flat = "(getElementPtr %s %s)" % (base.flat, " ".join(str(int(v)) for v in values))
    return Place(flat, flat, flat, pointer=True)


def _each(readings, places):
    """Each reading with every place replaced by the places(place) gives."""
    return [[new for place in reading for new in places(place)] for reading in readings]


def _pointees(readings):
    """The memory the places of each reading point to. The data-flow
    method also writes "*" before a range of elements that are objects
    themselves (a row of an array of arrays), which then names those
    elements: each ranged reading is read both ways."""
    result = [[_pointee(place) for place in reading] for reading in readings]
    result.extend(reading for reading in readings if reading and reading[0].ranged)
    return result


def _elements(readings, low, high):
    """The elements low to high that Array(base, low, high) names: of the
    array the base is, or of the array that the base points into, as the
    data-flow method writes the base of an access either way ("*cells" and
    "Select(1, g)" for arrays in memory, "s3" and "*gp" for pointers). A
    pointer's are those it points into; any other base is read both
    ways."""
    result = []
    for pointed in (False, True):
        for reading in readings:
            elements = []
            for base in reading:
                array = _pointee(base) if pointed or base.pointer else base
                for i in _range_indices(array.flat, low, high):
                    element = _element(array, i)
                    elements.append(element._replace(ranged=True))
            result.append(elements)
    return result


def _recorded(values, name):
    """Whether the runs record a value under name: values' recorded names,
    or without them, its keys."""
    recorded = getattr(values, "recorded", None)
    return name in recorded if recorded is not None else dict.__contains__(values, name)


def _reading(readings, values, text, looked_up=lambda name: name):
    """The one reading of a form of memory whose places the runs record
    (each looked up under looked_up(its name)). Where none is, the first
    reading, whose names then have no value; where several differ, the
    form cannot be evaluated: which places it names is not known."""
    distinct = []
    for reading in readings:
        if reading not in distinct:
            distinct.append(reading)
    known = [reading for reading in distinct
             if all(_recorded(values, looked_up(place.value)) for place in reading)]
    if len(known) > 1:
        raise Ambiguous("%d readings of the memory in %s" % (len(known), text))
    return known[0] if known else distinct[0]


def _logical_or_bitwise(operator, arguments):
    """"and" and "or" of truth values, or of integers bit by bit."""
    if all(isinstance(a, bool) for a in arguments):
        return all(arguments) if operator == "and" else any(arguments)
    result = _number(arguments[0])
    for argument in arguments[1:]:
        result = _bitwise(operator, result, _number(argument))
    return result


def _if(arguments):
    condition, then, otherwise = arguments
    return then if condition else otherwise


# Terms in flattened prefix form: operator and its operands' values.
_PREFIX_TERMS = {
    "+": lambda a: sum(_number(x) for x in a),
    "×": lambda a: _product([_number(x) for x in a]),
    "-": lambda a: _number(a[0]) - _number(a[1]) if len(a) == 2 else -_number(a[0]),
    "/": lambda a: _divide(_number(a[0]), _number(a[1])),
    "%": lambda a: _c_remainder(_number(a[0]), _number(a[1])),
    "<<": lambda a: _bitwise("<<", _number(a[0]), _number(a[1])),
    ">>": lambda a: _bitwise(">>", _number(a[0]), _number(a[1])),
    "xor": lambda a: _bitwise("xor", _number(a[0]), _number(a[1])),
    "and": lambda a: _logical_or_bitwise("and", a),
    "or": lambda a: _logical_or_bitwise("or", a),
    "not": lambda a: not a[0],
    "max": lambda a: max(_number(x) for x in a),
    "min": lambda a: min(_number(x) for x in a),
    "if": _if,
    ">": lambda a: a[0] > a[1], ">=": lambda a: a[0] >= a[1],
    "<": lambda a: a[0] < a[1], "<=": lambda a: a[0] <= a[1],
    "=": lambda a: a[0] == a[1], "/=": lambda a: a[0] != a[1],
}


def _divide(a, b):
    """The exact quotient: an integer where it is one, else a Fraction."""
    if b == 0:
        raise Unevaluable("division by 0")
    if isinstance(a, int) and isinstance(b, int):
        quotient, remainder = divmod(a, b)
        return quotient if remainder == 0 else Fraction(a, b)
    return a / b


def _c_divide(a, b):
    """C's division of integers, rounding toward zero."""
    if b == 0:
        raise Unevaluable("division by 0")
    if a.denominator != 1 or b.denominator != 1:
        raise Unevaluable("C's division of a fraction")
    a, b = int(a), int(b)
    # a less its remainder is a multiple of b.
    return (a - _c_remainder(a, b)) // b


def _variable(values, name):
    if name not in values:
        raise Unevaluable("no value for %s" % name, name)
    value = values[name]
    # Runs record integers, which stay ints: a Fraction only where a
    # division leaves one.
    return value if type(value) is int else Fraction(value)


def parse_bound(text):
    """The bound text as a function from variable values to an exact
    number (see _divide)."""
    return _Infix(text).whole()


_PREFIX_OPERATORS = {
    ">": lambda a: a[0] > a[1], ">=": lambda a: a[0] >= a[1],
    "<": lambda a: a[0] < a[1], "<=": lambda a: a[0] <= a[1],
    "=": lambda a: a[0] == a[1], "/=": lambda a: a[0] != a[1],
    "+": lambda a: sum(a), "*": lambda a: _product(a),
    "-": lambda a: a[0] - a[1] if len(a) == 2 else -a[0],
    "max": max, "min": min,
    "and": all, "or": any, "not": lambda a: not a[0],
}


def _product(arguments):
    result = 1
    for argument in arguments:
        result *= argument
    return result


def parse_assumption(text):
    """An assumption in flattened prefix form as a function from variable
    values to a truth value."""
    tokens = re.findall(r"\(|\)|[^\s()]+", text)
    position = [0]

    def node():
        if position[0] >= len(tokens):
            raise BadText("unexpected end of assumption %r" % text)
        token = tokens[position[0]]
        position[0] += 1
        if token == "(":
            operator = tokens[position[0]]
            position[0] += 1
            operands = []
            while position[0] < len(tokens) and tokens[position[0]] != ")":
                operands.append(node())
            position[0] += 1
            if operator not in _PREFIX_OPERATORS:
                return lambda v: _raise(Unevaluable("operator %s" % operator))
            apply = _PREFIX_OPERATORS[operator]
            return lambda v: apply([o(v) for o in operands])
        if token == ")":
            raise BadText("unexpected ')' in assumption %r" % text)
        if re.fullmatch(r"-?\d+", token):
            number = int(token)
            return lambda v: number
        return lambda v: _variable(v, token)

    result = node()
    if position[0] != len(tokens):
        raise BadText("trailing text in assumption %r" % text)
    return result
