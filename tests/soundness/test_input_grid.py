"""The grid of inputs must hold every combination it promises, or a drain
that needs one large and one small input goes unrun."""

import itertools
import unittest

from input_grid import VALUES, grid


class GridTest(unittest.TestCase):
    def test_every_combination_of_few_inputs_and_every_pair_of_many(self):
        # Inputs of all values, of those at or above zero (unsigned), and of
        # two (_Bool); up to three inputs, every combination of all of
        # them, beyond, every combination for each two.
        kinds = [list(VALUES), [v for v in VALUES if v >= 0], [0, 1]]
        for count in (1, 2, 3, 4, 7, 12):
            inputs = [("x%d" % k, kinds[k % 3]) for k in range(count)]
            points = grid(inputs)
            with self.subTest(count=count):
                covered = 3 if count <= 3 else 2
                for chosen in itertools.combinations(inputs, min(count, covered)):
                    wanted = set(itertools.product(*(values for _, values in chosen)))
                    seen = {tuple(p[name] for name, _ in chosen) for p in points}
                    self.assertEqual(wanted - seen, set())
                self.assertTrue(all(p[name] in values for p in points for name, values in inputs))
                if count > 3:
                    self.assertLess(len(points), 2 * len(VALUES) ** 2)
                self.assertEqual(points, grid(inputs))

    def test_no_inputs_no_points(self):
        self.assertEqual(grid([]), [])
        self.assertEqual(grid([("n", [])]), [])


if __name__ == "__main__":
    unittest.main()
