#pragma once
// The dial-up component over NetworkManager's command-line client. nmcli runs as a process with an
// argument list (never through a shell); the password reaches it in a file of mode 0600 in the
// user's private temporary folder, which is removed as soon as nmcli has ended.
#include "platform/dialup/Dialup.h"

namespace platform {

class NmcliDialup : public Dialup {
public:
    struct Settings {
        QString nmcli = QStringLiteral("nmcli"); // the program run; tests give a scripted stand-in
        QString secretsFolder;                   // a private folder (0700) for the password file
        int dialTimeoutSeconds = 90;             // how long nmcli waits for the link
    };

    explicit NmcliDialup(Settings settings);

    QStringList GetEntries() override;
    int Connect(const QString& entry, const QString& userName, const QString& password, int type) override;
    void Disconnect() override;
    QString connectedEntry() const override { return m_connected; }

private:
    void removeLeftPasswordFiles() const;

    QString m_connected;
    Settings m_settings;
};

// Connection kinds that a dial-up phone book holds: modems (GSM, CDMA, Bluetooth), PPPoE and VPNs.
bool isDialupType(const QString& nmcliType);

// One line of nmcli's terse output split into its fields ("\:" and "\\" are a colon and a backslash).
QStringList splitTerseLine(const QString& line);

// The RAS code for how `nmcli connection up` ended.
int rasCodeOfNmcliExit(int exitStatus, const QString& errorOutput);

} // namespace platform
