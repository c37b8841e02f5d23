#include "platform/FolderNameRules.h"

#include "platform/posix/PosixFolder.h"

#include "platform/posix/FileDescriptor.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr long FatMagic = 0x4d44;             // MSDOS_SUPER_MAGIC: msdos and vfat
constexpr long ExfatMagic = 0x2011BAB0;       // EXFAT_SUPER_MAGIC
constexpr long FuseMagic = 0x65735546;        // FUSE_SUPER_MAGIC: ntfs-3g among others
constexpr long Ntfs3Magic = 0x7366746e;       // the kernel's ntfs3
constexpr long NtfsMagic = 0x5346544e;        // the kernel's old ntfs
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
        QByteArray bytes = form.toUtf8();
        if (bytes != name && !bytes.contains('/'))
            return bytes;
    }
    return {};
}

// SameEntryIfUnlisted: the same entry, which has other names: a hard link under that very
// form, or the folder ignoring case, as a listing of the folder tells.
enum class Answer { SameEntry, SameEntryIfUnlisted, OtherOrNone, Unknown };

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
    return S_ISDIR(found.st_mode) || found.st_nlink == 1 ? Answer::SameEntry : Answer::SameEntryIfUnlisted;
}

// Whether the folder lists any of `names` exactly, byte for byte. Read to its end only when
// it lists none, which is what proves something.
bool listsAnyOf(int directoryFd, const std::vector<QByteArray>& names)
{
    const int readable = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0)
        return true;
    DIR* dir = ::fdopendir(readable);
    if (!dir) {
        ::close(readable);
        return true;
    }
    bool listed = false;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            listed = true;
            break;
        }
    }
    ::closedir(dir);
    return listed;
}

// "/a/b\040c" as /proc/self/mountinfo writes paths: blanks, tabs, newlines and backslashes
// as octal escapes.
QByteArray unescapedMountPath(QByteArrayView escaped)
{
    QByteArray path;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 3 < escaped.size()) {
            const QByteArray digits = escaped.sliced(i + 1, 3).toByteArray();
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok) {
                path.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        path.append(escaped[i]);
    }
    return path;
}

// The names in the folder on which something is mounted, from the mount table.
std::vector<QByteArray> mountPointsIn(int directoryFd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", directoryFd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return {};
    QByteArray folder(target, length);
    if (!folder.endsWith('/'))
        folder.append('/');
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    std::vector<QByteArray> names;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray point = unescapedMountPath(fields[4]);
        if (point.size() <= folder.size() || !point.startsWith(folder))
            continue;
        const QByteArray name = point.mid(folder.size());
        if (!name.contains('/') && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

} // namespace

FolderNameRules folderNameRules(const Folder& folder, const std::vector<QByteArrayView>& existingNames)
{
    const int directoryFd = fdOf(folder);
    FolderNameRules rules;
    struct statvfs mount {};
    // Mounted read-only, or a folder this user may not write in (its permissions, an immutable
    // flag): every rename in it fails.
    rules.readOnly = (::fstatvfs(directoryFd, &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0)
                     || ::faccessat(directoryFd, ".", W_OK | X_OK, AT_EACCESS) != 0;
    rules.mountPoints = mountPointsIn(directoryFd);
    struct statfs fileSystem {};
    if (::fstatfs(directoryFd, &fileSystem) == 0) {
        // A file system may take longer names (FUSE does), but a name past NAME_MAX is one
        // that the system's other calls and programs cannot be relied on to handle.
        if (fileSystem.f_namelen > 0)
            rules.longestNameBytes = std::min<qsizetype>(fileSystem.f_namelen, NAME_MAX);
        if (fileSystem.f_type == FatMagic || fileSystem.f_type == ExfatMagic) {
            rules.comparison = NameComparison::IgnoringCase;
            rules.longestNameUnits = 255;
            rules.refused = RefusedNames::WindowsCharacters;
            return rules;
        }
        if (fileSystem.f_type == FuseMagic || fileSystem.f_type == Ntfs3Magic || fileSystem.f_type == NtfsMagic)
            rules.refused = RefusedNames::MaybeWindowsNames;
    }
    if (hasCaseFoldFlag(directoryFd)) {
        rules.comparison = NameComparison::IgnoringCase;
        rules.foldsAsUnicode = true;
        return rules;
    }
    int lookedUp = 0;
    std::vector<QByteArray> otherFormsOfLinked;
    for (QByteArrayView name : existingNames) {
        const Answer answer = lookUpOtherCase(directoryFd, name);
        if (answer == Answer::Unknown)
            continue;
        if (answer == Answer::SameEntryIfUnlisted)
            otherFormsOfLinked.push_back(otherCaseForm(name));
        if (answer == Answer::SameEntry)
            rules.comparison = NameComparison::IgnoringCase;
        if (++lookedUp >= MostNamesLookedUp || answer == Answer::SameEntry)
            break;
    }
    if (rules.comparison == NameComparison::Exact && !otherFormsOfLinked.empty()
        && !listsAnyOf(directoryFd, otherFormsOfLinked))
        rules.comparison = NameComparison::IgnoringCase;
    return rules;
}
