#pragma once
// An in-process dial-up component for tests: lists the entries it is given (or fails to list), answers
// each Connect from a queue of results, and records the calls (never the password itself).
#include "platform/dialup/Dialup.h"

#include <deque>
#include <optional>
#include <utility>
#include <vector>

class RecordingDialup : public platform::Dialup {
public:
    struct Call {
        QString entry;
        QString userName;
        bool withPassword = false;
        int type = 0;
    };

    std::optional<QStringList> entries = QStringList(); // nothing: listing fails
    std::deque<int> results;                            // one per Connect; 0 once they run out
    std::vector<Call> connects;
    int disconnects = 0;

    QStringList GetEntries() override
    {
        if (!entries)
            throw platform::DialupError("The dial-up entries cannot be listed: nmcli cannot be started.");
        return *entries;
    }
    int Connect(const QString& entry, const QString& userName, const QString& password, int type) override
    {
        connects.push_back({entry, userName, !password.isEmpty(), type});
        int result = 0;
        if (!results.empty()) {
            result = results.front();
            results.pop_front();
        }
        if (result == 0)
            m_connected = entry;
        return result;
    }
    void Disconnect() override
    {
        ++disconnects;
        m_connected.clear();
    }
    QString connectedEntry() const override { return m_connected; }

private:
    QString m_connected;
};
