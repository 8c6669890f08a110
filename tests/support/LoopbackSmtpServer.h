#pragma once
// A real mail server on the loopback for tests: tests/support/smtp_server.py run by the system's
// python3 (Debian's python3-aiosmtpd). Each mail it took is one record, parsed by Python's mail parser:
//     LoopbackSmtpServer server;
//     platform::SendMail(server.address(), ...);
//     QJsonObject mail = server.mails().at(0);   // mail_from, rcpt_tos, tls, headers, raw_headers,
//                                                 // body, attachments [{filename, content_type, data}]
// The test's build defines TABULARIX_SYSTEM_PYTHON, the interpreter that sees Debian's packages.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class LoopbackSmtpServer {
public:
    struct Options {
        QString refuse;      // "", "rcpt" (550 to every recipient) or "data" (554 to the message)
        QString certificate; // with `key`: STARTTLS is offered with this certificate
        QString key;
    };

    explicit LoopbackSmtpServer(const Options& options = {})
    {
        QStringList arguments{QStringLiteral(TABULARIX_SOURCE_DIR "/tests/support/smtp_server.py"), m_folder.path()};
        if (!options.refuse.isEmpty())
            arguments << QStringLiteral("--refuse") << options.refuse;
        if (!options.certificate.isEmpty())
            arguments << QStringLiteral("--tls") << options.certificate << options.key;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TABULARIX_SYSTEM_PYTHON), arguments);
        QByteArray line;
        while (m_process.waitForReadyRead(10000)) {
            line += m_process.readAll();
            if (line.contains('\n'))
                break;
        }
        if (!line.startsWith("PORT "))
            ADD_FAILURE() << "the test mail server did not start: " << line.toStdString();
        m_port = line.mid(5).trimmed().toInt();
    }

    ~LoopbackSmtpServer()
    {
        m_process.closeWriteChannel(); // the server ends when its input closes
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

    LoopbackSmtpServer(const LoopbackSmtpServer&) = delete;
    LoopbackSmtpServer& operator=(const LoopbackSmtpServer&) = delete;

    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString addressByName() const { return QStringLiteral("localhost:%1").arg(m_port); }

    // The mails taken so far, in the order they came.
    QList<QJsonObject> mails() const
    {
        QList<QJsonObject> records;
        for (int n = 1;; ++n) {
            QFile file(m_folder.filePath(QStringLiteral("mail-%1.json").arg(n)));
            if (!file.open(QIODevice::ReadOnly))
                return records;
            records.append(QJsonDocument::fromJson(file.readAll()).object());
        }
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};
