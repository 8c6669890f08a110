// Benchmark of the data-library backup: a library of a few hundred MB (datafiles of imported cells,
// stored workbooks that barely compress) backed up by reporter::makeBackup in a process of its own,
// side by side with `zip -r` of the same folder, in the same run. Checks that both archives hold the
// same entries, and prints the best of a few rounds of each, the ratio and the archives' sizes.
//
//   backup_bench [rounds] [MB of datafiles]            default 3 rounds, 300 MB
//   backup_bench --backup <library> <destination>      one backup, the measured child
#include "bench/MeasuredProcess.h"
#include "library/LibraryPaths.h"
#include "platform/archive/ZipArchive.h"
#include "platform/db/Database.h"
#include "platform/os/Clock.h"
#include "platform/os/FileCopy.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reporter/automation/Backup.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

constexpr int datafiles = 4;

// A datafile of about `megabytes` MB as imports fill one: monthly imports of labelled numbers.
void makeDatafile(const QString& file, int megabytes)
{
    platform::copyFile(library::toPath(QStringLiteral(TABULARIX_RESOURCE_DIR) + "/data.mdb"), library::toPath(file));
    platform::Database db(library::toPath(file));
    // About 60 bytes a row with its index entry.
    const long long rows = static_cast<long long>(megabytes) * 16'000;
    platform::Transaction transaction(db);
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
            ") INSERT INTO [Data] (FormID, RegID, DataName, DataNo, Data, Parameter_X1, Parameter_Y1) "
            "SELECT 1, i / 5000 + 1, 'Sales ' || (i % 7), i % 7 + 1, printf('%.2f', abs(random() % 1000000) / 100.0), "
            "'Month ' || (i % 12 + 1), 'Shop ' || (i / 12 % 400) FROM n");
    db.exec("INSERT INTO [ControlTable] ([Date/Time]) SELECT printf('2024/%02d/01 08:00:00', RegID % 12 + 1) "
            "FROM (SELECT DISTINCT RegID FROM [Data])");
    transaction.commit();
}

// A stored workbook: compressed already, as an .xlsx is.
void makeWorkbook(const QString& file, int megabytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QByteArray bytes(megabytes << 20, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(megabytes));
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.toStdString());
}

QString makeLibrary(const QString& parent, int megabytes)
{
    const QString location = parent + "/Tabularix_Data";
    QDir().mkpath(location + "/Database");
    for (const char* name : {"forms.mdb", "report.mdb"})
        platform::copyFile(library::toPath(QStringLiteral(TABULARIX_RESOURCE_DIR) + u'/' + QLatin1String(name)),
                           library::toPath(location + u'/' + QLatin1String(name)));
    for (int i = 0; i < datafiles; ++i)
        makeDatafile(location + QStringLiteral("/Database/Shop%1.xlsx.mdb").arg(i), megabytes / datafiles);
    for (int i = 0; i < 8; ++i)
        makeWorkbook(location + QStringLiteral("/ExcelData/Shop0.xlsx/(2024-%1-01)Shop0.xlsx").arg(i + 1), 4);
    return location;
}

int backupOnce(const QString& location, const QString& destination)
{
    platform::ScriptedDialogs dialogs;
    platform::SystemClock clock;
    const QTemporaryDir temporary; // the archiver's list files
    reporter::makeBackup(location, destination, clock, {dialogs, temporary.path()});
    return 0;
}

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        total += file.size();
    return total;
}

int benchmark(int rounds, int megabytes)
{
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zip.isEmpty())
        throw std::runtime_error("zip is not installed (Debian's zip)");
    QTemporaryDir work;
    const QString parent = work.filePath("Shared");
    const QString location = makeLibrary(parent, megabytes);
    const qint64 libraryBytes = [&] {
        qint64 total = 0;
        QDirIterator it(location, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            total += it.fileInfo().size();
        }
        return total;
    }();
    std::printf("library: %.0f MB (%d datafiles, 32 MB of stored workbooks)\n", libraryBytes / 1e6, datafiles);

    const std::string self = QFileInfo("/proc/self/exe").canonicalFilePath().toStdString();
    ProcessFigures ours, theirs;
    qint64 ourBytes = 0, theirBytes = 0;
    if (::chdir(QFile::encodeName(parent).constData()) != 0) // zip -r names entries from where it runs
        throw std::runtime_error("cannot enter " + parent.toStdString());
    for (int round = 0; round < rounds; ++round) {
        const QString ourFolder = work.filePath(QStringLiteral("ours%1").arg(round));
        const QString theirFolder = work.filePath(QStringLiteral("zip%1").arg(round));
        QDir().mkpath(ourFolder);
        QDir().mkpath(theirFolder);
        const ProcessFigures one = measureProcess({self, "--backup", location.toStdString(), ourFolder.toStdString()});
        const ProcessFigures other = measureProcess(
            {zip.toStdString(), "-r", "-q", (theirFolder + "/Tabularix_Data.zip").toStdString(), "Tabularix_Data"});
        if (one.seconds < ours.seconds)
            ours = one;
        if (other.seconds < theirs.seconds)
            theirs = other;
        ourBytes = folderBytes(ourFolder);
        theirBytes = folderBytes(theirFolder);
        const QString ourArchive = QDir(ourFolder).entryInfoList(QDir::Files).value(0).filePath();
        QStringList ourEntries = platform::verifyZip(ourArchive);
        QStringList theirEntries = platform::verifyZip(theirFolder + "/Tabularix_Data.zip");
        ourEntries.sort();
        theirEntries.sort();
        if (ourEntries != theirEntries)
            throw std::runtime_error("the two archives hold different entries");
        QDir(ourFolder).removeRecursively();
        QDir(theirFolder).removeRecursively();
    }
    std::printf("best of %d                  wall time   cpu time   peak memory   archive\n", rounds);
    std::printf("  ours (makeBackup)       %8.2f s %8.2f s  %7.1f MiB  %7.1f MB\n", ours.seconds, ours.cpuSeconds,
                ours.peakKiB / 1024.0, ourBytes / 1e6);
    std::printf("  zip -r                  %8.2f s %8.2f s  %7.1f MiB  %7.1f MB\n", theirs.seconds, theirs.cpuSeconds,
                theirs.peakKiB / 1024.0, theirBytes / 1e6);
    std::printf("ours / zip -r             %8.2f x %8.2f x\n", ours.seconds / theirs.seconds,
                ours.cpuSeconds / theirs.cpuSeconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "--backup" && argc == 4)
            return backupOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        return benchmark(argc > 1 ? std::max(1, std::atoi(argv[1])) : 3,
                         argc > 2 ? std::max(8, std::atoi(argv[2])) : 300);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
