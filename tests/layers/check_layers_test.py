"""The include check (scripts/check-layers.py) on small planted trees.

A clean tree laid out like the product passes; each case plants one wrong
include (or one wrong link) into it and the check must name exactly that
fault. The layout is the test's own, so the cases stay put while the
product's folders move.
"""
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written beside the script
SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-layers.py")
spec = importlib.util.spec_from_file_location("check_layers", SCRIPT)
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

LAYOUT = check_layers.Layout(
    rests_on={
        "src/platform": [],
        "src/platform/firebird": ["src/platform"],
        "src/platform/http": ["src/platform"],
        "src/config": ["src/platform", "src/platform/http"],
        "src/db": ["src/config", "src/platform/firebird"],
        "src/service": ["src/db"],
        "libkorvato": ["src/platform"],
    },
    sees={
        "tests/support": ["src/service"],
        "tests/db": ["src/db", "tests/support"],
        "bench": ["src/service"],
        "fuzz": ["src/db", "libkorvato"],
    },
    exceptions=[
        ("*", "src/platform", "every layer uses the platform"),
        ("src/service/main.cpp", "src/platform/firebird", "the entry sets the engine up"),
    ],
)

CLEAN_TREE = {
    "src/platform/Files.h": "",
    "src/platform/Files.cpp": '#include "platform/Files.h"\n',
    "src/platform/firebird/Client.h": '#include "platform/Files.h"\n',
    "src/platform/firebird/Client.cpp": '#include "platform/firebird/Client.h"\n',
    "src/platform/http/Timeout.h": "#include <chrono>\n",
    "src/platform/http/Post.cpp": '#include "platform/http/Timeout.h"\n',
    "src/config/Settings.h": '#include "platform/Files.h"\n',
    "src/config/Settings.cpp": '#include "config/Settings.h"\n#include "build_settings.h"\n',
    "src/db/Connection.h": '#include "config/Settings.h"\n#include <platform/firebird/Client.h>\n',
    "src/db/Connection.cpp": '#include "Connection.h"\n#include "platform/Files.h"\n#include <string>\n',
    "src/service/Context.h": '#include "db/Connection.h"\n',
    "src/service/Context.cpp": '#include "service/Context.h"\n',
    "src/service/main.cpp": '#include "service/Context.h"\n#include "platform/firebird/Client.h"\n',
    "libkorvato/Unzip.h": "",
    "libkorvato/Unzip.cpp": '#include "Unzip.h"\n#include "platform/Files.h"\n',
    "tests/support/TempDir.h": "",
    "tests/support/TempDir.cpp": '#include "support/TempDir.h"\n#include "platform/Files.h"\n',
    "tests/support/ContextFixture.h": '#include "service/Context.h"\n#include "support/TempDir.h"\n',
    "tests/db/ConnectionTest.cpp": ('#include "db/Connection.h"\n#include "platform/firebird/Client.h"\n'
                                    '#include "support/ContextFixture.h"\n'),
    "bench/bench_db.cpp": '#include "service/Context.h"\n',
    "fuzz/fuzz_unzip.cpp": '#include "Unzip.h"\n#include "db/Connection.h"\n',
}

# target: (files it compiles, what it links); those named test_, bench_,
# fuzz_ and program are executables.
CLEAN_TARGETS = {
    "zuri_platform": (["src/platform/Files.cpp"], ["Threads::Threads"]),
    "zuri_firebird": (["src/platform/firebird/Client.cpp"], ["zuri_platform", "/usr/lib/libfbclient.so"]),
    "zuri_http": (["src/platform/http/Post.cpp"], ["zuri_platform"]),
    "zuri_config": (["src/config/Settings.cpp"], ["zuri_platform", "zuri_http"]),
    "zuri_db": (["src/db/Connection.cpp"], ["zuri_config", "zuri_firebird"]),
    "zuri_service": (["src/service/Context.cpp"], ["zuri_db"]),
    "program": (["src/service/main.cpp"], ["zuri_service"]),
    # Compiles the platform file it needs instead of linking the library.
    "Korvato": (["libkorvato/Unzip.cpp", "src/platform/Files.cpp"], ["PkgConfig::LIBZIP"]),
    "zuri_test_support": (["tests/support/TempDir.cpp"], ["zuri_platform", "GTest::gtest"]),
    "test_db": (["tests/db/ConnectionTest.cpp"], ["zuri_service", "zuri_test_support"]),
    "bench_db": (["bench/bench_db.cpp"], ["zuri_service"]),
    "fuzz_unzip": (["fuzz/fuzz_unzip.cpp", "libkorvato/Unzip.cpp"], ["zuri_db"]),
}


EXECUTABLES = ("test_", "bench_", "fuzz_", "program")


def plant(root, tree, targets):
    for path, text in tree.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
    listed = [{"name": name, "type": "EXECUTABLE" if name.startswith(EXECUTABLES) else "STATIC_LIBRARY",
               "source_dir": root, "sources": sources, "links": links}
              for name, (sources, links) in targets.items()]
    path = os.path.join(root, "targets.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"targets": listed}, f)
    return path


# (case, files added to the clean tree or changed, targets changed, the fault)
CASES = [
    # A layer skipped.
    ("service skips db for config",
     {"src/service/Context.cpp": '#include "service/Context.h"\n#include "config/Settings.h"\n'}, {},
     "skipped layer: src/service/Context.cpp includes config/Settings.h "
     "(src/service -> src/config passes over src/db)"),
    ("an angle include skips db, the exception is main.cpp's only",
     {"src/service/Context.h": '#include "db/Connection.h"\n#include <platform/firebird/Client.h>\n'}, {},
     "skipped layer: src/service/Context.h includes platform/firebird/Client.h "
     "(src/service -> src/platform/firebird passes over src/db)"),
    ("an exception nothing needs any more",
     {"src/service/main.cpp": '#include "service/Context.h"\n'}, {},
     "exception nothing uses: src/service/main.cpp -> src/platform/firebird (remove it from EXCEPTIONS)"),
    # Tests, bench, fuzz and libkorvato read too.
    ("a db test reaches up into service",
     {"tests/db/ConnectionTest.cpp": '#include "db/Connection.h"\n#include "service/Context.h"\n'}, {},
     "wrong-way include: tests/db/ConnectionTest.cpp includes service/Context.h (tests/db -> src/service)"),
    ("the product includes a test helper",
     {"src/db/Connection.cpp": '#include "Connection.h"\n#include "support/TempDir.h"\n'}, {},
     "product includes test code: src/db/Connection.cpp includes support/TempDir.h (src/db -> tests/support)"),
    ("the product includes the shipped library",
     {"src/db/Connection.cpp": '#include "Connection.h"\n#include "Unzip.h"\n'}, {},
     "wrong-way include: src/db/Connection.cpp includes Unzip.h (src/db -> libkorvato)"),
    ("the shipped library reaches into config",
     {"libkorvato/Unzip.cpp": '#include "Unzip.h"\n#include "config/Settings.h"\n'}, {},
     "wrong-way include: libkorvato/Unzip.cpp includes config/Settings.h (libkorvato -> src/config)"),
    ("a fuzz target reaches above db",
     {"fuzz/fuzz_unzip.cpp": '#include "Unzip.h"\n#include "service/Context.h"\n'}, {},
     "wrong-way include: fuzz/fuzz_unzip.cpp includes service/Context.h (fuzz -> src/service)"),
    ("a benchmark includes a test helper",
     {"bench/bench_db.cpp": '#include "service/Context.h"\n#include "support/TempDir.h"\n'}, {},
     "wrong-way include: bench/bench_db.cpp includes support/TempDir.h (bench -> tests/support)"),
    ("a test folder the layout does not place",
     {"tests/web/PosterTest.cpp": '#include "platform/Files.h"\n'}, {},
     "folder without a layer: tests/web (add it to RESTS_ON or SEES)"),
    # What a target's files reach, against what it links.
    ("config includes http, its library does not link it",
     {"src/config/Settings.h": '#include "platform/Files.h"\n#include "platform/http/Timeout.h"\n'},
     {"zuri_config": (["src/config/Settings.cpp"], ["zuri_platform"])},
     "missing link: src/config/Settings.h includes platform/http/Timeout.h: zuri_config compiles "
     "src/config/Settings.cpp but links nothing built from src/platform/http (zuri_http)"),
    ("a helper's file reaches service through a header",
     {"tests/support/TempDir.cpp": '#include "support/TempDir.h"\n#include "support/ContextFixture.h"\n'}, {},
     "missing link: tests/support/ContextFixture.h includes service/Context.h: zuri_test_support compiles "
     "tests/support/TempDir.cpp but links nothing built from src/service (zuri_service)"),
    ("a fuzz target that no longer compiles the library's file",
     {}, {"fuzz_unzip": (["fuzz/fuzz_unzip.cpp"], ["zuri_db"])},
     "missing link: fuzz/fuzz_unzip.cpp includes Unzip.h: fuzz_unzip compiles "
     "fuzz/fuzz_unzip.cpp but links nothing built from libkorvato (Korvato)"),
    # The rules the check had before.
    ("config includes service",
     {"src/config/Settings.h": '#include "service/Context.h"\n'}, {},
     "wrong-way include: src/config/Settings.h includes service/Context.h (src/config -> src/service)"),
    ("config and db include each other",
     {"src/config/Settings.h": '#include "db/Connection.h"\n'}, {},
     "folder cycle: src/db -> src/config -> src/db"),
]


class CheckLayersTest(unittest.TestCase):
    def run_check(self, changed_files, changed_targets):
        with tempfile.TemporaryDirectory() as root:
            targets = plant(root, {**CLEAN_TREE, **changed_files}, {**CLEAN_TARGETS, **changed_targets})
            faults, excused, _ = check_layers.check(root, LAYOUT, targets)
            return faults, excused

    def test_clean_tree_passes_with_its_exceptions_used(self):
        faults, excused = self.run_check({}, {})
        self.assertEqual(faults, [])
        self.assertEqual(sorted((path, written) for _, path, written in excused), [
            ("src/db/Connection.cpp", "platform/Files.h"),
            ("src/service/main.cpp", "platform/firebird/Client.h"),
        ])

    def test_each_planted_fault_is_caught(self):
        for name, files, targets, fault in CASES:
            with self.subTest(name):
                faults, _ = self.run_check(files, targets)
                self.assertIn(fault, faults)

    def test_command_fails_and_says_why(self):
        # The command with the product's own layout: a folder it does not place.
        with tempfile.TemporaryDirectory() as root:
            plant(root, {"src/nowhere/Thing.cpp": '#include "nowhere/Thing.h"\n', "src/nowhere/Thing.h": ""}, {})
            run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("folder without a layer: src/nowhere (add it to RESTS_ON or SEES)", run.stdout.splitlines())


if __name__ == "__main__":
    unittest.main()
