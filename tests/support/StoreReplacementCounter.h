#pragma once

#include <QString>

// Counts how often a file is replaced by a rename over it (a store save) from construction
// on, by watching its folder with inotify. The folder must exist.
class StoreReplacementCounter {
public:
    explicit StoreReplacementCounter(const QString& filePath);
    ~StoreReplacementCounter();
    StoreReplacementCounter(const StoreReplacementCounter&) = delete;
    StoreReplacementCounter& operator=(const StoreReplacementCounter&) = delete;

    bool isWatching() const { return watch_ >= 0; }
    // Replacements seen so far; each call counts the events that arrived since the last.
    int count();

private:
    int fd_ = -1;
    int watch_ = -1;
    QByteArray fileName_;
    int count_ = 0;
};
