#!/usr/bin/env python3
"""Fails when a feature includes app/ or another feature.

Pages of other features come in through seams filled in src/app/pages, so a feature
library never depends on another one (home may use authentication, whose containers
it shows).
"""
import pathlib
import re
import sys

ALLOWED = {"home": {"authentication"}}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(app|features/([a-z_]+))/', re.M)


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "src" / "features"
    faults = []
    for feature in sorted(p for p in root.iterdir() if p.is_dir()):
        allowed = ALLOWED.get(feature.name, set()) | {feature.name}
        for source in sorted(feature.rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            text = source.read_text(encoding="utf-8")
            for match in INCLUDE.finditer(text):
                other = match.group(2)
                if other is None or other not in allowed:
                    line = text.count("\n", 0, match.start()) + 1
                    faults.append(f"{source}:{line}: {feature.name} includes {match.group(0).strip()}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) across features; use a seam filled in src/app/pages")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
