#pragma once
// What the report program's tests share below its main window: a world of their own (settings folder,
// a data library with its report catalogue) and the services with scripted dialogs and a fixed clock.
#include "library/DataLocationFile.h"
#include "library/LibraryPaths.h"
#include "platform/db/Database.h"
#include "platform/os/Clock.h"
#include "reporter/core/Module1.h"
#include "reporter/core/Services.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/FileContents.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogsForTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace reporter::testing {

inline QString blankReportCatalogue()
{
    return QStringLiteral(TABULARIX_RESOURCE_DIR "/report.mdb");
}

// A settings folder and data libraries in a temporary folder; the program's folders point there
// while the world lives.
class ReporterWorld {
public:
    ReporterWorld()
    {
        EXPECT_TRUE(m_root.isValid());
        m_environment.set("TABULARIX_SETTINGS", settings());
        m_environment.set("TABULARIX_RESOURCES", QStringLiteral(TABULARIX_RESOURCE_DIR));
    }

    QString root() const { return m_root.path(); }
    QString settings() const { return root() + "/settings"; }
    QString settingsFile(const QString& name) const { return settings() + '/' + name; }
    // The library the tests start on, and a second one to move to.
    QString library() const { return root() + "/office/Tabularix_Data"; }
    QString otherLibrary() const { return root() + "/other/Tabularix_Data"; }

    // A library folder; with its blank report catalogue unless told otherwise.
    void makeLibrary(const QString& location, bool withCatalogue = true) const
    {
        ASSERT_TRUE(QDir().mkpath(location));
        if (withCatalogue) {
            ASSERT_TRUE(QFile::copy(blankReportCatalogue(), location + "/report.mdb"));
        }
    }

    void writeDataLocation(const QString& location) const
    {
        QDir().mkpath(settings());
        library::DataLocationFile(settings()).write(location);
    }

    // A [Form] row of the library's report catalogue; returns its ID.
    std::int64_t registerReport(const QString& location, const QString& fileName) const
    {
        platform::Database db(library::toPath(location + "/report.mdb"));
        db.prepare("INSERT INTO [Form] ([FileName], [Date], [Time]) VALUES (?, '2024/01/02', '09:00:00')")
            .bind(1, fileName.toStdString())
            .run();
        return db.lastInsertId();
    }

    void writeSettingsFile(const QString& name, const QByteArray& bytes) const { writeFile(settingsFile(name), bytes); }

private:
    QTemporaryDir m_root;
    EnvironmentOverride m_environment;
};

// The texts of the message boxes shown, in order (choosers left out).
inline QStringList messageTexts(const platform::ScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const auto& dialog : dialogs.shown()) {
        if (dialog.kind == platform::DialogKind::Message)
            texts << dialog.text;
    }
    return texts;
}

// A test in a world of its own, with scripted dialogs, a fixed clock and a fresh Module1.
class ReporterWorldTest : public ::testing::Test {
protected:
    QStringList shownTexts() const { return messageTexts(dialogs); }

    ReporterWorld world;
    ScriptedDialogsForTest dialogs;
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 4), QTime(8, 30))};
    Services services{dialogs, clock};
    Module1 module;
};

} // namespace reporter::testing
