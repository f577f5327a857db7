"""Points of inputs that the generated and corpus checks run besides their
random ones: every combination of a few small and larger values for up to
three inputs, and for more inputs every combination for each pair of them,
so that a loop that needs one input large and another small (a drain over
a long raise) is run on the first try.

The pairs are covered in the way of in-parameter-order generation: the
points of the first two inputs are all their combinations, each further
input takes in each point the value that covers most pairs not covered
yet, and points are added for the pairs left. The same inputs give the
same points.
"""

import itertools

# The values: around zero, where loops change their course, and larger
# ones, as far as a nest of loops stays cheap to run.
VALUES = (-1, 0, 1, 2, 5, 10, 16)
# Up to this many inputs, every combination of all of them.
ALL_OF = 3


def grid(inputs):
    """The points over inputs, (name, values it may take) pairs: each a dict
    from name to value."""
    names = [name for name, _ in inputs]
    choices = [list(values) for _, values in inputs]
    if not inputs or not all(choices):
        return []
    if len(inputs) <= ALL_OF:
        rows = itertools.product(*choices)
    else:
        rows = _pairwise(choices)
    return [dict(zip(names, row)) for row in rows]


def _pairwise(choices):
    """Rows over the choices in which every pair of values of every two
    columns stands together at least once."""
    rows = [list(pair) for pair in itertools.product(choices[0], choices[1])]
    for column in range(2, len(choices)):
        uncovered = {(other, a, b) for other in range(column)
                     for a in choices[other] for b in choices[column]}
        # Each row takes the value that covers most pairs left, the first
        # of those in the order of the values.
        for row in rows:
            best = max(choices[column], key=lambda b: (
                sum((other, row[other], b) in uncovered for other in range(column)),
                -choices[column].index(b)))
            row.append(best)
            uncovered -= {(other, row[other], best) for other in range(column)}
        # New rows for the pairs left, each filling what earlier ones left
        # open.
        added = []
        for other, a, b in sorted(uncovered, key=lambda p: (
                p[0], choices[p[0]].index(p[1]), choices[column].index(p[2]))):
            for row in added:
                if row[column] == b and row[other] in (None, a):
                    row[other] = a
                    break
            else:
                row = [None] * (column + 1)
                row[other], row[column] = a, b
                added.append(row)
        for row in added:
            for k, value in enumerate(row):
                if value is None:
                    row[k] = choices[k][0]
        rows.extend(added)
    return rows
