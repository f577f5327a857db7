#!/usr/bin/env python3
"""Fails when a library includes a header of a library above it.

The libraries form one chain, bottom to top: the list MIRZEL_LIBRARY_FOLDERS of
the repository's top-level CMakeLists.txt, the only place it is written down. A file under src/<folder> or tests/<folder> may include
headers of its own folder and of the folders below it. A header included from
tests/ (a test's own helpers, tests/support) is read with the rights of the
test that includes it, so a support header cannot smuggle in a higher
library. Folders of the chain that do not exist yet are skipped.

Usage: check-includes.py [<repository root>]
"""

import os
import re
import sys

CHAIN_LIST = re.compile(r"set\(MIRZEL_LIBRARY_FOLDERS\s+([^)]*)\)")


def read_chain(root):
    """The folders of MIRZEL_LIBRARY_FOLDERS in the root's CMakeLists.txt,
    bottom to top: the build adds the libraries in that order too."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        m = CHAIN_LIST.search(f.read())
    if not m:
        sys.exit("check-includes: no MIRZEL_LIBRARY_FOLDERS list in %s/CMakeLists.txt" % root)
    return [word for line in m.group(1).splitlines()
            for word in line.split("#", 1)[0].split()]


CHAIN = []

SOURCE_SUFFIXES = (".h", ".cpp", ".def", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The chain folder a path below src/ or tests/ belongs to, or None.
    The longest matching folder wins ("library/terms" over "library")."""
    best = None
    for folder in CHAIN:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def includes_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


class Checker:
    def __init__(self, root):
        self.root = root
        self.src = os.path.join(root, "src")
        self.tests = os.path.join(root, "tests")
        self.errors = []

    def resolve(self, including, name):
        """The file a quoted include names: beside the including file
        first, then under the include roots src/ and tests/; None when it
        is none of ours (LLVM, GoogleTest) or does not exist."""
        for base in (os.path.dirname(including), self.src, self.tests):
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                return candidate
        return None

    def check(self, path, level, origin, seen):
        """Checks the includes of `path` against the rights of `level`, the
        chain index of the file `origin` whose inclusion brought it here."""
        for number, name in includes_of(path):
            where = "%s:%d" % (os.path.relpath(path, self.root), number)
            resolved = self.resolve(path, name)
            if resolved is not None and resolved.startswith(self.tests + os.sep):
                # A test helper: its includes count as the includer's.
                if resolved not in seen:
                    seen.add(resolved)
                    self.check(resolved, level, origin, seen)
                continue
            if resolved is not None and resolved.startswith(self.src + os.sep):
                target = folder_of(os.path.relpath(resolved, self.src).replace(os.sep, "/"))
            else:
                target = folder_of(os.path.normpath(name))
            if target is None:
                continue
            if CHAIN.index(target) > level:
                via = "" if path == origin else " (included by %s)" % os.path.relpath(origin, self.root)
                self.errors.append(
                    '%s: "%s" is in %s, above %s%s'
                    % (where, name, target, CHAIN[level], via))

    def run(self):
        checked = 0
        for top in (self.src, self.tests):
            for folder in CHAIN:
                directory = os.path.join(top, folder)
                if not os.path.isdir(directory):
                    continue
                level = CHAIN.index(folder)
                for dirpath, dirnames, filenames in os.walk(directory):
                    dirnames.sort()
                    relative = os.path.relpath(dirpath, top).replace(os.sep, "/")
                    # A deeper chain folder (library/terms inside library) is
                    # checked on its own.
                    if folder_of(relative) != folder:
                        continue
                    for filename in sorted(filenames):
                        if filename.endswith(SOURCE_SUFFIXES):
                            path = os.path.join(dirpath, filename)
                            self.check(path, level, path, {path})
                            checked += 1
        return checked


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                           else os.path.join(os.path.dirname(__file__), "..", ".."))
    CHAIN.extend(read_chain(root))
    checker = Checker(root)
    checked = checker.run()
    if checked == 0:
        print("check-includes: no sources found under %s" % root)
        return 1
    for error in checker.errors:
        print(error)
    if checker.errors:
        print("check-includes: %d include(s) reach above their library "
              "(chain, bottom to top: %s)" % (len(checker.errors), ", ".join(CHAIN)))
        return 1
    print("check-includes: %d files, no include above its library" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
