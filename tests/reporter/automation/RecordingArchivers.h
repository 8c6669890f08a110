#pragma once
// Archiver libraries for tests of the wrapper: each call is recorded with its command line (the list
// file's path shown as "@LIST" and its contents kept), answers come from a script, and the file
// search finds only what the test says.
#include "platform/archive/ArchiverLibraries.h"
#include "tests/support/FileContents.h"

#include <QRegularExpression>

#include <deque>
#include <map>
#include <memory>
#include <vector>

struct RecordedCall {
    QString library;
    QString line; // "@<list file>" replaced by "@LIST"
    bool operator==(const RecordedCall&) const = default;
};

inline void PrintTo(const RecordedCall& call, std::ostream* out)
{
    *out << call.library.toStdString() << ": \"" << call.line.toStdString() << '"';
}

struct RecordedCheck {
    QString library;
    int mode = 0;
    bool operator==(const RecordedCheck&) const = default;
};

inline void PrintTo(const RecordedCheck& check, std::ostream* out)
{
    *out << check.library.toStdString() << '(' << check.mode << ')';
}

class RecordingArchivers : public platform::ArchiverLibraries {
public:
    std::vector<RecordedCall> calls;
    std::vector<RecordedCheck> checks;
    QStringList listFiles;               // each list file's bytes as the call found them
    QStringList listPaths;               // and its path
    std::deque<int> runResults;          // next results of run(); 0 when empty
    std::map<QString, int> checkResults; // by library; 0 when missing
    QStringList found = {"Unlha32.DLL", "Unzip32.DLL", "Cab32.DLL", "UnGCA32.DLL", "unrar32.DLL",
                         "Unrar.DLL",   "tar32.DLL",   "Bga32.DLL", "Unarj32j.DLL"};

    platform::ArchiverLibrary& load(const QString& name) override
    {
        auto& library = m_libraries[name];
        if (!library)
            library = std::make_unique<Library>(*this, name);
        return *library;
    }
    bool isAvailable(const QString& fileName) const override { return found.contains(fileName, Qt::CaseInsensitive); }

private:
    class Library : public platform::ArchiverLibrary {
    public:
        Library(RecordingArchivers& owner, QString name) : m_owner(owner), m_name(std::move(name)) {}
        int run(int, const QString& commandLine) override
        {
            QString line = commandLine;
            const QRegularExpression list(QStringLiteral("@(\"[^\"]*\"|\\S+)"));
            const QRegularExpressionMatch match = list.match(line);
            if (match.hasMatch()) {
                QString path = match.captured(1);
                if (path.startsWith(u'"'))
                    path = path.mid(1, path.size() - 2);
                m_owner.listPaths << path;
                m_owner.listFiles << QString::fromUtf8(fileBytes(path));
                line.replace(match.capturedStart(), match.capturedLength(), QStringLiteral("@LIST"));
            }
            m_owner.calls.push_back({m_name, line});
            if (m_owner.runResults.empty())
                return 0;
            const int result = m_owner.runResults.front();
            m_owner.runResults.pop_front();
            return result;
        }
        int check(const QString&, int mode) override
        {
            m_owner.checks.push_back({m_name, mode});
            const auto found = m_owner.checkResults.find(m_name);
            return found == m_owner.checkResults.end() ? 0 : found->second;
        }

    private:
        RecordingArchivers& m_owner;
        QString m_name;
    };
    std::map<QString, std::unique_ptr<Library>> m_libraries;
};
