#pragma once
// The dial-up component: the system's dial-up entries, dialling one and hanging up. Results speak
// the vocabulary of the report program's messages: 0 is connected, -1 means that the component
// refused the call, and any other number is a RAS error code (601 "Could not open port" ... 692).
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace platform {

class DialupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// RAS error codes that the implementations give.
namespace ras {
constexpr int Connected = 0;
constexpr int Refused = -1;
constexpr int CouldNotFindPort = 615; // the entry does not exist
constexpr int NoDeviceFound = 608;
constexpr int UnknownError = 635;
constexpr int TimeOut = 638;
constexpr int NoResponse = 678;
constexpr int AuthenticationFailed = 691;
} // namespace ras

class Dialup {
public:
    // The only kind of call the program makes: it returns when the attempt has ended, while the
    // program's events go on being handled.
    static constexpr int Synchronous = 1;

    virtual ~Dialup() = default;

    // The names of the system's dial-up entries, in the system's order; empty when there are none.
    // Throws DialupError when the entries cannot be listed at all.
    virtual QStringList GetEntries() = 0;
    // Dials `entry` once; see the result codes above. Any type but Synchronous is refused (-1).
    // The password is handed to the system privately: never on a command line, never logged.
    virtual int Connect(const QString& entry, const QString& userName, const QString& password, int type) = 0;
    // Ends the connection that Connect made, if any; it reports nothing.
    virtual void Disconnect() = 0;
    // The entry that Connect brought up and Disconnect has not ended yet; "" for none.
    virtual QString connectedEntry() const = 0;
};

} // namespace platform
