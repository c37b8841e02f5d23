#include "platform/posix/TimedFileLock.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct flock byteRange(short type, off_t byte)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return range; // l_pid stays 0, as open-file-description locks require
}

bool heldByAnother(int error)
{
    return error == EAGAIN || error == EACCES;
}

// The signal that ends a wait: one the program uses for nothing else. Its handler does
// nothing; installed without SA_RESTART, its arrival makes the waiting fcntl return EINTR.
int wakeSignal()
{
    return SIGRTMIN + 3;
}

void ignoreWake(int)
{
}

// Installs the handler and a timer that sends the signal to this thread at the deadline;
// both go when the object does.
class DeadlineAlarm {
public:
    explicit DeadlineAlarm(std::chrono::steady_clock::time_point deadline)
    {
        struct sigaction wake {};
        wake.sa_handler = ignoreWake;
        sigemptyset(&wake.sa_mask);
        installed_ = ::sigaction(wakeSignal(), &wake, &previous_) == 0;

        sigset_t wakeOnly;
        sigemptyset(&wakeOnly);
        sigaddset(&wakeOnly, wakeSignal());
        unblocked_ = ::pthread_sigmask(SIG_UNBLOCK, &wakeOnly, &savedMask_) == 0;

        struct sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = wakeSignal();
        event._sigev_un._tid = ::gettid(); // sigev_notify_thread_id, which this glibc does not name
        armed_ = installed_ && ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        if (armed_) {
            const auto sinceEpoch = deadline.time_since_epoch();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
            struct itimerspec when {};
            when.it_value.tv_sec = seconds.count();
            when.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count();
            // Should the first signal come before the wait has begun, the next ones end it.
            when.it_interval.tv_nsec = 10'000'000;
            if (::timer_settime(timer_, TIMER_ABSTIME, &when, nullptr) != 0) {
                ::timer_delete(timer_);
                armed_ = false;
            }
        }
    }
    ~DeadlineAlarm()
    {
        // A signal the timer sent before it was deleted has been delivered by the time
        // timer_delete returns (it is aimed at this thread and not blocked), so the old
        // handler can come back.
        if (armed_)
            ::timer_delete(timer_);
        if (unblocked_)
            ::pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
        if (installed_)
            ::sigaction(wakeSignal(), &previous_, nullptr);
    }
    DeadlineAlarm(const DeadlineAlarm&) = delete;
    DeadlineAlarm& operator=(const DeadlineAlarm&) = delete;

    bool armed() const { return armed_; }

private:
    struct sigaction previous_ {};
    sigset_t savedMask_{};
    timer_t timer_{};
    bool installed_ = false;
    bool unblocked_ = false;
    bool armed_ = false;
};

} // namespace

bool lockByteUntil(int fd, off_t byte, std::chrono::steady_clock::time_point deadline)
{
    struct flock range = byteRange(F_WRLCK, byte);
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0)
        return true;
    if (!heldByAnother(errno) || std::chrono::steady_clock::now() >= deadline)
        return false;

    const DeadlineAlarm alarm(deadline);
    if (!alarm.armed())
        return false;
    for (;;) {
        range = byteRange(F_WRLCK, byte);
        if (::fcntl(fd, F_OFD_SETLKW, &range) == 0)
            return true;
        // Any other signal may end the wait early too: wait on until the deadline.
        if (errno != EINTR || std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

void unlockByte(int fd, off_t byte)
{
    struct flock range = byteRange(F_UNLCK, byte);
    ::fcntl(fd, F_OFD_SETLK, &range);
}
