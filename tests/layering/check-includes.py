#!/usr/bin/env python3
"""Fails when a library includes a header of a library above it, or of a
library beside it.

The libraries form one chain, bottom to top: the list MIRZEL_LIBRARY_FOLDERS of
the repository's top-level CMakeLists.txt, the only place it is written down. A file under src/<folder> or tests/<folder> may include
headers of its own folder and of the folders below it. The folders of the
list MIRZEL_SIBLING_FOLDERS there (the bound methods) stand side by side
inside one library: a file in one of them includes no header of another. A
header included from tests/ (a test's own helpers, tests/support) is read
with the rights of the test that includes it, so a support header cannot
smuggle in a higher library or a sibling. Folders of the chain that do not
exist yet are skipped.

Usage: check-includes.py [<repository root>]
"""

import os
import re
import sys

def read_list(root, name, required):
    """The folders of the CMake list `name` in the root's CMakeLists.txt;
    MIRZEL_LIBRARY_FOLDERS is bottom to top, as the build adds them."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"set\(%s\s+([^)]*)\)" % name, f.read())
    if not m:
        if required:
            sys.exit("check-includes: no %s list in %s/CMakeLists.txt" % (name, root))
        return []
    return [word for line in m.group(1).splitlines()
            for word in line.split("#", 1)[0].split()]


CHAIN = []
SIBLINGS = []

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


def sibling_of(path):
    """The sibling folder a path below src/ or tests/ lies in, or None."""
    for folder in SIBLINGS:
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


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

    def check(self, path, level, sibling, origin, seen):
        """Checks the includes of `path` against the rights of `level` and
        `sibling`, the chain index and the sibling folder (or None) of the
        file `origin` whose inclusion brought it here."""
        for number, name in includes_of(path):
            where = "%s:%d" % (os.path.relpath(path, self.root), number)
            via = "" if path == origin else " (included by %s)" % os.path.relpath(origin, self.root)
            resolved = self.resolve(path, name)
            if resolved is not None and resolved.startswith(self.tests + os.sep):
                # A test helper: its includes count as the includer's.
                self.check_sibling(where, name, os.path.relpath(resolved, self.tests),
                                   sibling, via)
                if resolved not in seen:
                    seen.add(resolved)
                    self.check(resolved, level, sibling, origin, seen)
                continue
            if resolved is not None and resolved.startswith(self.src + os.sep):
                relative = os.path.relpath(resolved, self.src)
            else:
                relative = os.path.normpath(name)
            target = folder_of(relative.replace(os.sep, "/"))
            if target is None:
                continue
            if CHAIN.index(target) > level:
                self.errors.append(
                    '%s: "%s" is in %s, above %s%s'
                    % (where, name, target, CHAIN[level], via))
            else:
                self.check_sibling(where, name, relative, sibling, via)

    def check_sibling(self, where, name, relative, sibling, via):
        """Reports an include of a header in a sibling folder other than
        `sibling`, the includer's own (None: may include every sibling)."""
        target = sibling_of(relative.replace(os.sep, "/"))
        if sibling is not None and target is not None and target != sibling:
            self.errors.append('%s: "%s" is in %s, beside %s%s'
                               % (where, name, target, sibling, via))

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
                            sibling = sibling_of(os.path.relpath(path, top).replace(os.sep, "/"))
                            self.check(path, level, sibling, path, {path})
                            checked += 1
        return checked


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                           else os.path.join(os.path.dirname(__file__), "..", ".."))
    CHAIN.extend(read_list(root, "MIRZEL_LIBRARY_FOLDERS", True))
    SIBLINGS.extend(read_list(root, "MIRZEL_SIBLING_FOLDERS", False))
    checker = Checker(root)
    checked = checker.run()
    if checked == 0:
        print("check-includes: no sources found under %s" % root)
        return 1
    for error in checker.errors:
        print(error)
    if checker.errors:
        print("check-includes: %d include(s) reach above their library or "
              "beside their folder (chain, bottom to top: %s; side by side: %s)"
              % (len(checker.errors), ", ".join(CHAIN), ", ".join(SIBLINGS) or "none"))
        return 1
    print("check-includes: %d files, no include above its library or beside "
          "its folder" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
