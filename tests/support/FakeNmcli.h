#pragma once
// The scripted stand-in for nmcli (tests/support/fake_nmcli) and its folder of work:
//     FakeNmcli nmcli;
//     nmcli.script({"0|gsm|", "4||Error: Secrets were required, but not provided."});
//     platform::NmcliDialup dialup({.nmcli = nmcli.program(), .secretsFolder = ...});
//     ... nmcli.calls() -> each call's arguments
#include "tests/support/FileContents.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class FakeNmcli {
public:
    FakeNmcli() { qputenv("FAKE_NMCLI_DIR", QFile::encodeName(m_folder.path())); }
    ~FakeNmcli() { qunsetenv("FAKE_NMCLI_DIR"); }
    FakeNmcli(const FakeNmcli&) = delete;
    FakeNmcli& operator=(const FakeNmcli&) = delete;

    static QString program() { return QStringLiteral(TABULARIX_SOURCE_DIR "/tests/support/fake_nmcli"); }

    // One line per coming call: "exit status|standard output|standard error".
    void script(const QStringList& lines)
    {
        writeFile(m_folder.filePath("scenario"), (lines.join('\n') + '\n').toUtf8());
    }

    // The calls made so far, each as its list of arguments; the password file is recorded as
    // "<mode> <its lines joined by ;>".
    QList<QStringList> calls() const
    {
        QList<QStringList> calls;
        for (const QString& line :
             QString::fromUtf8(fileBytes(m_folder.filePath("calls"))).split('\n', Qt::SkipEmptyParts))
            calls.append(line.split('\t'));
        return calls;
    }

private:
    QTemporaryDir m_folder;
};
