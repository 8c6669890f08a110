#pragma once
// The current date and time, behind an interface so that tests can fix it.
#include <QDateTime>

#include <chrono>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
    // Milliseconds of a clock that only runs forward at the pace of real time: setting the date and
    // time leaves it alone, and it stands still while the machine is suspended. Only differences of
    // two readings mean anything.
    virtual qint64 monotonicMs() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// A clock that moves only when told: set() sets the date and time as a user does (the monotonic
// clock stays), advanceSeconds() lets time pass (both move).
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    qint64 monotonicMs() const override { return m_monotonicMs; }
    void set(QDateTime at) { m_at = std::move(at); }
    void advanceSeconds(qint64 seconds)
    {
        m_at = m_at.addSecs(seconds);
        m_monotonicMs += seconds * 1000;
    }

private:
    QDateTime m_at;
    qint64 m_monotonicMs = 0;
};

} // namespace platform
