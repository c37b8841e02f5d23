#include "platform/EventLoopPollThrottle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <atomic>
#include <glib.h>
#include <time.h>

namespace {

// The poll function carries no data of its own, so its state is the one standing throttle's.
GPollFunc realPoll = nullptr;
std::atomic<long long> intervalNs{0};
std::atomic<long long> lastRealPollNs{0};

long long monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

gint throttledPoll(GPollFD* descriptors, guint count, gint timeoutMs)
{
    if (timeoutMs == 0
        && monotonicNs() - lastRealPollNs.load(std::memory_order_relaxed)
               < intervalNs.load(std::memory_order_relaxed)) {
        for (guint i = 0; i < count; ++i)
            descriptors[i].revents = 0;
        return 0;
    }
    const gint ready = realPoll(descriptors, count, timeoutMs);
    lastRealPollNs.store(monotonicNs(), std::memory_order_relaxed);
    return ready;
}

} // namespace

EventLoopPollThrottle::EventLoopPollThrottle(std::chrono::microseconds interval)
{
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // A throttle that stands, or one whose function another was chained over, stays the one.
    if (realPoll || !QCoreApplication::instance() || !dispatcher || !dispatcher->inherits("QEventDispatcherGlib"))
        return;
    // Qt's dispatcher makes its context the thread's default: glib's own default on the
    // main thread, which GTK's sources share.
    GMainContext* context = g_main_context_ref_thread_default();
    realPoll = g_main_context_get_poll_func(context);
    intervalNs.store(std::chrono::nanoseconds(interval).count(), std::memory_order_relaxed);
    lastRealPollNs.store(0, std::memory_order_relaxed);
    g_main_context_set_poll_func(context, &throttledPoll);
    context_ = context;
}

EventLoopPollThrottle::~EventLoopPollThrottle()
{
    auto* context = static_cast<GMainContext*>(context_);
    if (!context)
        return;
    // Every poll is real from now on; whoever set a poll function over this one still calls
    // through it, so it stays in place then.
    intervalNs.store(0, std::memory_order_relaxed);
    if (g_main_context_get_poll_func(context) == &throttledPoll) {
        g_main_context_set_poll_func(context, realPoll);
        realPoll = nullptr;
    }
    g_main_context_unref(context);
}
