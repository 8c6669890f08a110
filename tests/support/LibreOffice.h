#pragma once
// LibreOffice headless as the outside reader of the workbooks we save: its program, and a
// workbook's sheets as LibreOffice reads them, converted to CSV lines.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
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

namespace libreoffice_detail {

// Converts `workbook` to CSV files in `out`: one line per row, comma-separated, numbers as shown;
// the first sheet into "<name>.csv", or with `everySheet` each into "<name>-<sheet name>.csv".
inline void convertToCsv(const QString& soffice, const QString& workbook, const QString& scratch, const QString& out,
                         bool everySheet)
{
    QString filter = "csv:Text - txt - csv (StarCalc):44,34,76";
    if (everySheet)
        filter += ",1,,0,false,true,true,false,false,-1"; // the last option: every sheet
    QProcess process;
    process.start(soffice, {"-env:UserInstallation=file://" + scratch + "/profile", "--headless", "--convert-to",
                            filter, "--outdir", out, workbook});
    const bool finished = process.waitForFinished(120000);
    EXPECT_TRUE(finished) << "soffice did not finish";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

inline std::vector<std::string> csvLines(const QString& file)
{
    std::ifstream csv(QFile::encodeName(file).toStdString());
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);)
        lines.push_back(line);
    return lines;
}

} // namespace libreoffice_detail

// The first sheet of `workbook` as LibreOffice reads it: one CSV line per row, comma-separated,
// numbers as shown. `scratch` is a folder of the test's own for LibreOffice's profile and output.
inline std::vector<std::string> firstSheetAsCsv(const QString& soffice, const QString& workbook, const QString& scratch)
{
    const QString out = scratch + "/csv";
    libreoffice_detail::convertToCsv(soffice, workbook, scratch, out, false);
    return libreoffice_detail::csvLines(out + '/' + QFileInfo(workbook).completeBaseName() + ".csv");
}

// Every sheet of `workbook` as LibreOffice reads it, by sheet name, each as firstSheetAsCsv gives it.
inline std::map<std::string, std::vector<std::string>> sheetsAsCsv(const QString& soffice, const QString& workbook,
                                                                   const QString& scratch)
{
    const QString out = scratch + "/sheets-csv";
    libreoffice_detail::convertToCsv(soffice, workbook, scratch, out, true);
    const QString prefix = QFileInfo(workbook).completeBaseName() + '-';
    std::map<std::string, std::vector<std::string>> sheets;
    for (const QFileInfo& file : QDir(out).entryInfoList({"*.csv"}, QDir::Files)) {
        if (file.fileName().startsWith(prefix))
            sheets[file.completeBaseName().mid(prefix.size()).toStdString()] =
                libreoffice_detail::csvLines(file.filePath());
    }
    return sheets;
}
