"""The cache of repeated builds: a build runs once per command and input
contents, a changed input or tool builds afresh, a failed build keeps
nothing."""

import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import build_cache  # noqa: E402


class BuildCacheTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        self.cache = os.path.join(self.work.name, "cache")
        patcher = mock.patch.object(build_cache, "CACHE", self.cache)
        patcher.start()
        self.addCleanup(patcher.stop)
        self.log = self.path("log")

    def path(self, name):
        return os.path.join(self.work.name, name)

    def write(self, name, text):
        with open(self.path(name), "w") as handle:
            handle.write(text)
        return self.path(name)

    def read(self, name):
        with open(self.path(name)) as handle:
            return handle.read()

    def build(self, tool, source, target):
        # The "tool" is a script that logs each run and copies its input
        # upper-cased, so that a copy from the cache shows in the log.
        build_cache.run_build(["sh", tool, source, target], [tool, source], [target])

    def runs(self):
        return self.read("log").count("run") if os.path.exists(self.log) else 0

    def test_a_build_runs_once_per_command_and_contents(self):
        tool = self.write("tool.sh", "echo run >> %s; tr a-z A-Z < \"$1\" > \"$2\"\n" % self.log)
        first = self.write("a.c", "int a;\n")
        second = self.write("b.c", "int a;\n")
        self.build(tool, first, self.path("a.out"))
        # Another path with the same contents, another output: copied.
        self.build(tool, second, self.path("b.out"))
        self.assertEqual(self.runs(), 1)
        self.assertEqual(self.read("b.out"), "INT A;\n")
        # New contents build afresh, and so does a changed tool.
        self.write("b.c", "int b;\n")
        self.build(tool, second, self.path("b.out"))
        self.assertEqual((self.runs(), self.read("b.out")), (2, "INT B;\n"))
        self.write("tool.sh", "echo run >> %s; cp \"$1\" \"$2\"\n" % self.log)
        self.build(tool, second, self.path("b.out"))
        self.assertEqual((self.runs(), self.read("b.out")), (3, "int b;\n"))

    def test_a_failed_build_keeps_nothing(self):
        tool = self.write("tool.sh", "echo run >> %s; exit 3\n" % self.log)
        source = self.write("a.c", "int a;\n")
        for _ in range(2):
            with self.assertRaisesRegex(RuntimeError, "status 3"):
                self.build(tool, source, self.path("a.out"))
        self.assertEqual(self.runs(), 2)

    def test_without_a_cache_every_build_runs(self):
        tool = self.write("tool.sh", "echo run >> %s; cp \"$1\" \"$2\"\n" % self.log)
        source = self.write("a.c", "int a;\n")
        with mock.patch.object(build_cache, "CACHE", None):
            self.build(tool, source, self.path("a.out"))
            self.build(tool, source, self.path("a.out"))
        self.assertEqual(self.runs(), 2)
        self.assertFalse(os.path.exists(self.cache))


if __name__ == "__main__":
    unittest.main()
