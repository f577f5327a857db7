"""Evaluates the bound texts that mirzel prints.

Bounds are written in infix: "+", "-", "×", "/", "%", "<<", ">>", "xor",
"and", "or" (C's bitwise operators), "max(...)",
"min(...)", the rounding brackets "⌈...⌉" and "⌊...⌋", plain brackets,
numbers, "-x", variable names and initial values "i_(x)" or "i_(a + b)".
A division is exact inside plain brackets, rounded by a rounding bracket,
and of unstated rounding when it is the outermost term of the text (taken
as rounded up, the larger reading). Assumptions are printed in flattened
prefix form, "(op a b ...)", which parse_assumption reads.

Values are exact fractions. A text that names something the caller gives
no value for (a program function, a dereference, a field) raises
Unevaluable: such a bound cannot be checked, which is not a failure.
"""

from fractions import Fraction
import math
import re


class Unevaluable(Exception):
    pass


class BadText(Exception):
    pass


_TOKEN = re.compile(r"\s*(?:(\d+)|([A-Za-z_.$][A-Za-z0-9_.$]*)|(.))")


def _tokens(text):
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
    return tokens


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
        self.tokens = _tokens(text)
        self.position = 0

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
        expression, divided = self.sum()
        if self.peek()[0] is not None:
            raise BadText("trailing %r in %r" % (self.peek()[1], self.text))
        if divided:
            return lambda values: Fraction(math.ceil(expression(values)))
        return expression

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
        if token in (("sym", "×"), ("sym", "*"), ("sym", "/"), ("sym", "%"), ("name", "xor"),
                     ("name", "and"), ("name", "or")):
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
            if operator in ("<<", ">>", "xor", "and", "or"):
                left = (lambda a, b, o: lambda v: _bitwise(o, a(v), b(v)))(left, right, operator)
            elif operator in ("×", "*"):
                left = (lambda a, b: lambda v: a(v) * b(v))(left, right)
            elif operator == "/":
                divided = True
                left = (lambda a, b: lambda v: _divide(a(v), b(v)))(left, right)
            else:
                left = (lambda a, b: lambda v: Fraction(_c_remainder(a(v), b(v))))(left, right)
        return left, divided

    def unary(self):
        if self.peek() == ("sym", "-"):
            self.take()
            operand = self.unary()
            return lambda v: -operand(v)
        return self.primary()

    def bracketed(self, closing, rounding):
        inner, _ = self.sum()
        self.take(closing)
        return lambda v: rounding(inner(v))

    def primary(self):
        kind, value = self.take()
        if kind == "num":
            return lambda v: Fraction(value)
        if kind == "sym":
            if value == "(":
                return self.bracketed(")", lambda x: x)
            if value == "⌈":
                return self.bracketed("⌉", lambda x: Fraction(math.ceil(x)))
            if value == "⌊":
                return self.bracketed("⌋", lambda x: Fraction(math.floor(x)))
            if value == "*":
                self.primary()
                raise Unevaluable("dereference in %r" % self.text)
            raise BadText("unexpected %r in %r" % (value, self.text))
        if self.peek() == ("sym", "("):
            self.take()
            if value == "i_":
                inner, _ = self.sum()
                self.take(")")
                return inner
            arguments = [self.sum()[0]]
            while self.peek() == ("sym", ","):
                self.take()
                arguments.append(self.sum()[0])
            self.take(")")
            if value == "max":
                return lambda v: max(a(v) for a in arguments)
            if value == "min":
                return lambda v: min(a(v) for a in arguments)
            name = value
            return lambda v: _raise(Unevaluable("application of %s" % name))
        name = value
        return lambda v: _variable(v, name)


def _bitwise(operator, a, b):
    """C's shifts (arithmetic to the right), exclusive or, and and or over
    integers."""
    if a.denominator != 1 or b.denominator != 1:
        raise Unevaluable("%s of a fraction" % operator)
    a, b = int(a), int(b)
    if operator == "xor":
        return Fraction(a ^ b)
    if operator == "and":
        return Fraction(a & b)
    if operator == "or":
        return Fraction(a | b)
    if b < 0:
        raise Unevaluable("shift by %d" % b)
    return Fraction(a << b if operator == "<<" else a >> b)


def _raise(error):
    raise error


def _divide(a, b):
    if b == 0:
        raise Unevaluable("division by 0")
    return a / b


def _variable(values, name):
    if name not in values:
        raise Unevaluable("no value for %s" % name)
    return Fraction(values[name])


def parse_bound(text):
    """The bound text as a function from variable values to a Fraction."""
    return _Infix(text).whole()


_PREFIX_OPERATORS = {
    ">": lambda a: a[0] > a[1], ">=": lambda a: a[0] >= a[1],
    "<": lambda a: a[0] < a[1], "<=": lambda a: a[0] <= a[1],
    "=": lambda a: a[0] == a[1], "/=": lambda a: a[0] != a[1],
    "+": lambda a: sum(a, Fraction(0)), "*": lambda a: _product(a),
    "-": lambda a: a[0] - a[1] if len(a) == 2 else -a[0],
    "max": max, "min": min,
    "and": all, "or": any, "not": lambda a: not a[0],
}


def _product(arguments):
    result = Fraction(1)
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
            return lambda v: Fraction(int(token))
        return lambda v: _variable(v, token)

    result = node()
    if position[0] != len(tokens):
        raise BadText("trailing text in assumption %r" % text)
    return result
