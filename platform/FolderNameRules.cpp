#include "platform/FolderNameRules.h"

#include "platform/FileDescriptor.h"

#include <QString>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

constexpr long FatMagic = 0x4d44;             // MSDOS_SUPER_MAGIC: msdos and vfat
constexpr long ExfatMagic = 0x2011BAB0;       // EXFAT_SUPER_MAGIC
constexpr unsigned CaseFoldFlag = 0x40000000; // FS_CASEFOLD_FL
constexpr int MostNamesLookedUp = 16;

bool hasCaseFoldFlag(int directoryFd)
{
    // The flags are read through a descriptor opened for reading, which a path handle is not.
    const FileDescriptor readable(::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    unsigned flags = 0;
    return readable.valid() && ::ioctl(readable.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & CaseFoldFlag) != 0;
}

// Another case form of the name, or nothing when it has none.
QByteArray otherCaseForm(QByteArrayView name)
{
    const QString text = QString::fromUtf8(name);
    if (text.toUtf8() != name)
        return {};
    for (const QString& form : {text.toUpper(), text.toLower()}) {
        const QByteArray bytes = form.toUtf8();
        if (bytes != name && !bytes.contains('/'))
            return bytes;
    }
    return {};
}

enum class Answer { SameEntry, OtherOrNone, Unknown };

// A second name of one file (a hard link) also answers as the same entry, so only an entry
// that has no second name (a folder never has one) proves anything.
Answer lookUpOtherCase(int directoryFd, QByteArrayView name)
{
    const QByteArray other = otherCaseForm(name);
    if (other.isEmpty())
        return Answer::Unknown;
    const QByteArray asListed = name.toByteArray();
    struct stat listed {};
    if (::fstatat(directoryFd, asListed.constData(), &listed, AT_SYMLINK_NOFOLLOW) != 0)
        return Answer::Unknown;
    struct stat found {};
    if (::fstatat(directoryFd, other.constData(), &found, AT_SYMLINK_NOFOLLOW) != 0)
        return Answer::OtherOrNone;
    if (found.st_dev != listed.st_dev || found.st_ino != listed.st_ino)
        return Answer::OtherOrNone;
    return S_ISDIR(found.st_mode) || found.st_nlink == 1 ? Answer::SameEntry : Answer::Unknown;
}

} // namespace

FolderNameRules folderNameRules(int directoryFd, const std::vector<QByteArrayView>& existingNames)
{
    FolderNameRules rules;
    struct statfs fileSystem {};
    if (::fstatfs(directoryFd, &fileSystem) == 0) {
        // A file system may take longer names (FUSE does), but a name past NAME_MAX is one
        // that the system's other calls and programs cannot be relied on to handle.
        if (fileSystem.f_namelen > 0)
            rules.longestNameBytes = std::min<qsizetype>(fileSystem.f_namelen, NAME_MAX);
        if (fileSystem.f_type == FatMagic || fileSystem.f_type == ExfatMagic) {
            rules.comparison = NameComparison::IgnoringCase;
            rules.longestNameUnits = 255;
            return rules;
        }
    }
    if (hasCaseFoldFlag(directoryFd)) {
        rules.comparison = NameComparison::IgnoringCase;
        return rules;
    }
    int lookedUp = 0;
    for (QByteArrayView name : existingNames) {
        const Answer answer = lookUpOtherCase(directoryFd, name);
        if (answer == Answer::Unknown)
            continue;
        if (answer == Answer::SameEntry)
            rules.comparison = NameComparison::IgnoringCase;
        if (++lookedUp >= MostNamesLookedUp || answer == Answer::SameEntry)
            break;
    }
    return rules;
}
