#pragma once

#include "platform/FileDescriptor.h"

#include <QString>
#include <optional>

// An open directory (O_PATH | O_DIRECTORY): listing and renames are relative to it, so a folder
// renamed or replaced while we work cannot redirect them elsewhere.
class DirectoryHandle {
public:
    DirectoryHandle() = default;
    static DirectoryHandle open(const QString& path);

    bool isOpen() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // Is this the file-system root?
    bool isRoot() const;
    // Does the path (following links) still name this very directory (same device and inode)?
    bool isNamedBy(const QString& path) const;

private:
    explicit DirectoryHandle(int fd) : fd_(fd) {}
    FileDescriptor fd_;
};

// Does the path name an existing directory (following links)?
bool isExistingDirectory(const QString& path);

// The path, as losslessText() gives its bytes, that a path decoded the way Qt decodes file
// names (each byte that is not UTF-8 made U+FFFD, as a folder browser hands it back) stands
// for. A part holding U+FFFD is found among the entries of the folder before it: the one entry
// that decodes to that text gives its very bytes. Nothing when no entry or more than one does,
// so that the text cannot lead to another entry than the one it was decoded from.
std::optional<QString> pathOfDecodedPath(const QString& decoded);
