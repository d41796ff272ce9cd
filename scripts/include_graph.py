#!/usr/bin/env python3
"""Prints the include graph between the folders of src/ and fails when it has a cycle.

A folder is the directory of a file below src/ (pdf/objects, security, ...). An edge
"a -> b (n)" says that n include lines in the files of a name headers of b. Without a cycle the
folders are printed in layers, lowest first: a folder includes only from layers below its own,
so the code reads from the bottom up, and a change that would close a loop fails here.
    scripts/include_graph.py [src folder]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_graph(src):
    """{folder: {folder it includes from: number of include lines}}."""
    files = {}
    for root, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(root, name)
                files[os.path.relpath(path, src)] = path
    edges = {}
    for rel, path in sorted(files.items()):
        here = os.path.dirname(rel)
        edges.setdefault(here, {})
        with open(path, encoding="utf-8") as f:
            for target in INCLUDE.findall(f.read()):
                # Includes are written from src/; a bare name is a file of the same folder.
                resolved = target if target in files else os.path.join(here, target)
                if resolved not in files:
                    continue
                there = os.path.dirname(resolved)
                if there != here:
                    edges[here][there] = edges[here].get(there, 0) + 1
    return edges


def cycles(edges):
    """The strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, {})):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def layers(edges):
    """Folders by layer, lowest first: a folder's layer is one above its highest dependency."""
    level = {}

    def depth(v):
        if v not in level:
            level[v] = 1 + max((depth(w) for w in edges[v]), default=-1)
        return level[v]

    for v in edges:
        depth(v)
    top = max(level.values(), default=-1)
    return [sorted(v for v in edges if level[v] == k) for k in range(top + 1)]


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src")
    edges = folder_graph(src)
    print("include graph of the folders of src/:")
    for here in sorted(edges):
        for there in sorted(edges[here]):
            print(f"  {here} -> {there} ({edges[here][there]})")
    loops = cycles(edges)
    if loops:
        for part in loops:
            print("include cycle between the folders " + ", ".join(part) + ":", file=sys.stderr)
            for here in part:
                for there in sorted(edges[here]):
                    if there in part:
                        print(f"  {here} -> {there}", file=sys.stderr)
        return 1
    print("folders, lowest layer first:")
    for layer in layers(edges):
        print("  " + ", ".join(layer))
    return 0


if __name__ == "__main__":
    sys.exit(main())
