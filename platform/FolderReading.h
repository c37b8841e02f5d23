#pragma once

#include "platform/Folder.h"

#include <QByteArrayView>
#include <cstdint>
#include <memory>

// A read of an open folder's entries from the first, in the order the folder gives them,
// with a read position of its own (independent of any other read of the folder). Every kind
// of entry is given (files, folders, links, hidden names, special files), never "." or "..".
class FolderReading {
public:
    explicit FolderReading(const Folder& folder);
    ~FolderReading();
    FolderReading(const FolderReading&) = delete;
    FolderReading& operator=(const FolderReading&) = delete;

    // The folder could be opened for reading (whether or not it has been read to its end since).
    bool isOpen() const;
    // The next entry's name, valid until the next call, and the file number the read gives
    // with it (the inode on Linux; 0 where the read gives none). False at the folder's end
    // and when the read broke off, which failed() then says.
    bool next(QByteArrayView& name, std::uint64_t& fileNumber);
    // The read broke off before the end (or never started): what it gave is not all.
    bool failed() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
