#pragma once

#include "platform/SystemHandle.h"

#include <QString>
#include <optional>

// An open folder: listing, looking at entries and renaming them are all relative to it, so a
// folder renamed or replaced while the program works cannot redirect them elsewhere. Entries
// are named by bare names (no separator), as the bytes the folder's listing gives: the file
// system's own bytes on Linux, UTF-8 of the UTF-16 name on Windows.
class Folder {
public:
    Folder() = default;
    // Nothing open when the path names no folder (following links). A folder that exists but
    // cannot be read still opens (listing it then finds nothing), as it passes a check of
    // its existence.
    static Folder open(const QString& path);

    bool isOpen() const { return handle_.valid(); }
    // Is this the root of the file system (on Windows: of its volume)?
    bool isRoot() const;
    // Does the path (following links) still name this very folder?
    bool isNamedBy(const QString& path) const;
    // Another handle on this very folder, to hand over to another owner; nothing open when
    // this is not.
    Folder another() const;
    // A path that goes on naming this very folder while it is open, wherever it is moved, for
    // a watch of its changes; empty where the system gives none.
    QString pathWhileOpen() const;

    // For the services' own implementations: the descriptor, or the HANDLE.
    SystemHandle::Native native() const { return handle_.native(); }
    // Takes over a handle of a folder opened by the system's own calls.
    static Folder adopt(SystemHandle handle);

private:
    explicit Folder(SystemHandle handle) : handle_(std::move(handle)) {}
    SystemHandle handle_;
};

// Does the path name an existing folder (following links)?
bool isExistingDirectory(const QString& path);

// Does the path name an entry of any kind (a link itself, even one that leads nowhere)?
bool entryExists(const QString& path);

// The path, as losslessText() gives its bytes, that a path decoded the way Qt decodes file
// names (each byte that is not UTF-8 made U+FFFD, as a folder browser hands it back) stands
// for. A part holding U+FFFD is found among the entries of the folder before it: the one entry
// that decodes to that text gives its very bytes. Nothing when no entry or more than one does,
// so that the text cannot lead to another entry than the one it was decoded from.
std::optional<QString> pathOfDecodedPath(const QString& decoded);
