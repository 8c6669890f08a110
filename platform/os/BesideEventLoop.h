#pragma once
// Long work on a thread of its own while the calling (window's) thread goes on with its event loop:
// windows repaint, timers fire and input is handled, and the caller still gets the work's result in
// order, as if it had run in place. The work gets its inputs as values and touches nothing of the
// caller's; what it has to show goes back through queued calls (postToThreadOf).
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <exception>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace platform {

// Runs `work()` on a worker thread and waits for it in a local event loop; returns its result or
// rethrows its exception here. Without an application object it runs in place. When the program
// quits meanwhile the loop ends early and the wait goes on without events: work is never cut short.
template <typename Work> auto runBesideEventLoop(Work work) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;
    if (!QCoreApplication::instance())
        return work();
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}

// Calls `call` on the thread of `receiver` (a window's, from a worker), later, unless the receiver
// is gone by then.
template <typename Call> void postToThreadOf(QObject* receiver, Call call)
{
    QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

} // namespace platform
