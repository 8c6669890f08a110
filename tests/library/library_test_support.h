#pragma once
// A data library in a temporary folder for the catalogue and datafile tests.
#include "library/LibraryPaths.h"
#include "tests/support/FileContents.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline QString resourceFolder()
{
    return QStringLiteral(TABULARIX_RESOURCE_DIR);
}

inline QString blankTemplate(const char* name)
{
    return resourceFolder() + '/' + QLatin1String(name);
}

// A library folder holding a copy of the blank forms.mdb and an empty Database folder.
class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        location = m_dir.path() + "/Tabularix_Data";
        ASSERT_TRUE(QDir().mkpath(location + "/Database"));
        ASSERT_TRUE(QFile::copy(blankTemplate("forms.mdb"), location + "/forms.mdb"));
        QFile(location + "/forms.mdb").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    QTemporaryDir m_dir;
    QString location;
};
