# lit configuration of the end-to-end tests.
import os
import sys

import lit.formats

config.name = "mirzel-e2e"
config.test_format = lit.formats.ShTest(execute_external=True)
config.suffixes = [".c", ".ll", ".test"]
config.excludes = ["Inputs", "CMakeLists.txt", "lit.cfg.py", "lit.site.cfg.py.in"]

# The compile command of the README: what users feed the analyser.
clang_cmd = (config.clang +
             " -O0 -g -fno-discard-value-names -Xclang -disable-O0-optnone -emit-llvm -c")
config.substitutions.append(("%clang_bc", clang_cmd))
# After %clang_bc, of which it is a prefix: the compiler itself.
config.substitutions.append(("%clang", config.clang))
# Before %mirzel, which is a prefix of it.
config.substitutions.append(("%mirzel_test", os.path.join(config.tests_bin_dir, "tools", "mirzel-test")))
config.substitutions.append(("%mirzel_count", os.path.join(config.tests_bin_dir, "tools", "mirzel-count")))
config.substitutions.append(("%mirzel", os.path.join(config.mirzel_bin_dir, "mirzel")))
config.substitutions.append(("%damage_debug_info", os.path.join(config.tests_bin_dir, "tools", "damage-debug-info")))
config.substitutions.append(("%inspect", os.path.join(config.tests_bin_dir, "tools", "mirzel-inspect")))
config.substitutions.append(("FileCheck", config.filecheck))
# The arguments of mirzel-test that select a bound method other than the
# default, as tests/tools/bound-methods.txt says: %dataflow_method and
# %update_chain_method.
sys.path.insert(0, os.path.join(config.test_source_root, "..", "tools"))
import bound_methods  # noqa: E402
for name, method in bound_methods.METHODS.items():
    if method["arguments"]:
        config.substitutions.append(("%%%s_method" % name.replace("-", "_"),
                                     " ".join(method["arguments"])))
# The arguments that switch a method's fallbacks to other methods off.
config.substitutions.append(("%own_bounds", " ".join(bound_methods.OWN_ARGUMENTS)))
# The benchmark corpus lies beside the repository; tests over it need it there.
corpus_dir = os.path.abspath(os.path.join(config.test_source_root, "..", "..", "..", "shared", "corpus"))
config.substitutions.append(("%corpus", corpus_dir))
if os.path.isdir(os.path.join(corpus_dir, "complexity-c")):
    config.available_features.add("corpus")
# Long runs (the corpus under the alternatives that only the configuration
# selects) are left out of "make test": "make long-test" runs them.
if lit_config.params.get("long") or os.environ.get("MIRZEL_LONG_TESTS"):
    config.available_features.add("long")
# The build runs under AddressSanitizer and UndefinedBehaviorSanitizer.
if config.sanitized:
    config.available_features.add("sanitized")
# Processor seconds a corpus program may take: the sanitizers slow mirzel
# several times over, and the limit itself is checked by the plain build.
config.substitutions.append(("%program_time_limit", "60" if config.sanitized else "10"))
# Runs the command after it within 2 seconds of processor time (the plain
# build checks the limit; the sanitizers get room), printing its output.
config.substitutions.append(("%within_time", "python3 %s %s" % (
    os.path.join(config.test_source_root, "Inputs", "within_time.py"),
    "20" if config.sanitized else "2")))
# The allocator's settings of the test run ("make test" puts large
# allocations on huge pages) reach the programs the tests start.
if "GLIBC_TUNABLES" in os.environ:
    config.environment["GLIBC_TUNABLES"] = os.environ["GLIBC_TUNABLES"]
config.environment["PATH"] = os.pathsep.join([os.path.dirname(config.filecheck), config.environment.get("PATH", "")])
# Programs that several tests compile (the corpus, in each of its runs) are
# compiled once: see tests/tools/build_cache.py.
config.environment["MIRZEL_BUILD_CACHE"] = config.build_cache
