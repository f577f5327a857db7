"""The soundness test is only as good as its reading of the bound texts."""

from fractions import Fraction
import unittest

from bound_text import BadText, Unevaluable, parse_assumption, parse_bound
from report_text import joint_bound, parse_report, split_assumptions

VALUES = {"n": 7, "m": 3, "i": 2, "a": 4, "b": 5, "x": -4}


class BoundTextTest(unittest.TestCase):
    def test_values(self):
        table = [
            ("1 + max(0, (n - i))", 6),
            ("max(0, n) × max(0, m) + max(0, n)", 28),
            ("(n + m) × 2", 20),
            ("2 × n - m", 11),
            ("n - m - i", 2),
            ("n / 2", 4),              # outermost: taken as rounded up
            ("⌈(n) / 2⌉", 4),
            ("⌊(n) / 2⌋ + 1", 4),
            ("((n) / 2) × 2", 6),      # no rounding: C's division
            ("⌈((a + b)) / 2⌉", 5),
            ("min(n, m, 10)", 3),
            ("-x + -1", 3),
            ("i_(n) × i_(m + -1)", 14),
            ("(x % 3)", -1),           # the remainder of C
            ("((n + 1) << 2)", 32),
            ("(x >> 1) + (n >> 2)", -1),  # arithmetic: rounds down
            ("1 + max(0, (n xor 6))", 2),
            ("(x xor 6)", -6),
            # Bit operations of C, two's complement for negatives.
            ("1 + max(0, (n and 4094))", 7),
            ("(0 and 6) + (-4 and 1) + (x and -3)", -4),
            ("(x or 3) + (n or 8)", 14),
            ("1 + max(0, ((n and 254) or (m and 3)))", 8),   # 6 | 3
            ("(x and -3) + (x or 1)", -7),                  # two's complement
            ("0", 0),
        ]
        for text, expected in table:
            with self.subTest(text=text):
                self.assertEqual(parse_bound(text)(VALUES), Fraction(expected))

    def test_divisions_round_toward_zero(self):
        # In plain brackets, and in the arguments of max and of a value on
        # entry, "/" is C's: the quotient rounds toward zero for every sign
        # of dividend and divisor; a rounding bracket rounds the exact
        # quotient, and the outermost division is read rounded up.
        table = [
            ("((n) / 2)", {"n": 17}, 8),
            ("n - ((n) / 2)", {"n": 17}, 9),
            ("((n) / 2)", {"n": -1}, 0),
            ("((n) / 2)", {"n": -7}, -3),
            ("((n) / -2)", {"n": 7}, -3),
            ("((n) / -2)", {"n": -7}, 3),
            ("((n) / m)", {"n": -6, "m": -3}, 2),
            ("max(0, (m + -1)) × max(0, (((n) / 2) + (2 - n)))", {"n": -1, "m": 13}, 36),
            ("max(0, ((n) / 2))", {"n": 9}, 4),
            ("i_(((n) / 4))", {"n": -9}, -2),
            ("⌈(n) / 2⌉ + ⌊(n) / 2⌋", {"n": -7}, -7),
            ("n / 2", {"n": -7}, -3),
        ]
        for text, values, expected in table:
            with self.subTest(text=text, values=values):
                self.assertEqual(parse_bound(text)(values), Fraction(expected))
        with self.assertRaises(Unevaluable):
            parse_bound("((n) / m)")({"n": 1, "m": 0})

    def test_exact_arithmetic(self):
        # Integers stay integers and a quotient with a remainder is an
        # exact fraction, never a float: at 2^70 or a tenth times ten, a
        # float would miss the bound by one.
        big = 2 ** 70
        table = [
            ("⌈(n) / 10 × 10⌉", {"n": 3}, 3),
            ("⌈(n) / 3 + (n) / 3 + (n) / 3⌉", {"n": 1}, 1),
            ("⌊(n) / 3⌋", {"n": big + 1}, (big + 1) // 3),
            ("n / 3", {"n": big + 1}, (big + 1) // 3 + 1),     # rounded up
            ("((n) / 3)", {"n": -big - 2}, -((big + 2) // 3)),  # toward zero
            ("(/ n 2 )", {"n": 7}, Fraction(7, 2)),
            ("(/ n 2 ) + (/ n 2 )", {"n": 7}, 7),
            ("max(0, (n - m) × m) + (n % m)", {"n": -big, "m": big + 1}, -big),
            ("min((/ n 3 ), 0, n)", {"n": -1}, -1),
            ("(× n m )", {"n": big, "m": -big}, -big * big),
        ]
        for text, values, expected in table:
            with self.subTest(text=text):
                value = parse_bound(text)(values)
                self.assertEqual(value, expected)
                self.assertIsInstance(value, (int, Fraction))
        for text in ("(/ n (- m 3) )", "(n % (m - 3))", "((n) / (m - 3))", "⌈(n) / (m - 3)⌉"):
            with self.subTest(text=text):
                with self.assertRaises(Unevaluable) as raised:
                    parse_bound(text)(VALUES)
                self.assertEqual(raised.exception.kind, "division by 0")

    def test_memory_names(self):
        # Looked up by their printed text, spaces collapsed; a global's
        # whole name keeps its dots.
        values = dict(VALUES, **{"*g": 3, "*statics.lo": 1, "*statics.hi": 9, "[*a_3 0]": 5,
                                 "Select(1, r_8)": -2, "[*cells 2]": 6, "lim_6": 11,
                                 "[*a_3 5]": 40})
        table = [
            ("1 + max(*g, 0)", 4),
            ("1 + max(0, (*statics.hi - *statics.lo))", 9),
            ("n × *g + [*a_3  0]", 26),
            ("max(Select(1, r_8), 0) - [*cells 2]", -6),
            # A read after a call, named after its memory and line.
            ("1 + max(0, (lim_6 - i))", 10),
            # A cell whose index is a term: the cell at its value, 13 & 7.
            ("1 + max([*a_3 (and (+ n 6 ) 7 )], 0)", 41),
            ("[*a_3 (- m 3 )]", 5),
        ]
        for text, expected in table:
            with self.subTest(text=text):
                self.assertEqual(parse_bound(text)(values), Fraction(expected))
        for text, name in [("*statics + 1", "*statics"), ("[*a_3 1]", "[*a_3 1]"),
                           ("Select(0, r_8) × 2", "Select(0, r_8)")]:
            with self.subTest(text=text):
                with self.assertRaises(Unevaluable) as raised:
                    parse_bound(text)(values)
                self.assertEqual(raised.exception.name, name)

    def test_memory_in_every_printed_form(self):
        # Inside a bracket or a term in prefix form mirzel prints memory
        # flattened ("(select *g 1)"), elsewhere a field as Select(k, s).
        # Each reads the name runs record its value under, with every
        # index that is a term, at any depth, at its value (k = 1).
        table = [
            ("[(select *g 1) 1]", "[(select *g 1) 1]"),
            ("[(select *p 1) k]", "[(select *p 1) 1]"),
            ("[(select **gs 1) 1]", "[(select **gs 1) 1]"),
            ("Select(1, [(select *s 2) k])", "Select(1, [(select *s 2) 1])"),
            ("Select(1, [*cells (+ 0 (and k 3 ) )])", "Select(1, [*cells 1])"),
            ("Select(0, Select(1, holder))", "Select(0, Select(1, holder))"),
            ("[(select *(select *holder 1) 1) (+ k 1 )]", "[(select *(select *holder 1) 1) 2]"),
            ("[[(select *gm 1) k] (- k 1 )]", "[[(select *gm 1) 1] 0]"),
            ("(if (> k 0) (select [*p k] 1) 0)", "Select(1, [*p 1])"),
            ("(select *s 1) + 0", "Select(1, s)"),
            ("*(select [*hs k] 0)", "*(select [*hs 1] 0)"),
        ]
        for text, name in table:
            with self.subTest(text=text):
                self.assertEqual(parse_bound(text)({"k": 1, name: 5}), 5)
                with self.assertRaises(Unevaluable) as raised:
                    parse_bound(text)({"k": 1})
                self.assertEqual(raised.exception.name, name)

    def test_extremes_of_memory(self):
        # The largest and least values the runs record, by the cells' names;
        # a range of cells takes the largest (least) of its cells.
        values = dict(VALUES, **{"Max(*g)": 9, "Min(*g)": -2, "Max(*statics.hi)": 8,
                                 "Min(Select(0, span))": -7, "Max([*cells 1])": 4,
                                 "Max([*cells 2])": 11, "Max([*cells 3])": 15,
                                 "Min([*cells 2])": 1, "Min([*cells 3])": -1,
                                 "Min([(select *g 1) 1])": 6, "Min([(select *g 1) 2])": 4,
                                 "Max(Select(1, [(select *s 2) 0]))": 2,
                                 "Max(Select(1, [(select *s 2) 1]))": 8,
                                 "Max(Select(1, Select(1, outer)))": 12,
                                 "Min(Select(0, *gs))": 13})
        table = [
            ("1 + max(0, Max(g))", 10),
            ("Max(g) - Min(g)", 11),
            ("Max(statics.hi) × 2", 16),
            ("1 + max(0, (Max(g) - Min(Select(0, span))))", 17),
            ("Max(Array(*cells, 2, 2))", 11),
            ("Max(Array(*cells, 1, (m - 1)))", 11),
            ("Min(Array(*cells, 2, (m + 0)))", -1),
            # Nested forms, by the names of their cells (a field of an
            # array's element flattened in the element's bracket).
            ("Min(Array(Select(1, g), 1, 2))", 4),
            ("Max(Select(1, Array(Select(2, s), 0, 1)))", 8),
            ("Max(Select(1, Select(1, outer)))", 12),
            ("Min(Select(0, *gs))", 13),
        ]
        for text, expected in table:
            with self.subTest(text=text):
                self.assertEqual(parse_bound(text)(values), Fraction(expected))
        # A cell without a record, an empty range, and a form of memory
        # without recorded cells: each under its printed text.
        for text, name in [("Max(Array(*cells, 0, 2))", "Max(Array(*cells, 0, 2))"),
                           ("1 + Max(Array(*cells, 3, 2))", "Max(Array(*cells, 3, 2))"),
                           ("Min(lo) + 1", "Min(lo)"),
                           ("Max(Select(0, Array(*rs, 0, 3)))", "Max(Select(0, Array(*rs, 0, 3)))")]:
            with self.subTest(text=text):
                with self.assertRaises(Unevaluable) as raised:
                    parse_bound(text)(values)
                self.assertEqual(raised.exception.name, name)

    def test_addresses_and_ranges_as_the_runs_record_them(self):
        # An address mirzel computes names the memory at it, and so does
        # the input left in a stream, "(inputStream f )". The base of a
        # range is an array in memory or a pointer into one: of the two
        # readings, the one whose cells the runs record is taken.
        values = {"*(getElementPtr s3 8)": 5, "Max(*(getElementPtr s3 8))": 7,
                  "*(inputStream f )": 40, "Max(inputStream(f))": 100,
                  "Max([**gp 2])": 4, "Max([*cells 2])": 9, "Max([*s3 8])": 3,
                  "Max([[*rows 1] 1])": 6, "Max(Select(0, [*pairs 2]))": 2,
                  "Max(Select(1, [**gsp 1]))": 8, "Min(*p)": -3, "Max([(select *s 2) 1])": 11,
                  "Max([*x 1])": 1, "Max([**x 1])": 2, "k": 8}
        table = [
            ("1 + max(*(getElementPtr s3 8), 0)", 6),
            ("1 + max(0, (*(inputStream f ) + 1))", 42),
            ("1 + max(0, (1 + Max(inputStream(f))))", 102),
            ("1 + max(0, Max(GetElementPtr(s3, 8)))", 8),
            ("Max(GetElementPtr(s3, (k + 0)))", 7),
            ("Max(Array(*gp, 2, 2))", 4),
            ("Max(Array(*cells, 2, 2))", 9),
            ("Max(Array(s3, 8, 8))", 3),
            ("Max(Array(*Array(rows, 1, 1), 1, 1))", 6),
            ("Max(Select(0, Array(pairs, 2, 2)))", 2),
            ("Max(Select(1, Array(*gsp, 1, 1)))", 8),
            ("1 + max(0, -Min(p))", 4),
            ("Max(Array(Select(2, s), 1, 1))", 11),
        ]
        for text, expected in table:
            with self.subTest(text=text):
                self.assertEqual(parse_bound(text)(values), Fraction(expected))
        # An address is no number a run records; a range that names
        # recorded cells either way cannot be read.
        for text, name, kind in [("GetElementPtr(a6, 0, 2) - 1", "(getElementPtr a6 0 2)", "address"),
                                 ("Max(Array(*x, 1, 1))", None, "memory")]:
            with self.subTest(text=text):
                with self.assertRaises(Unevaluable) as raised:
                    parse_bound(text)(values)
                self.assertEqual((raised.exception.name, raised.exception.kind), (name, kind))

    def test_prefix_terms(self):
        # Where the infix text falls back to a term's flattened prefix form:
        # after a bracket, an operator and a space.
        values = dict(VALUES, again=1, done=0)
        table = [
            ("(if (/= again 0) 1 0)", 1),
            ("n - (if (/= done 0) 1 0)", 7),
            ("1 + max(0, (n - (if (and (> n 2) (= done 0)) m 0)))", 5),
            ("(+ n (× m 2 ) -1 )", 12),
            ("(- n m)", 4),
            ("⌈(n) / 2⌉ + (% x 3)", 3),
            ("(if (>= x 0) (<< n 1) (>> n 1))", 3),
            ("(and n 3 ) + (or a 1 )", 8),
            ("(max n (- 0 x) )", 7),
            ("(-x + 1)", 5),           # infix: no space after the operator
        ]
        for text, expected in table:
            with self.subTest(text=text):
                self.assertEqual(parse_bound(text)(values), Fraction(expected))

    def test_comparisons_as_numbers(self):
        # A comparison written between its operands is 1 where it holds and
        # 0 elsewhere; "/" before "=" is no division, "<" before "<" a shift.
        values = dict(VALUES, p=0, q=-5)
        table = [
            ("1 + max(0, min((n + 2 × (p /= 0)), (n + 2 × (p /= 0))))", 8),
            ("1 + max(0, (n + 2 × (q /= 0)))", 10),
            ("(n > m) + (n >= 7) + (n < m) + (m <= 2) + (i = 2)", 3),
            ("((n / 2) /= 4) × 5", 5),        # C's 7 / 2 inside brackets is 3
            ("((n << 1) > (m >> 1))", 1),
            ("(n - (x < 0))", 6),
            ("not (p /= 0) + not (n = 7)", 1),
            ("n >= m", 1),                     # the whole text
            ("(if (and true (not false)) n m)", 7),
        ]
        for text, expected in table:
            with self.subTest(text=text):
                self.assertEqual(parse_bound(text)(values), Fraction(expected))

    def test_undefined_values(self):
        # No run gives the undefined value: the bound is not evaluated there,
        # and the reason names it.
        for text, name in [("[*arr (and ? 7 )]", "?"), ("1 + max(0, (?3 - n))", "?3"),
                           ("(if (> ? 0) n m)", "?")]:
            with self.subTest(text=text):
                with self.assertRaises(Unevaluable) as raised:
                    parse_bound(text)(VALUES)
                self.assertEqual(raised.exception.name, name)

    def test_assumptions(self):
        table = [
            ("(> m 0)", True),
            ("(<= (+ n (* -1 m)) 3)", False),
            ("(and (>= a 0) (/= b 5))", False),
            ("(or (= x -4) (< n 0))", True),
        ]
        for text, expected in table:
            with self.subTest(text=text):
                self.assertEqual(parse_assumption(text)(VALUES), expected)

    def test_what_cannot_be_read_or_evaluated(self):
        # Each with the kind of its reason, which the summaries count.
        table = [("f(n)", "value"), ("*p", "memory"), ("k + 1", "value"),
                 ("Select(2, p)", "memory"), ("x32 + n", "value of the analysis"),
                 ("[*a (+ ?2 1 )]", "undefined value"), ("1 + Max(g)", "extreme of memory"),
                 ("n / (m - 3)", "division by 0"), ("(n << (m - 4))", "arithmetic"),
                 ("Max(Array(*a, 0, 1000))", "memory range")]
        for text, kind in table:
            with self.subTest(text=text):
                with self.assertRaises(Unevaluable) as raised:
                    parse_bound(text)(VALUES)
                self.assertEqual(raised.exception.kind, kind)
        for text in ("n +", "max(n", "(n))", "n ? m", "(n /= )", "(n < m < i)"):
            with self.subTest(text=text):
                with self.assertRaises(BadText):
                    parse_bound(text)(VALUES)

    def test_report(self):
        report = parse_report(
            "\n Function f\n\n"
            "    line 4 / 6\n"
            "    max(0, n) assuming { (> m 0) (< n 9) }\n"
            "      line 5 / 5\n"
            "      \033[37;31mFAILED\033[0m to compute Bound ( PotentialBoundLoops)\n"
            "    line 8\n    1\n"
            "\nTotal Bound: max(0, n) + 1\n"
            "Assumptions: (> m 0) \n"
            "\n Function g\n"
            "\nTotal Bound: \033[37;31mFAILED\033[0m\n")
        f = report["f"]
        self.assertEqual([(l.name(), l.bound) for l in f.loops()],
                         [("line 4 / 6", ("max(0, n)", ["(> m 0)", "(< n 9)"])), ("line 8", ("1", [])),
                          ("line 5 / 5", None)])
        self.assertIs(f.roots[0].children[0].parent, f.roots[0])
        self.assertEqual([(t.bound, [r.name() for r in t.roots]) for t in f.totals],
                         [(("max(0, n) + 1", ["(> m 0)"]), ["line 4 / 6", "line 8"])])
        self.assertTrue(f.bounded())
        self.assertFalse(report["g"].bounded())
        # Per loop nest: each total covers the loops of its own nest.
        nests = parse_report("\n Function h\n\n"
                             "  line 9 / 9\n  m\n\nTotal Bound: m\n"
                             "  line 3 / 3\n  n\n    line 4 / 4\n    n × n\n\n"
                             "Total Bound: n + n × n\n")["h"]
        self.assertEqual([(t.bound[0], [r.name() for r in t.roots]) for t in nests.totals],
                         [("m", ["line 9 / 9"]), ("n + n × n", ["line 3 / 3"])])
        self.assertEqual(nests.totals[1].roots[0].children[0].bound, ("n × n", []))
        # A term the default method cannot bound is reported before the
        # failure line goes on; the loop after it is read as usual.
        unbound = parse_report("\n Function u\n\n"
                               "  line 3 / 3\n  potential: a1\nincr: 1\ndefined at entry!\n"
                               "\033[37;31mFAILED\033[0m to compute Bound ( UnboundLocalVariable)\n"
                               "  line 7 / 7\n  n\n")["u"]
        self.assertEqual([(l.name(), l.bound) for l in unbound.loops()],
                         [("line 3 / 3", None), ("line 7 / 7", ("n", []))])
        # So are the data-flow method's variables without a bound yet, before
        # a bound or a total.
        pending = parse_report("\n Function d\n\n"
                               "    line 5 / 5\n    bound not already computed for i1\n"
                               "bound not already computed for i1\nmax(0, n)\n"
                               "Total Bound: bound not already computed for i1\n1 + n\n")["d"]
        self.assertEqual([l.bound for l in pending.loops()], [("max(0, n)", [])])
        self.assertEqual(pending.totals[0].bound, ("1 + n", []))
        # The solver's reason lines and the methods' notes may also stand
        # on lines of their own between a loop's line and its whole bound.
        noted = parse_report("\n Function r\n\n"
                             "    line 6 / 6\nz3 timeout reached\npotential: a1\n"
                             "    1 + max(0, (hi - lo))\n"
                             "      line 9 / 9\nz3 theory\n"
                             "      \033[37;31mFAILED\033[0m to compute Bound ( UnboundLocalVariable)\n"
                             "z3 timeout reached\n\nTotal Bound: 2\n")["r"]
        self.assertEqual([(l.name(), l.bound) for l in noted.loops()],
                         [("line 6 / 6", ("1 + max(0, (hi - lo))", [])), ("line 9 / 9", None)])
        self.assertEqual(noted.totals[0].bound, ("2", []))
        self.assertEqual(split_assumptions("n"), ("n", []))
        text, assumptions = joint_bound([("n × n", ["(> n 0)"]), ("1 + n", [])])
        self.assertEqual(assumptions, ["(> n 0)"])
        self.assertEqual(parse_bound(text)(VALUES), 57)


if __name__ == "__main__":
    unittest.main()
