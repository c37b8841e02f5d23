#pragma once

#include "platform/posix/FileDescriptor.h"

#include <QByteArray>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

// Waits (up to about five seconds) until another process, flock(1) say, holds the lock on
// `lockPath` (a file, or a folder); true once it does. The file is probed as it is, never through a run lock of
// ours: a run lock let go of removes its file, and flock(1), which checks nothing, would then
// hold a file that no longer has the name.
inline bool waitUntilHeldByAnother(const QByteArray& lockPath)
{
    const auto held = [&lockPath] {
        const FileDescriptor probe(::open(lockPath.constData(), O_RDONLY | O_CLOEXEC));
        return probe.valid() && ::flock(probe.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    };
    for (int tries = 0; tries < 500; ++tries) {
        if (held())
            return true;
        QTest::qWait(10);
    }
    return false;
}
