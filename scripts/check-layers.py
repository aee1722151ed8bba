#!/usr/bin/env python3
"""Checks that the includes under a source tree point down the layers.

Every folder of the tree has a layer; a file may include files of its own
folder and of folders on a lower layer, never of a higher one or of another
folder on its own layer. The folder graph must also be free of cycles.

Usage: check-layers.py SOURCE_ROOT   (the folder that holds platform/, db/...)
Exit status 0 when every include is allowed, 1 with one line per fault.
"""
import os
import re
import sys

# Lower numbers are lower layers.
LAYERS = {
    "platform": 0,
    "platform/firebird": 1,
    "platform/http": 1,
    "platform/servicefw": 1,
    "config": 2,
    "db": 3,
    "web": 3,
    "service": 4,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_edges(root):
    """(from folder, to folder, file, included path) for every project include across folders."""
    edges = []
    for dirpath, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".in")):
                continue
            path = os.path.join(dirpath, name)
            source = os.path.relpath(dirpath, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                target = os.path.dirname(included)
                if not target or target == source:
                    continue  # same folder, or a generated header beside the build
                edges.append((source, target, os.path.relpath(path, root), included))
    return edges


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


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = sys.argv[1]
    faults = []
    edges = folder_edges(root)
    graph = {}
    for source, target, path, included in edges:
        graph.setdefault(source, set()).add(target)
        for folder in (source, target):
            if folder not in LAYERS:
                faults.append(f"folder without a layer: {folder} ({path} includes {included})")
        if source in LAYERS and target in LAYERS and LAYERS[target] >= LAYERS[source]:
            faults.append(f"wrong-way include: {path} includes {included} ({source} -> {target})")
    cycle = find_cycle(graph)
    if cycle:
        faults.append("folder cycle: " + " -> ".join(cycle))
    for fault in sorted(set(faults)):
        print(fault)
    if not faults:
        print(f"layers OK: {len(edges)} includes across folders, all pointing down")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
