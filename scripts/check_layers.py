#!/usr/bin/env python3
"""Checks that the client's folders depend one way.

Every folder under client/ belongs to one layer of the table below. A file may include files
of its own layer or of lower layers, never of a higher one, and no two folders may include
each other through any chain. Prints every fault and exits 1 when there is one.
"""
import os
import re
import sys

# Lowest first. A folder not named here is a fault, so each new folder is placed on purpose.
LAYERS = [
    ("base", ["base", "platform", "service", "search", "theme"]),
    ("store", ["store"]),
    ("areas", ["accounts", "actions", "attachments", "compose", "folders", "format", "later",
               "notify", "organize", "reader", "views", "window"]),
    ("widgets", ["widgets", "theme/ui"]),
    ("screens", ["*/ui"]),
    ("app", ["app"]),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"client/([^"]+)"')


def layer_of(folder):
    for rank, (_, folders) in enumerate(LAYERS):
        if folder in folders:
            return rank
    for rank, (_, folders) in enumerate(LAYERS):
        if "*/ui" in folders and folder.endswith("/ui"):
            return rank
    return None


def folder_edges(client):
    edges = {}
    for directory, _, files in os.walk(client):
        source = os.path.relpath(directory, client)
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8") as text:
                for line in text:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = os.path.dirname(match.group(1))
                    if target != source:
                        edges.setdefault(source, {}).setdefault(target, path)
    return edges


def find_cycle(edges):
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(edges.get(node, {})):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    client = os.path.join(root, "client")
    faults = []
    folders = {os.path.relpath(d, client) for d, _, files in os.walk(client)
               if any(f.endswith((".h", ".cpp")) for f in files)}
    for folder in sorted(folders):
        if layer_of(folder) is None:
            faults.append(f"client/{folder}: in no layer of scripts/check_layers.py")
    edges = folder_edges(client)
    for source, targets in sorted(edges.items()):
        for target, path in sorted(targets.items()):
            low, high = layer_of(target), layer_of(source)
            if low is not None and high is not None and low > high:
                faults.append(f"{os.path.relpath(path, root)}: {LAYERS[high][0]} includes "
                              f"client/{target} of the higher layer {LAYERS[low][0]}")
    cycle = find_cycle(edges)
    if cycle:
        faults.append("folders include each other: " + " -> ".join(f"client/{c}" for c in cycle))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
