#pragma once
// The import program's process-wide state: made once in main() and handed to the windows by
// reference, so that every test starts from a fresh one.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

namespace encoder {

// The hand-shake between a way in that met an unregistered workbook and the registration windows.
// The way in waits in an event loop until closed() is emitted; every path that ends a registration
// (Finish, a window closed early, a step that failed before the wizard opened) must call
// markClosed(), so the wait always ends.
class RegistrationHandshake : public QObject {
    Q_OBJECT
public:
    bool blnRegFromImport = false; // the registration window was opened by a way in
    QString strRegFilePath;        // the workbook a way in hands to the registration window
    bool blnRegClosed = true;
    bool blnRegFinished = false;

    void markClosed()
    {
        blnRegClosed = true;
        emit closed();
    }

signals:
    void closed();
};

struct Module1 {
    QString strDataLocation;  // the data library, without a trailing separator; "" when unknown
    QString strHandOffFolder; // "" until start-up has set it
    QString strPickedPath;    // the path last chosen with Browse or in the registration window
    RegistrationHandshake handshake;

    // The registration in progress (registration window and data-area wizard).
    QString strRegFileName;
    QStringList arrSheetName;
    int intSheetCount = 0;
    int intRegDataNo = 0;
};

} // namespace encoder
