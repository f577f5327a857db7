"""The soundness test is only as good as its reading of the bound texts."""

from fractions import Fraction
import unittest

from bound_text import BadText, Unevaluable, parse_assumption, parse_bound
from check_bounds import joint_bound, joint_totals, parse_output, split_assumptions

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
            ("((n) / 2) × 2", 7),      # no rounding: exact
            ("⌈((a + b)) / 2⌉", 5),
            ("min(n, m, 10)", 3),
            ("-x + -1", 3),
            ("i_(n) × i_(m + -1)", 14),
            ("(x % 3)", -1),           # the remainder of C
            ("0", 0),
        ]
        for text, expected in table:
            with self.subTest(text=text):
                self.assertEqual(parse_bound(text)(VALUES), Fraction(expected))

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
        for text in ("f(n)", "*p", "k + 1", "Select(2, p)"):
            with self.subTest(text=text):
                with self.assertRaises(Unevaluable):
                    parse_bound(text)(VALUES)
        for text in ("n +", "max(n", "(n))", "n ? m"):
            with self.subTest(text=text):
                with self.assertRaises(BadText):
                    parse_bound(text)(VALUES)

    def test_output(self):
        output = ("\nFunction f\n"
                  "    line 4 / 6\n"
                  "    max(0, n) assuming { (> m 0) (< n 9) }\n\n"
                  "      line 5 / 5\n"
                  "      \033[37;31mFAILED\033[0m to compute Bound ( PotentialBoundLoops)\n"
                  "\nTotal Bound: max(0, n) + 1\n"
                  "Assumptions: (> m 0) \n"
                  "\nFunction g\n"
                  "\nTotal Bound: \033[37;31mFAILED\033[0m\n")
        functions = parse_output(output)
        self.assertEqual(functions["f"]["loops"], {4: [("max(0, n)", ["(> m 0)", "(< n 9)"])], 5: [None]})
        self.assertEqual(functions["f"]["totals"], [(("max(0, n) + 1", ["(> m 0)"]), {4, 5})])
        self.assertEqual(functions["f"]["parents"], {4: None, 5: 4})
        self.assertEqual(functions["g"], {"loops": {}, "totals": [(None, set())], "parents": {}})
        # Per loop nest: each total covers the loops of its own nest.
        nests = parse_output("\n Function h\n\n"
                             "  line 9 / 9\n  m\n\nTotal Bound: m\n"
                             "  line 3 / 3\n  n\n    line 4 / 4\n    n × n\n\n"
                             "Total Bound: n + n × n\n")["h"]
        self.assertEqual(nests["totals"], [(("m", []), {9}), (("n + n × n", []), {3, 4})])
        self.assertEqual(nests["parents"], {9: None, 3: None, 4: 3})
        self.assertEqual(split_assumptions("n"), ("n", []))
        # Headers on one line: both loops are kept, and the count of that
        # line is held against the sum of their bounds.
        shared = parse_output("\n Function k\n\n"
                              "    line 2 / 2\n    n × n assuming { (> n 0) }\n"
                              "    line 2 / 2\n    1 + n\n\nTotal Bound: n\n")["k"]
        loops = shared["loops"][2]
        self.assertEqual(loops, [("n × n", ["(> n 0)"]), ("1 + n", [])])
        text, assumptions = joint_bound(loops)
        self.assertEqual(assumptions, ["(> n 0)"])
        self.assertEqual(parse_bound(text)(VALUES), 57)
        # Nests on one line: their totals cover that line together.
        self.assertEqual(joint_totals([(("m", []), {9}), (("n", []), {2}), (None, {3}),
                                       (("n × n", []), {2, 4})]),
                         [([("m", [])], {9}), ([None], {3}), ([("n", []), ("n × n", [])], {2, 4})])


if __name__ == "__main__":
    unittest.main()
