#!/usr/bin/env python3
"""Fails when the project's libraries depend on each other in a circle.

Usage: library_cycles.py <graphviz dot file written by `cmake --graphviz`>
"""
import re
import sys


def main(path):
    names, edges = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', line)
            if m:
                names[m.group(1)] = m.group(2)
                continue
            m = re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line)
            if m:
                edges.setdefault(m.group(1), set()).add(m.group(2))
    ours = {n for n, label in names.items() if label.startswith("korvanto_")}
    graph = {n: {t for t in edges.get(n, ()) if t in ours} for n in ours}

    # Tarjan's strongly connected components.
    index, low, stack, on_stack, cycles = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in graph[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1 or v in graph[v]:
                cycles.append(sorted(names[c] for c in component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    if not ours:
        print("no korvanto_* libraries found in", path)
        return 1
    for c in cycles:
        print("cycle:", " <-> ".join(c))
    print(f"{len(ours)} libraries, {len(cycles)} cycles")
    return 1 if cycles else 0


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        sys.exit(0)
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
