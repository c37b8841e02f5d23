#include "tests/support/StoreReplacementCounter.h"

#include <QFile>
#include <QFileInfo>
#include <sys/inotify.h>
#include <unistd.h>

// The kernel merges an event into the one queued before it when both are alike, whatever
// their cookies, so the temporary file's IN_MOVED_FROM is watched too: it keeps each
// replacement's IN_MOVED_TO apart from the next one's.
StoreReplacementCounter::StoreReplacementCounter(const QString& filePath)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), fileName_(QFile::encodeName(QFileInfo(filePath).fileName()))
{
    if (fd_.valid())
        watch_ = ::inotify_add_watch(fd_.get(), QFile::encodeName(QFileInfo(filePath).path()).constData(),
                                     IN_MOVED_FROM | IN_MOVED_TO);
}

int StoreReplacementCounter::count()
{
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = fd_.valid() ? ::read(fd_.get(), buffer, sizeof buffer) : -1;
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_MOVED_TO) && event->len > 0 && fileName_ == event->name)
                ++count_;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return count_;
}
