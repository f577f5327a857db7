#!/usr/bin/env python3
"""Bounds of mirzel over the benchmark corpus, beside the best known ones.

Usage: corpus_bounds.py [--method NAME COMMAND] MIRZEL CORPUS_DIR RESULTS_TSV WORK_DIR -- COMPILE_COMMAND...

Compiles every C program of CORPUS_DIR (COMPILE_COMMAND is the compiler
with its flags up to the input file), then runs mirzel -zCompetitionOutput
on one program at a time and reads its answers: one line per function,
"WORST_CASE(?,O(n^k))", "WORST_CASE(?,O(1))" or "WORST_CASE(?,?)" (per
loop nest, behind the nest's name). A
program's degree is the highest of its functions' degrees, and none when
any function has no bound. RESULTS_TSV holds per program the best degree
any analyser has reported ("BEST_up", empty for none). Prints the
comparison and the times, and writes the answers per program to
WORK_DIR/answers.tsv.

With --method, COMMAND (one word, split like a shell line: an executable
and its arguments, for instance mirzel-test with the configuration fields
that select a bound method) is run over the corpus as well, and the figures
of the method NAME are printed beside the default's, with the programs
whose degree differs; answers.tsv gets a column for it.
"""

import concurrent.futures
import os
import re
import shlex
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
from limited_run import run_limited  # noqa: E402

TIME_LIMIT_SECONDS = 10
# Per loop nest (-zExpressBoundsAtSCCHeader) the answer follows the nest's
# name: "Function f, Loop l WORST_CASE(...)".
ANSWER = re.compile(r"^(?:Function .*, Loop \S+ )?WORST_CASE\(\?,(?:O\(1\)|O\(n\^(\d+)\)|(\?))\)$")


def degree_text(degree):
    if degree is None:
        return "none"
    return "O(1)" if degree == 0 else "O(n^%d)" % degree


def program_degree(stdout):
    """The program's degree from mirzel's answers; None without a bound.
    Also returns the number of answer lines."""
    degrees = []
    unbounded = False
    for line in stdout.splitlines():
        match = ANSWER.match(line.strip())
        if not match:
            continue
        if match.group(2):
            unbounded = True
        else:
            degrees.append(int(match.group(1)) if match.group(1) else 0)
    answers = len(degrees) + unbounded
    if unbounded or not degrees:
        return None, answers
    return max(degrees), answers


def read_best(path):
    best = {}
    with open(path) as handle:
        header = handle.readline().rstrip("\n").split("\t")
        path_column, best_column = header.index("path"), header.index("BEST_up")
        for line in handle:
            fields = line.rstrip("\n").split("\t")
            value = fields[best_column].strip()
            best[fields[path_column]] = int(value) if value else None
    return best


def compile_one(compile_command, corpus, work, relative):
    bitcode = os.path.join(work, relative.replace(os.sep, "__") + ".bc")
    result = subprocess.run(compile_command + [os.path.join(corpus, relative), "-o", bitcode],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return bitcode if result.returncode == 0 else None


def by_degree(degrees):
    counts = {}
    for degree in degrees:
        counts[degree] = counts.get(degree, 0) + 1
    return ", ".join("%s: %d" % (degree_text(d), counts[d]) for d in sorted(counts))


def analyse(command, programs, bitcodes):
    """Runs command + ["-zCompetitionOutput", bitcode] on one program at a
    time: the degree per program, the seconds per program, the problems."""
    mine = {}
    times = {}
    problems = []
    # One program at a time, so that the times are not skewed.
    for relative, bitcode in zip(programs, bitcodes):
        if bitcode is None:
            problems.append("%s: does not compile" % relative)
            continue
        started = time.monotonic()
        status, _, stdout, stderr = run_limited(command + ["-zCompetitionOutput", bitcode],
                                                TIME_LIMIT_SECONDS)
        times[relative] = time.monotonic() - started
        if status != 0:
            problems.append("%s: %s" % (relative, "no answer in time" if status is None
                                        else "exit status %d" % status))
            mine[relative] = None
            continue
        mine[relative], answers = program_degree(stdout)
        if answers == 0:
            problems.append("%s: no answer line" % relative)
    return mine, times, problems


def print_times(times):
    if times:
        slowest = max(times, key=times.get)
        print("time per program: median %.3f s, slowest %.3f s (%s), total %.1f s" % (
            statistics.median(times.values()), times[slowest], slowest, sum(times.values())))


def print_beside(name, programs, mine, theirs, times, problems):
    """The figures of method name beside the default's (mine)."""
    analysed = [p for p in programs if p in theirs]
    bounded = [p for p in analysed if theirs[p] is not None]
    print()
    print("%s method: %d analysed, bounded: %d (%s)" % (
        name, len(analysed), len(bounded), by_degree(theirs[p] for p in bounded)))
    print("default method for comparison: bounded %d" % len(
        [p for p in programs if mine.get(p) is not None]))
    both = [p for p in bounded if mine.get(p) is not None]
    differing = [
        ("same degree as the default", [p for p in both if theirs[p] == mine[p]], False),
        ("degree higher (weaker) than the default's", [p for p in both if theirs[p] > mine[p]], True),
        ("degree lower than the default's (check by hand)", [p for p in both if theirs[p] < mine[p]], True),
        ("bounded by the default only", [p for p in analysed if theirs[p] is None and
                                         mine.get(p) is not None], True),
        ("bounded by %s only" % name, [p for p in bounded if mine.get(p) is None], True),
    ]
    for what, chosen, listed in differing:
        print("%s: %d" % (what, len(chosen)))
        if listed:
            for p in chosen:
                print("  %s: %s, default %s" % (p, degree_text(theirs[p]), degree_text(mine.get(p))))
    print_times(times)
    for problem in problems:
        print("problem (%s): %s" % (name, problem))


def main(argv):
    method = None
    if len(argv) > 3 and argv[1] == "--method":
        method = (argv[2], shlex.split(argv[3]))
        argv = argv[:1] + argv[4:]
    separator = argv.index("--")
    mirzel, corpus, results_tsv, work = argv[1:separator]
    compile_command = argv[separator + 1:]
    os.makedirs(work, exist_ok=True)
    programs = sorted(os.path.relpath(os.path.join(root, name), corpus)
                      for root, _, names in os.walk(corpus) for name in names if name.endswith(".c"))
    best = read_best(results_tsv)

    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        bitcodes = list(pool.map(lambda p: compile_one(compile_command, corpus, work, p), programs))

    mine, times, problems = analyse([mirzel], programs, bitcodes)
    theirs, their_times, their_problems = {}, {}, []
    if method:
        theirs, their_times, their_problems = analyse(method[1], programs, bitcodes)

    with open(os.path.join(work, "answers.tsv"), "w") as handle:
        handle.write("path\tmirzel\tbest_known\tseconds%s\n" % (
            "\t%s\t%s seconds" % (method[0], method[0]) if method else ""))
        for relative in programs:
            handle.write("%s\t%s\t%s\t%.3f%s\n" % (
                relative, degree_text(mine.get(relative)), degree_text(best.get(relative)),
                times.get(relative, 0.0),
                "\t%s\t%.3f" % (degree_text(theirs.get(relative)), their_times.get(relative, 0.0))
                if method else ""))

    analysed = [p for p in programs if p in mine]
    bounded = [p for p in analysed if mine[p] is not None]
    known = [p for p in analysed if best.get(p) is not None]
    both = [p for p in bounded if best.get(p) is not None]
    same = [p for p in both if mine[p] == best[p]]
    weaker = [p for p in both if mine[p] > best[p]]
    lower = [p for p in both if mine[p] < best[p]]
    missing = [p for p in known if mine[p] is None]
    only_mine = [p for p in bounded if best.get(p) is None]
    unlisted = [p for p in analysed if p not in best]

    print("corpus: %d programs, %d analysed" % (len(programs), len(analysed)))
    print("bounded by mirzel: %d (%s)" % (len(bounded), by_degree(mine[p] for p in bounded)))
    print("bounded by some analyser (best known): %d (%s)" % (
        len(known), by_degree(best[p] for p in known)))
    print("degree equal to the best known: %d" % len(same))
    print("degree higher (weaker) than the best known: %d" % len(weaker))
    for p in weaker:
        print("  %s: %s, best known %s" % (p, degree_text(mine[p]), degree_text(best[p])))
    print("degree lower than the best known (check by hand): %d" % len(lower))
    for p in lower:
        print("  %s: %s, best known %s" % (p, degree_text(mine[p]), degree_text(best[p])))
    print("bound known, none from mirzel: %d (%s)" % (
        len(missing), by_degree(best[p] for p in missing)))
    print("bound from mirzel, none known: %d" % len(only_mine))
    for p in only_mine:
        print("  %s: %s" % (p, degree_text(mine[p])))
    if unlisted:
        print("not in the results table: %d" % len(unlisted))
    print_times(times)
    for problem in problems:
        print("problem: " + problem)
    if method:
        print_beside(method[0], programs, mine, theirs, their_times, their_problems)
    print("answers per program: %s" % os.path.join(work, "answers.tsv"))
    return 1 if problems or their_problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
