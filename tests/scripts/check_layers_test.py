#!/usr/bin/env python3
"""scripts/check_layers.py on small source trees: each wrong-way include, in each form it can be
written, is reported; the includes that point down pass."""
import importlib.util
import io
import pathlib
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"
spec = importlib.util.spec_from_file_location("check_layers", SCRIPT)
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

# A tree that passes: a file in each kind of layer, each including downwards.
TREE = {
    "platform/os/Folders.h": "#include <QString>\n",
    "platform/workbook/Workbook.h": '#include "platform/os/Folders.h"\n',
    "platform/ui/Dialogs.h": "#include <QStringList>\n",
    "platform/ui/QtDialogs.h": '#include "Dialogs.h"\n#include <QMessageBox>\n',
    "library/LibraryPaths.h": '#include "platform/workbook/Workbook.h"\n#include "platform/ui/Dialogs.h"\n',
    "importer/core/WaysIn.h": '#include "library/LibraryPaths.h"\n',
    "importer/app/Form1.h": '#include "../core/WaysIn.h"\n#include <QtWidgets/QMainWindow>\n',
    "importer/main.cpp": '#include "importer/app/Form1.h"\n#include "platform/ui/QtDialogs.h"\n',
    "reporter/core/PeriodConditions.cpp": '#include "PeriodConditions.h"\n#include <reporter/core/Module1.h>\n',
    "reporter/core/PeriodConditions.h": '#include "platform/ui/Dialogs.h"\n',
    "reporter/core/Module1.h": '#include "library/LibraryPaths.h"\n',
    "reporter/definition/FormRepDetail.h": '#include "../core/Module1.h"\n#include <QWidget>\n',
    "reporter/automation/Scheduler.h": '#include "reporter/core/Module1.h"\n#include "QTimer"\n',
    "reporter/app/Form1.cpp": '#include "reporter/automation/Scheduler.h"\n#include "../definition/FormRepDetail.h"\n',
    "reporter/main.cpp": '#include "reporter/app/Form1.h"\n',
    "reporter/app/Form1.h": "#include <QMainWindow>\n",
}
# What Qt Widgets' include folder holds, in part.
WIDGETS_HEADERS = frozenset({"QtWidgets", "QMessageBox", "QWidget", "QMainWindow", "qwidget.h"})


def faults_with(added: dict) -> list:
    """The faults the check finds in the tree with `added` appended to its files (or new files)."""
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for path, text in {**TREE, **{p: TREE.get(p, "") + t for p, t in added.items()}}.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text, encoding="utf-8")
        return list(check_layers.faults(root, WIDGETS_HEADERS))


class CheckLayersTest(unittest.TestCase):
    def test_the_tree_whose_includes_point_down_passes(self):
        self.assertEqual(faults_with({}), [])

    def test_each_wrong_way_include_is_reported_in_each_form(self):
        cases = [
            # (file, the header its appended include names, what the fault names)
            ("reporter/core/PeriodConditions.cpp", '"../automation/Scheduler.h"',
             "reporter/core may not include reporter/automation"),
            ("reporter/core/PeriodConditions.cpp", '"reporter/automation/Scheduler.h"',
             "reporter/core may not include reporter/automation"),
            ("reporter/core/PeriodConditions.cpp", "<reporter/automation/Scheduler.h>",
             "reporter/core may not include reporter/automation"),
            ("reporter/definition/FormRepDetail.h", '"../automation/Scheduler.h"',
             "reporter/definition may not include reporter/automation"),
            ("reporter/automation/Scheduler.h", "<reporter/definition/FormRepDetail.h>",
             "reporter/automation may not include reporter/definition"),
            ("reporter/app/Form1.h", '"../main.cpp"', "reporter/app may not include reporter"),
            ("reporter/core/Module1.h", '"platform/ui/QtDialogs.h"',
             "reporter/core may not include platform/ui"),
            ("reporter/core/Module1.h", '"importer/core/WaysIn.h"',
             "reporter/core may not include importer/core"),
            ("importer/core/WaysIn.h", '"../app/Form1.h"', "importer/core may not include importer/app"),
            ("importer/app/Form1.h", "<reporter/core/Module1.h>",
             "importer/app may not include reporter/core"),
            ("library/LibraryPaths.h", '"reporter/core/Module1.h"', "library may not include reporter/core"),
            ("library/LibraryPaths.h", '"../importer/core/WaysIn.h"',
             "library may not include importer/core"),
            ("platform/os/Folders.h", '"library/LibraryPaths.h"', "platform/os may not include library"),
            ("platform/os/Folders.h", '"../workbook/Workbook.h"',
             "platform/os may not include platform/workbook"),
            ("platform/ui/Dialogs.h", '"QtDialogs.h"',
             "platform/ui/Dialogs.h may not include platform/ui"),
        ]
        for source, header, fault in cases:
            with self.subTest(source=source, header=header):
                self.assertEqual(faults_with({source: f"#include {header}\n"}), [f"{source}: {header}: {fault}"])

    def test_an_include_spaced_or_followed_by_a_comment_is_read(self):
        found = faults_with({"reporter/core/Module1.h": "  #  include <reporter/app/Form1.h> // the window\n"})
        self.assertEqual(found,
                         ["reporter/core/Module1.h: <reporter/app/Form1.h>: reporter/core may not include reporter/app"])

    def test_a_widgets_header_below_the_windows_is_reported_by_path_and_by_name(self):
        cases = [
            ("reporter/core/PeriodConditions.cpp", "<QtWidgets/QMessageBox>", "reporter/core"),
            ("reporter/core/PeriodConditions.cpp", "<QMessageBox>", "reporter/core"),
            ("reporter/core/PeriodConditions.cpp", '"QWidget"', "reporter/core"),
            ("reporter/core/Module1.h", "<qwidget.h>", "reporter/core"),
            ("importer/core/WaysIn.h", "<QtWidgets>", "importer/core"),
            ("library/LibraryPaths.h", "<QWidget>", "library"),
            ("platform/workbook/Workbook.h", "<QtWidgets/QWidget>", "platform/workbook"),
            ("platform/ui/Dialogs.h", "<QMessageBox>", "platform/ui/Dialogs.h"),
        ]
        for source, header, layer in cases:
            with self.subTest(source=source, header=header):
                self.assertEqual(faults_with({source: f"#include {header}\n"}),
                                 [f"{source}: {header}: {layer} is below the windows and links no Qt Widgets"])

    def test_a_source_outside_the_layers_and_an_include_of_one_are_reported(self):
        self.assertEqual(faults_with({"reporter/extra/Helper.cpp": "#include <QString>\n"}),
                         ["reporter/extra/Helper.cpp: reporter/extra is no layer"])
        self.assertEqual(faults_with({"tests/support/Fake.h": "", "reporter/core/Module1.h":
                                      '#include "tests/support/Fake.h"\n'}),
                         ['reporter/core/Module1.h: "tests/support/Fake.h": tests/support/Fake.h is in no layer'])

    def test_the_command_exits_1_and_prints_each_fault(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            widgets = root / "qt" / "QtWidgets"
            widgets.mkdir(parents=True)
            (widgets / "QMessageBox").write_text("", encoding="utf-8")
            (root / "library").mkdir()
            (root / "library" / "Paths.h").write_text("#include <QMessageBox>\n#include <QString>\n", encoding="utf-8")
            output = io.StringIO()
            with redirect_stdout(output):
                status = check_layers.main(["--widgets-headers", str(widgets), str(root)])
            self.assertEqual(status, 1)
            self.assertEqual(output.getvalue(),
                             "library/Paths.h: <QMessageBox>: library is below the windows and links no Qt Widgets\n")
            (root / "library" / "Paths.h").write_text("#include <QString>\n", encoding="utf-8")
            with redirect_stdout(io.StringIO()):
                self.assertEqual(check_layers.main(["--widgets-headers", str(widgets), str(root)]), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
