#pragma once

#include "platform/posix/FileDescriptor.h"

#include <QByteArray>
#include <QString>

// Counts how often a file is replaced by a rename over it (a store save) from construction
// on, by watching its folder with inotify. The folder must exist.
class StoreReplacementCounter {
public:
    explicit StoreReplacementCounter(const QString& filePath);

    bool isWatching() const { return watch_ >= 0; }
    // Replacements seen so far; each call counts the events that arrived since the last.
    int count();

private:
    FileDescriptor fd_;
    int watch_ = -1;
    QByteArray fileName_;
    int count_ = 0;
};
