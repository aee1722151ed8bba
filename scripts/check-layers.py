#!/usr/bin/env python3
"""Checks that the includes of the tree point down its layers.

Reads every C++ file under src/, libkorvato/, tests/, bench/ and fuzz/ of ROOT,
both include forms ("..." and <...>); an include counts when it names a file
of the tree (looked up beside the file for "...", then under src/, tests/ and
libkorvato/, the include folders the build gives). Three layer rules and a link
rule:

  wrong way    a product folder includes only its own folder and folders
               beneath it (RESTS_ON); a test, bench or fuzz folder only its
               own folder, what it SEES and what is beneath that; the
               product never includes test, bench or fuzz code
  skip         a product folder includes only the folders it rests on
               directly, not those further down
  cycle        the folders form no cycle, and every folder has a place
  link         (with --targets) every target links what its files reach:
               a file it compiles that includes, directly or through
               headers, a header of a folder built into a library must
               belong to a target that links that library (directly or
               transitively), or compiles a file of that folder itself

EXCEPTIONS lets named includes through the first two rules, each with its
reason; an exception nothing uses any more is a fault.

Usage: check-layers.py [--report] [--targets TARGETS_JSON] ROOT
  --targets  what each target compiles and links, as CMake writes it into
             the build folder (layers/targets.json)
  --report   also list every include an exception lets through, with why
Exit status 0 when every include is allowed, 1 with one line per fault.
"""
import argparse
import json
import os
import re
import sys
from typing import NamedTuple

# --- The layers: edit these tables when folders move -----------------------

# Each product folder and the folders it rests on directly.
RESTS_ON = {
    "src/platform": [],
    "src/platform/firebird": ["src/platform"],
    "src/platform/http": ["src/platform"],
    "src/platform/servicehost": ["src/platform"],
    # The text log and writeLog, beneath everything that logs.
    "src/log": ["src/platform"],
    # The environment settings carry the HTTP time-out and the service settings.
    "src/config": ["src/log", "src/platform/http", "src/platform/servicehost"],
    "src/db": ["src/config", "src/platform/firebird"],
    "src/provisioning": ["src/config", "src/platform/http"],
    # A post that meets a TLS failure has the TLS libraries provided and posts
    # again; the posts themselves go through the HTTP client.
    "src/web": ["src/provisioning", "src/config", "src/platform/http"],
    # The command table (--post) joins service and web.
    "src/service": ["src/db", "src/web", "src/platform/servicehost"],
    # The library the product ships (libKorvato.so): the program loads it at
    # run time, so no product folder includes it.
    "libkorvato": ["src/platform"],
}

# Folders that exercise the product, and what each may see: the folders named
# and everything beneath them (no skip rule: a test sets up what lies below
# the code it tests). Nothing in RESTS_ON includes them.
SEES = {
    "tests/support": ["src/service", "src/web"],  # helpers every test folder shares
    "tests/support/curl": ["src/platform/http"],
    "tests/platform": ["src/platform", "tests/support"],
    "tests/firebird": ["src/platform/firebird", "tests/support"],
    "tests/http": ["src/platform/http", "tests/support"],
    "tests/servicehost": ["src/platform/servicehost", "tests/support"],
    "tests/log": ["src/log", "tests/support"],
    "tests/config": ["src/config", "tests/support"],
    "tests/db": ["src/db", "tests/support"],
    "tests/provisioning": ["src/provisioning", "tests/support"],
    "tests/web": ["src/web", "tests/support"],
    "tests/service": ["src/service", "tests/support"],
    "tests/e2e": ["src/service", "src/web", "tests/support"],  # the built program
    "tests/scripts": ["src/platform/firebird", "tests/support"],  # the test server script
    "bench": ["src/service", "src/web"],  # its programs link both
    "fuzz": ["src/db", "libkorvato"],  # its targets link db/; one unpacks as libKorvato.so does
}

# Includes the layer rules let through, (from, to, why): `from` is a folder,
# one file or "*" (every folder), `to` a folder. An exception nothing uses any
# more is a fault, so the list stays true as the code moves.
EXCEPTIONS = [
    ("*", "src/platform",
     "the operating-system services (files, text, clock) every layer uses"),
    ("*", "src/log",
     "the text log and writeLog: every layer above it reports there"),
    ("src/service", "src/config",
     "the application context owns the configuration reader and the log and hands them down"),
    ("src/service/main.cpp", "src/platform/http",
     "the program entry sets libcurl up once, before any thread starts"),
    ("src/service/DatabaseEngine.cpp", "src/platform/firebird",
     "the host picks the process's embedded-engine folder before db/ attaches anything"),
]



class Layout(NamedTuple):
    """The three tables above; the check's own tests give it layouts of their own."""
    rests_on: dict
    sees: dict
    exceptions: list

    def placed(self, folder):
        return folder in self.rests_on or folder in self.sees

    def beneath(self, folder):
        """Every product folder below `folder` (not itself)."""
        seen = set()
        todo = list(self.rests_on.get(folder, ()))
        while todo:
            nxt = todo.pop()
            if nxt not in seen:
                seen.add(nxt)
                todo.extend(self.rests_on.get(nxt, ()))
        return seen

    def visible_from(self, folder):
        """What a folder of `sees` may include besides itself."""
        visible = set()
        for seen in self.sees[folder]:
            visible.add(seen)
            visible |= self.beneath(seen)
        return visible

    def exception_for(self, path, target):
        for entry in self.exceptions:
            source, to, _ = entry
            if to == target and source in ("*", path, os.path.dirname(path)):
                return entry
        return None


LAYOUT = Layout(RESTS_ON, SEES, EXCEPTIONS)

# Where the build looks for project headers, in its order.
INCLUDE_ROOTS = ["src", "tests", "libkorvato"]
SCANNED = ["src", "libkorvato", "tests", "bench", "fuzz"]
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".in")

# ---------------------------------------------------------------------------

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)


def folder_of(path):
    return os.path.dirname(path)


class Tree:
    """The C++ files of ROOT and the project headers each includes."""

    def __init__(self, root):
        self.root = root
        self.includes = {}  # file -> [(include as written, resolved file)]
        for top in SCANNED:
            for dirpath, dirs, files in os.walk(os.path.join(root, top)):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith(SOURCE_SUFFIXES):
                        path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                        self.includes[path] = self._read(path)

    def _read(self, path):
        with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        found = []
        for form, written in INCLUDE.findall(text):
            places = [folder_of(path)] if form == '"' else []
            for place in places + INCLUDE_ROOTS:
                candidate = os.path.normpath(os.path.join(place, written)).replace(os.sep, "/")
                if os.path.isfile(os.path.join(self.root, candidate)):
                    found.append((written, candidate))
                    break
            # Anything else is a system header or one the build generates.
        return found


def layer_faults(tree, layout, used, excused):
    faults = []
    graph = {}
    for path in sorted(tree.includes):
        source = folder_of(path)
        if not layout.placed(source):
            faults.append(f"folder without a layer: {source} (add it to RESTS_ON or SEES)")
            continue
        for written, header in tree.includes[path]:
            target = folder_of(header)
            if target == source:
                continue
            graph.setdefault(source, set()).add(target)
            if not layout.placed(target):
                continue  # reported as a folder without a layer
            fault = None
            if source in layout.rests_on:
                direct = layout.rests_on[source]
                if target in layout.sees:
                    fault = f"product includes test code: {path} includes {written} ({source} -> {target})"
                elif target in direct:
                    continue
                elif target in layout.beneath(source):
                    over = sorted(d for d in direct if target in layout.beneath(d))
                    fault = (f"skipped layer: {path} includes {written} "
                             f"({source} -> {target} passes over {', '.join(over)})")
                else:
                    fault = f"wrong-way include: {path} includes {written} ({source} -> {target})"
            elif target not in layout.visible_from(source):
                fault = f"wrong-way include: {path} includes {written} ({source} -> {target})"
            if fault:
                entry = layout.exception_for(path, target)
                if entry:
                    used.add(entry)
                    excused.append((entry, path, written))
                else:
                    faults.append(fault)
    cycle = find_cycle(graph)
    if cycle:
        faults.append("folder cycle: " + " -> ".join(cycle))
    return faults


def find_cycle(graph):
    """One cycle of the folder graph as a list of folders, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def load_targets(path, root):
    """{target: (files it compiles under ROOT, targets it links, whether others can link it)}."""
    with open(path, encoding="utf-8") as f:
        listed = json.load(f)["targets"]
    names = {t["name"] for t in listed}
    root = os.path.realpath(root)
    targets = {}
    for t in listed:
        sources = set()
        for source in t["sources"]:
            if not source:
                continue
            full = os.path.realpath(os.path.join(t.get("source_dir", root), source))
            relative = os.path.relpath(full, root).replace(os.sep, "/")
            if not relative.startswith("../"):
                sources.add(relative)
        # Other entries are system libraries, flags or CMake's own markers.
        links = {name for name in t["links"] if name in names}
        targets[t["name"]] = (sources, links, t["type"] != "EXECUTABLE")
    return targets


def link_faults(tree, targets):
    built_in = {}  # folder -> targets that compile a file of it
    for name, (sources, _, _) in targets.items():
        for source in sources:
            built_in.setdefault(folder_of(source), set()).add(name)
    faults = set()
    for name, (sources, _, _) in sorted(targets.items()):
        linked = {name}
        todo = [name]
        while todo:
            for nxt in targets[todo.pop()][1]:
                if nxt not in linked:
                    linked.add(nxt)
                    todo.append(nxt)
        has = {folder for folder, builders in built_in.items() if builders & linked}
        for source in sorted(sources):
            if source not in tree.includes:
                continue
            # Every project include reached from the file, through headers too,
            # up to the first header of a folder the target lacks.
            seen = {source}
            todo = [source]
            while todo:
                path = todo.pop()
                for written, header in tree.includes.get(path, ()):
                    folder = folder_of(header)
                    if folder in built_in and folder not in has:
                        libraries = sorted(t for t in built_in[folder] if targets[t][2])
                        faults.add(f"missing link: {path} includes {written}: {name} compiles {source} "
                                   f"but links nothing built from {folder} ({', '.join(libraries)})")
                    elif header not in seen:
                        seen.add(header)
                        todo.append(header)
    # One line per include and target is enough: the first file that reaches it.
    firsts = {}
    for fault in sorted(faults):
        key = fault.split(" compiles ")[0]
        firsts.setdefault(key, fault)
    return sorted(firsts.values())


def check(root, layout=LAYOUT, targets=None):
    """(faults, includes let through as [(exception, file, include)], tree)."""
    tree = Tree(root)
    used, excused = set(), []
    faults = layer_faults(tree, layout, used, excused)
    for entry in layout.exceptions:
        if entry not in used:
            faults.append(f"exception nothing uses: {entry[0]} -> {entry[1]} (remove it from EXCEPTIONS)")
    if targets:
        faults += link_faults(tree, load_targets(targets, root))
    return sorted(set(faults)), excused, tree


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("root")
    parser.add_argument("--targets")
    parser.add_argument("--report", action="store_true")
    args = parser.parse_args()

    faults, excused, tree = check(args.root, targets=args.targets)
    if args.report:
        for entry in LAYOUT.exceptions:
            paths = [f"{path} includes {written}" for e, path, written in excused if e == entry]
            print(f"exception {entry[0]} -> {entry[1]}: {entry[2]} ({len(paths)} includes)")
            for line in paths:
                print(f"    {line}")
    for fault in faults:
        print(fault)
    if not faults:
        count = sum(len(found) for found in tree.includes.values())
        checked = "layers" + (" and links" if args.targets else "")
        print(f"{checked} OK: {count} project includes in {len(tree.includes)} files, "
              f"{len(excused)} through an exception")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
