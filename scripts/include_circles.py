#!/usr/bin/env python3
"""Finds the files of one folder that call each other in a circle.

Usage: scripts/include_circles.py [folder] [root]     (folder: game, root: .)
A file calls another when it includes that file's header: the call lands in the
header and in the sources that define it, which are the sources that include that
header before any other header of the folder (each source includes its own header
first). The files that reach each other through such calls form a circle (a strongly
connected component of the graph); a header with its own sources alone is no circle.
Prints each circle's size in files and its files, largest first; exit status 0."""
import os, re, sys


def read_graph(root, folder):
    path = os.path.join(root, folder)
    files = sorted(f for f in os.listdir(path) if f.endswith((".h", ".cpp")))
    include = re.compile(r'^\s*#\s*include\s*"' + re.escape(folder) + r'/([^"]+)"')
    edges = {f: set() for f in files}
    for name in files:
        first = True
        with open(os.path.join(path, name), encoding="utf-8", errors="replace") as text:
            for line in text:
                match = include.match(line)
                if not match or match.group(1) not in edges or match.group(1) == name:
                    continue
                header = match.group(1)
                edges[name].add(header)
                # The header's calls land in the source that defines it.
                if first and name.endswith(".cpp"):
                    edges[header].add(name)
                first = False
    return edges


def circles(edges):
    # Tarjan's strongly connected components, without recursion.
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = 0
    for start in edges:
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                found.append(sorted(component))
    return found


def is_circle(component):
    # One header and the sources that define it call nothing else in a circle.
    stems = {os.path.splitext(f)[0] for f in component if f.endswith(".h")}
    return len(component) > 1 and len(stems) > 1


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "game"
    root = sys.argv[2] if len(sys.argv) > 2 else "."
    found = sorted((c for c in circles(read_graph(root, folder)) if is_circle(c)), key=len, reverse=True)
    if not found:
        print(f"{folder}/: no circle")
    for component in found:
        headers = sum(1 for f in component if f.endswith(".h"))
        print(f"{folder}/: a circle of {len(component)} files ({headers} headers): {' '.join(component)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
