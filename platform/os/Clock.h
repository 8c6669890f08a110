#pragma once
// The current date and time, behind an interface so that tests can fix it.
#include <QDateTime>

#include <time.h>

#include <utility>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
    // Milliseconds of a clock that only runs forward at the pace of real time: setting the date and
    // time leaves it alone, and it stands still while the machine is suspended. Only differences of
    // two readings mean anything.
    virtual qint64 monotonicMs() const = 0;
    // The same, except that it also runs while the machine is suspended: what it gains over
    // monotonicMs() between two readings is time spent suspended.
    virtual qint64 bootMs() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return readMs(CLOCK_MONOTONIC); }
    qint64 bootMs() const override { return readMs(CLOCK_BOOTTIME); }

private:
    static qint64 readMs(clockid_t clock)
    {
        timespec at{};
        ::clock_gettime(clock, &at);
        return static_cast<qint64>(at.tv_sec) * 1000 + at.tv_nsec / 1'000'000;
    }
};

// A clock that moves only when told: set() sets the date and time as a user does (the other two
// clocks stay), advanceSeconds() lets time pass (all three move), suspendSeconds() suspends the
// machine (the date and time and the boot clock move, the monotonic clock stands still).
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    qint64 monotonicMs() const override { return m_monotonicMs; }
    qint64 bootMs() const override { return m_bootMs; }
    void set(QDateTime at) { m_at = std::move(at); }
    void advanceSeconds(qint64 seconds)
    {
        m_at = m_at.addSecs(seconds);
        m_monotonicMs += seconds * 1000;
        m_bootMs += seconds * 1000;
    }
    void suspendSeconds(qint64 seconds)
    {
        m_at = m_at.addSecs(seconds);
        m_bootMs += seconds * 1000;
    }

private:
    QDateTime m_at;
    qint64 m_monotonicMs = 0;
    qint64 m_bootMs = 0;
};

} // namespace platform
