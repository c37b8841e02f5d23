#include "platform/SystemFolders.h"

#include "platform/posix/PosixFolder.h"

#include "platform/posix/FileDescriptor.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// The folders of the system's programs and libraries, and of its settings.
QStringList systemFolderPaths()
{
    return {QStringLiteral("/bin"),
            QStringLiteral("/sbin"),
            QStringLiteral("/lib"),
            QStringLiteral("/lib32"),
            QStringLiteral("/lib64"),
            QStringLiteral("/libx32"),
            QStringLiteral("/usr/bin"),
            QStringLiteral("/usr/sbin"),
            QStringLiteral("/usr/games"),
            QStringLiteral("/usr/lib"),
            QStringLiteral("/usr/lib32"),
            QStringLiteral("/usr/lib64"),
            QStringLiteral("/usr/libx32"),
            QStringLiteral("/usr/libexec"),
            QStringLiteral("/usr/local/bin"),
            QStringLiteral("/usr/local/sbin"),
            QStringLiteral("/usr/local/lib"),
            QStringLiteral("/usr/local/libexec"),
            QStringLiteral("/usr/local/games"),
            QStringLiteral("/boot"),
            QStringLiteral("/etc")};
}

struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

// Looked up at each check: a system folder mounted or made later still counts.
std::vector<Identity> systemFolderIdentities()
{
    std::vector<Identity> found;
    for (const QString& folder : systemFolderPaths()) {
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode))
            found.push_back({info.st_dev, info.st_ino});
    }
    return found;
}

} // namespace

bool isSystemFolder(const Folder& folder)
{
    const int directoryFd = fdOf(folder);
    const std::vector<Identity> system = systemFolderIdentities();
    FileDescriptor current(::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0));
    std::optional<Identity> below;
    // Up through "..", which the kernel resolves from the folder itself, to the root (its
    // own parent); a folder that cannot be climbed counts only by what was seen so far.
    while (current.valid()) {
        struct stat info {};
        if (::fstat(current.get(), &info) != 0)
            return false;
        const Identity here{info.st_dev, info.st_ino};
        if (std::find(system.begin(), system.end(), here) != system.end())
            return true;
        if (below == here)
            return false;
        below = here;
        current = FileDescriptor(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return false;
}
