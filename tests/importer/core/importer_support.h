#pragma once
// What the import program's tests share: the fixture workbooks, environment variables set for one
// test, the folders and the data library as the program expects them, the services with scripted
// dialogs and a fixed clock, and the steps a user takes in the data-area wizard.
#include "importer/core/DataAreaWizard.h"
#include "importer/core/Services.h"
#include "library/LibraryPaths.h"
#include "platform/os/Clock.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/FileContents.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogsForTest.h"
#include "tests/support/WindowActions.h"

#include <QByteArray>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace encoder::testing {

// A file below tests/importer/fixtures, by its path from there ("registration/Sales.xlsx").
inline QString fixturePath(const QString& relative)
{
    return QStringLiteral(TABULARIX_SOURCE_DIR "/tests/importer/fixtures/") + relative;
}

using ::EnvironmentOverride;

// Points the program's resources at the build's, where the blank databases are made, and its
// settings at a folder of the test's own.
inline void useTestFolders(const QString& settingsFolder)
{
    qputenv("TABULARIX_RESOURCES", QFile::encodeName(QStringLiteral(TABULARIX_RESOURCE_DIR)));
    qputenv("TABULARIX_SETTINGS", QFile::encodeName(settingsFolder));
}

// Makes `folder` as the runtime folder and the hand-off folder must be: the user's own, mode 0700.
inline QString makePrivateFolder(const QString& folder)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// Lays out a data library at `location` as the import program leaves it: ExcelData, Forms and
// Database, and the blank catalogue, writable whatever the mode of the build's copy.
inline void makeBlankLibrary(const QString& location)
{
    const library::LibraryPaths paths(location);
    QDir().mkpath(paths.excelData());
    QDir().mkpath(paths.formsFolder());
    QDir().mkpath(paths.databaseFolder());
    QFile::copy(QStringLiteral(TABULARIX_RESOURCE_DIR "/forms.mdb"), paths.formsCatalogue());
    QFile::setPermissions(paths.formsCatalogue(), QFile::ReadOwner | QFile::WriteOwner);
}

// The services the windows and the logic are handed, with scripted dialogs and a fixed clock; made
// after the test has pointed the program's folders at its own (useTestFolders).
struct TestServices {
    ScriptedDialogsForTest dialogs;
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 3, 27))};
    Services services{dialogs, clock};
};

// The texts of one wizard page: its data name, worksheet and data block, the label boxes empty.
inline PageTexts page(const QString& name, const QString& worksheet, const QString& from, const QString& to = {})
{
    PageTexts texts;
    texts[page_field::DataName] = name;
    texts[page_field::Worksheet] = worksheet;
    texts[page_field::AreaFrom] = from;
    texts[page_field::AreaTo] = to;
    return texts;
}

// Fills the wizard's page shown as a user does: the data name, the worksheet and the data block.
inline void fillWizardPage(QWidget* wizard, const QString& name, const QString& worksheet, const QString& from,
                           const QString& to = {})
{
    ASSERT_NE(wizard, nullptr);
    type(wizard, "Text1", name);
    auto* worksheets = wizard->findChild<QComboBox*>("Combo1");
    ASSERT_NE(worksheets, nullptr);
    worksheets->setCurrentText(worksheet);
    type(wizard, "Text2", from);
    type(wizard, "Text3", to);
}

enum class LabelAxis { X, Y };

// Fills the first label block of one axis on the wizard's page shown: the parameter's name and its
// first and last label cells.
inline void fillWizardLabel(QWidget* wizard, LabelAxis axis, const QString& name, const QString& from,
                            const QString& to)
{
    const bool x = axis == LabelAxis::X;
    type(wizard, x ? "Text4_0" : "Text7_0", name);
    type(wizard, x ? "Text5_0" : "Text8_0", from);
    type(wizard, x ? "Text6_0" : "Text9_0", to);
}

} // namespace encoder::testing
