// Preloaded (LD_PRELOAD) into a test or its child to make the file system misbehave the way
// some real ones do. Inert unless VARNEX_FS_SHIM names what to change, as comma-separated
// words, read afresh at every call so that a test can switch it on and off:
//
//   no-noreplace       renameat2 with RENAME_NOREPLACE fails with EINVAL (NFS, libfuse 2),
//                      and fstatfs says the file system is NFS, as it would there
//   no-links           linkat fails with EPERM (FAT, exFAT)
//   no-chmod           fchmod fails with EPERM (FAT and FUSE mounts that keep no modes)
//   fat-folders        renaming onto an existing folder fails with EPERM (FAT through FUSE)
//   unlink-reports=E   an unlinkat that succeeded answers -1 with errno E (5 = EIO, 2 = ENOENT:
//                      a soft network mount timing out, a retransmitted remove)
//   link-delay=MS      every linkat takes MS milliseconds more, after it linked (a slow
//                      network mount answering late)
//   die-at-step=N      the process kills itself before its N-th change of a folder's names
//                      (linkat, renameat, renameat2, unlinkat, openat creating a file, all
//                      relative to a folder descriptor), wherever in a rename that falls
//   save-over=NAME     before the first renameat or unlinkat of NAME, another program saves a
//                      new NAME over it, as an editor does (a new file renamed onto it)
//   occupy=NAME/NAME2  before the first renameat, renameat2, linkat or creating openat of
//                      NAME, another program creates NAME and each further name given after
//                      a slash (a file holding "another program"), as an import may meanwhile
//   occupy-then-die    with occupy: the process kills itself right after those are created,
//                      before its own change of NAME is made
//   refuse-name=NAME   renameat2 onto NAME fails with EINVAL (a name the file system will not
//                      take from a rename), while it honours RENAME_NOREPLACE and links
//   no-folder-flock    flock on a folder fails with EBADF (NFS takes an flock only on a file
//                      open for writing)
//   getdents-eio       getdents64 called by the program fails with EIO (a folder whose reading
//                      breaks off); glibc's readdir reaches the kernel without it, unchanged

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The word's entry in VARNEX_FS_SHIM ("word" or "word=N"), or null.
const char* entry(const char* word)
{
    const size_t length = std::strlen(word);
    for (const char* at = std::getenv("VARNEX_FS_SHIM"); at && *at;) {
        if (std::strncmp(at, word, length) == 0 && (at[length] == '\0' || at[length] == ',' || at[length] == '='))
            return at;
        at = std::strchr(at, ',');
        if (at)
            ++at;
    }
    return nullptr;
}

bool enabled(const char* word)
{
    return entry(word) != nullptr;
}

long number(const char* word)
{
    const char* at = entry(word);
    const size_t length = std::strlen(word);
    return at && at[length] == '=' ? std::strtol(at + length + 1, nullptr, 10) : 0;
}

template <typename Function> Function real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

long steps = 0;

// Counts the changes of names and kills the process at the chosen one.
void maybeDie()
{
    const long at = number("die-at-step");
    if (at > 0 && ++steps == at)
        ::kill(::getpid(), SIGKILL);
}

bool isFolder(int directoryFd, const char* name)
{
    struct stat info {};
    return ::fstatat(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

bool isRefusedName(const char* path)
{
    const char* at = entry("refuse-name");
    if (!at || at[std::strlen("refuse-name")] != '=')
        return false;
    const char* name = at + std::strlen("refuse-name") + 1;
    const size_t length = std::strcspn(name, ",");
    return std::strlen(path) == length && std::strncmp(path, name, length) == 0;
}

bool savedOver = false;

// Once per switching on: a test that turns it off and on again gets another save.
void forgetTheSaveWhileOff()
{
    if (!enabled("save-over"))
        savedOver = false;
}

// An editor's save of `path`: a new file written beside it and renamed over it.
void maybeSaveOver(int directoryFd, const char* path)
{
    const char* at = entry("save-over");
    if (savedOver || !at || at[std::strlen("save-over")] != '=')
        return;
    const char* name = at + std::strlen("save-over") + 1;
    const size_t length = std::strcspn(name, ",");
    if (std::strlen(path) != length || std::strncmp(path, name, length) != 0)
        return;
    savedOver = true;
    using Openat = int (*)(int, const char*, int, ...);
    using Renameat = int (*)(int, const char*, int, const char*);
    const int fd = real<Openat>("openat")(directoryFd, "editor-save.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        const ssize_t written = ::write(fd, "new edit", 8);
        (void)written;
        ::close(fd);
        real<Renameat>("renameat")(directoryFd, "editor-save.tmp", directoryFd, path);
    }
}

bool occupied = false;

// Another program's files appear just before the program's change of a name (`path` in
// `directoryFd`); once per switching on, as a save-over.
void maybeOccupy(int directoryFd, const char* path)
{
    const char* at = entry("occupy");
    if (!at || at[std::strlen("occupy")] != '=') {
        occupied = false;
        return;
    }
    const char* names = at + std::strlen("occupy") + 1;
    const size_t first = std::strcspn(names, "/,");
    if (occupied || std::strlen(path) != first || std::strncmp(path, names, first) != 0)
        return;
    occupied = true;
    using Openat = int (*)(int, const char*, int, ...);
    for (const char* name = names;;) {
        const size_t length = std::strcspn(name, "/,");
        char copy[256] = {};
        std::memcpy(copy, name, length < sizeof copy - 1 ? length : sizeof copy - 1);
        const int fd = real<Openat>("openat")(directoryFd, copy, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const ssize_t written = ::write(fd, "another program", 15);
            (void)written;
            ::close(fd);
        }
        if (name[length] != '/')
            break;
        name += length + 1;
    }
    if (enabled("occupy-then-die"))
        ::kill(::getpid(), SIGKILL);
}

} // namespace

extern "C" {

// A test asks for this to know that the shim is loaded.
int varnexFileSystemShimLoaded()
{
    return 1;
}

ssize_t getdents64(int fd, void* buffer, size_t length)
{
    if (enabled("getdents-eio")) {
        errno = EIO;
        return -1;
    }
    using Getdents64 = ssize_t (*)(int, void*, size_t);
    return real<Getdents64>("getdents64")(fd, buffer, length);
}

int renameat2(int oldDirectoryFd, const char* oldPath, int newDirectoryFd, const char* newPath, unsigned flags)
{
    forgetTheSaveWhileOff();
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
    maybeOccupy(newDirectoryFd, newPath);
    if (oldDirectoryFd != AT_FDCWD)
        maybeDie();
    if ((flags & RENAME_NOREPLACE) && enabled("no-noreplace")) {
        errno = EINVAL;
        return -1;
    }
    if (isRefusedName(newPath)) {
        errno = EINVAL;
        return -1;
    }
    if (enabled("fat-folders") && isFolder(newDirectoryFd, newPath)) {
        errno = EPERM;
        return -1;
    }
    return real<Renameat2>("renameat2")(oldDirectoryFd, oldPath, newDirectoryFd, newPath, flags);
}

int renameat(int oldDirectoryFd, const char* oldPath, int newDirectoryFd, const char* newPath)
{
    forgetTheSaveWhileOff();
    using Renameat = int (*)(int, const char*, int, const char*);
    maybeOccupy(newDirectoryFd, newPath);
    if (oldDirectoryFd != AT_FDCWD)
        maybeDie();
    maybeSaveOver(oldDirectoryFd, oldPath);
    if (enabled("fat-folders") && isFolder(newDirectoryFd, newPath)) {
        errno = EPERM;
        return -1;
    }
    return real<Renameat>("renameat")(oldDirectoryFd, oldPath, newDirectoryFd, newPath);
}

int linkat(int oldDirectoryFd, const char* oldPath, int newDirectoryFd, const char* newPath, int flags)
{
    forgetTheSaveWhileOff();
    using Linkat = int (*)(int, const char*, int, const char*, int);
    maybeOccupy(newDirectoryFd, newPath);
    if (oldDirectoryFd != AT_FDCWD)
        maybeDie();
    if (enabled("no-links")) {
        errno = EPERM;
        return -1;
    }
    const int result = real<Linkat>("linkat")(oldDirectoryFd, oldPath, newDirectoryFd, newPath, flags);
    if (const long delay = number("link-delay"); delay > 0)
        ::usleep(useconds_t(delay * 1000));
    return result;
}

int unlinkat(int directoryFd, const char* path, int flags)
{
    forgetTheSaveWhileOff();
    using Unlinkat = int (*)(int, const char*, int);
    if (directoryFd != AT_FDCWD)
        maybeDie();
    maybeSaveOver(directoryFd, path);
    const int result = real<Unlinkat>("unlinkat")(directoryFd, path, flags);
    if (const long error = number("unlink-reports"); result == 0 && error > 0) {
        errno = int(error);
        return -1;
    }
    return result;
}

int openat(int directoryFd, const char* path, int flags, ...)
{
    using Openat = int (*)(int, const char*, int, ...);
    mode_t mode = 0;
    // O_TMPFILE holds O_DIRECTORY's bit: a folder opened with O_DIRECTORY creates nothing.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
        if (directoryFd != AT_FDCWD) {
            maybeOccupy(directoryFd, path);
            maybeDie();
        }
    }
    return real<Openat>("openat")(directoryFd, path, flags, mode);
}

int fstatfs(int fd, struct statfs* info)
{
    using Fstatfs = int (*)(int, struct statfs*);
    const int result = real<Fstatfs>("fstatfs")(fd, info);
    if (result == 0 && enabled("no-noreplace"))
        info->f_type = 0x6969; // NFS_SUPER_MAGIC
    return result;
}

int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    struct stat info {};
    if (enabled("no-folder-flock") && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EBADF;
        return -1;
    }
    return real<Flock>("flock")(fd, operation);
}

int fchmod(int fd, mode_t mode)
{
    using Fchmod = int (*)(int, mode_t);
    if (enabled("no-chmod")) {
        errno = EPERM;
        return -1;
    }
    return real<Fchmod>("fchmod")(fd, mode);
}

} // extern "C"
