#pragma once
// LibreOffice headless as the outside reader of the workbooks we save: its program, and a
// workbook's first sheet as LibreOffice reads it, converted to CSV lines.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

// The LibreOffice program, or "" when it is not installed (a test then skips).
inline QString findSoffice()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// The first sheet of `workbook` as LibreOffice reads it: one CSV line per row, comma-separated,
// numbers as shown. `scratch` is a folder of the test's own for LibreOffice's profile and output.
inline std::vector<std::string> firstSheetAsCsv(const QString& soffice, const QString& workbook, const QString& scratch)
{
    const QString out = scratch + "/csv";
    QProcess process;
    process.start(soffice, {"-env:UserInstallation=file://" + scratch + "/profile", "--headless", "--convert-to",
                            "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", out, workbook});
    const bool finished = process.waitForFinished(120000);
    EXPECT_TRUE(finished) << "soffice did not finish";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::ifstream csv(QFile::encodeName(out + '/' + QFileInfo(workbook).completeBaseName() + ".csv").toStdString());
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);)
        lines.push_back(line);
    return lines;
}
