#pragma once

#include <chrono>

// A yield (QCoreApplication::processEvents) on glib's event loop spends more than half of its
// time in a poll(2) that asks the kernel, without waiting, whether a watched descriptor has
// become ready; posted events, timers and the window system's queued input are seen without
// it. While one of these stands, a poll that would not wait and comes sooner than `interval`
// after the last real one answers "nothing ready" without the system call. A poll that may
// wait always asks the kernel, so an idle loop blocks as before and a wake-up from another
// thread ends the wait at once; what a loop that keeps yielding notices later, by at most
// the interval, is a descriptor becoming ready (a socket notifier, another toolkit's display
// connection).
//
// Made on the thread whose loop it throttles, once its application object exists; where that
// thread's dispatcher is not glib's (QT_NO_GLIB), or another one stands, it does nothing.
class EventLoopPollThrottle {
public:
    static constexpr std::chrono::microseconds defaultInterval{250};

    explicit EventLoopPollThrottle(std::chrono::microseconds interval = defaultInterval);
    ~EventLoopPollThrottle();
    EventLoopPollThrottle(const EventLoopPollThrottle&) = delete;
    EventLoopPollThrottle& operator=(const EventLoopPollThrottle&) = delete;

    bool throttles() const { return context_ != nullptr; }

private:
    void* context_ = nullptr; // the GMainContext, kept out of the header with glib's names
};
