#!/usr/bin/env python3
"""Checks that every include of platform/, library/, importer/ and reporter/ points down their layers,
whatever its form: "Header.h" beside the file, "../core/Header.h", "reporter/core/Header.h" or
<reporter/core/Header.h>. A layer below the windows includes no Qt Widgets header either, by path
(<QtWidgets/QMessageBox>) or by class name (<QMessageBox>). Prints each include that runs the wrong way
and exits 1 when there is one.
    scripts/check_layers.py [--widgets-headers DIR] [source folder]
DIR is Qt Widgets' own include folder (the one named QtWidgets); without it, the one qmake6 reports."""
import argparse
import os
import pathlib
import re
import subprocess
import sys
from dataclasses import dataclass


@dataclass(frozen=True)
class Layer:
    windows: bool  # links Qt Widgets
    below: tuple = ()  # the layers it is built on, as its library links them


# Each layer is a folder (the files directly in it) or a single header, named by its path from the
# source folder. A layer may include itself and every layer below it, directly or through another.
LAYERS = {
    "platform/os": Layer(False),
    "platform/db": Layer(False),
    "platform/ini": Layer(False, ("platform/os",)),
    "platform/mail": Layer(False),
    "platform/archive": Layer(False, ("platform/os",)),
    "platform/dialup": Layer(False, ("platform/os",)),
    "platform/workbook": Layer(False, ("platform/os",)),
    # The message interface: an engine tells the user things through it and still links no widgets.
    "platform/ui/Dialogs.h": Layer(False),
    "platform/ui": Layer(True, ("platform/ui/Dialogs.h", "platform/os", "platform/workbook")),
    "library": Layer(False, ("platform/db", "platform/os", "platform/workbook", "platform/ui/Dialogs.h")),
    "importer/core": Layer(False, ("library",)),
    "importer/app": Layer(True, ("importer/core", "platform/ui")),
    "importer": Layer(True, ("importer/app",)),
    "reporter/core": Layer(False, ("library", "platform/ini", "platform/dialup")),
    "reporter/definition": Layer(True, ("reporter/core", "platform/ui")),
    "reporter/automation": Layer(True, ("reporter/core", "platform/ui", "platform/mail", "platform/archive")),
    "reporter/app": Layer(True, ("reporter/definition", "reporter/automation")),
    "reporter": Layer(True, ("reporter/app",)),
}
SOURCE_FOLDERS = ("platform", "library", "importer", "reporter")
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def reachable(name: str) -> set:
    """The layer and every layer below it."""
    found, todo = set(), [name]
    while todo:
        layer = todo.pop()
        if layer not in found:
            found.add(layer)
            todo.extend(LAYERS[layer].below)
    return found


def layer_of(path: str):
    """The layer holding a file given by its path from the source folder, or None."""
    if path in LAYERS:
        return path
    folder = os.path.dirname(path)
    return folder if folder in LAYERS else None


def resolve(root: pathlib.Path, source: str, delimiter: str, header: str):
    """The path from the source folder of the project file an include names, or None when it names
    none. A quoted include is looked up beside its file first; both forms then from the source folder,
    the one include folder of the project."""
    candidates = [os.path.join(os.path.dirname(source), header)] if delimiter == '"' else []
    candidates.append(header)
    for candidate in candidates:
        path = os.path.normpath(candidate)
        if not path.startswith("..") and (root / path).is_file():
            return path
    return None


def widgets_header(header: str, widgets: frozenset) -> bool:
    parts = header.split("/")
    return parts[0] == "QtWidgets" or (len(parts) == 1 and header in widgets)


def faults(root: pathlib.Path, widgets: frozenset):
    for folder in SOURCE_FOLDERS:
        for file in sorted((root / folder).rglob("*")):
            if file.suffix not in SOURCE_SUFFIXES or not file.is_file():
                continue
            source = file.relative_to(root).as_posix()
            layer = layer_of(source)
            if layer is None:
                yield f"{source}: {os.path.dirname(source)} is no layer"
                continue
            allowed = reachable(layer)
            text = file.read_text(encoding="utf-8")
            for delimiter, header in INCLUDE.findall(text):
                written = f"{delimiter}{header}{'>' if delimiter == '<' else delimiter}"
                where = f"{source}: {written}"
                target = resolve(root, source, delimiter, header)
                if target is not None:
                    target_layer = layer_of(target)
                    if target_layer is None:
                        yield f"{where}: {target} is in no layer"
                    elif target_layer not in allowed:
                        yield f"{where}: {layer} may not include {target_layer}"
                elif not LAYERS[layer].windows and widgets_header(header, widgets):
                    yield f"{where}: {layer} is below the windows and links no Qt Widgets"


def installed_widgets_folder() -> pathlib.Path:
    try:
        headers = subprocess.run(["qmake6", "-query", "QT_INSTALL_HEADERS"], capture_output=True, text=True,
                                 check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError) as error:
        sys.exit(f"Qt Widgets' include folder is unknown (qmake6: {error}); name it with --widgets-headers")
    return pathlib.Path(headers) / "QtWidgets"


def main(arguments) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--widgets-headers", type=pathlib.Path)
    parser.add_argument("root", nargs="?", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent)
    options = parser.parse_args(arguments)
    folder = options.widgets_headers or installed_widgets_folder()
    if not folder.is_dir():
        sys.exit(f"{folder}: no such folder of Qt Widgets' headers")
    found = list(faults(options.root, frozenset(entry.name for entry in folder.iterdir())))
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
