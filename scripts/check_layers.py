#!/usr/bin/env python3
"""Checks that every include in reporter/ points down its layers: core (the engine, no Qt Widgets)
under definition and automation, which do not include each other, and app above them all.
Prints each include that runs the wrong way and exits 1 when there is one.
    scripts/check_layers.py [source folder]"""
import pathlib
import re
import sys

# What each folder may include of reporter/.
ALLOWED = {
    "core": {"core"},
    "definition": {"core", "definition"},
    "automation": {"core", "automation"},
    "app": {"core", "definition", "automation", "app"},
}
# The engine links no Qt Widgets: of platform/ui it may see the message interface alone.
ENGINE_UI = {"platform/ui/Dialogs.h"}
# A Qt Widgets header in the engine fails its build: its target has no Widgets include path.
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def faults(root: pathlib.Path):
    for source in sorted((root / "reporter").rglob("*")):
        if source.suffix not in (".h", ".cpp") or source.parent == root / "reporter":
            continue
        layer = source.parent.name
        allowed = ALLOWED.get(layer)
        if allowed is None:
            yield f"{source.relative_to(root)}: the folder {layer} is no layer"
            continue
        for header in INCLUDE.findall(source.read_text(encoding="utf-8")):
            where = f"{source.relative_to(root)}: {header}"
            if header.startswith("reporter/"):
                target = header.split("/")[1]
                if target not in allowed:
                    yield f"{where}: {layer} may not include {target}"
            elif layer == "core" and header.startswith("platform/ui/") and header not in ENGINE_UI:
                yield f"{where}: the engine links no Qt Widgets"


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    found = list(faults(root))
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
