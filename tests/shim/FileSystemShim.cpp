// Preloaded (LD_PRELOAD) into a test or its child to make the file system misbehave the way
// some real ones do. Inert unless VARNEX_FS_SHIM names what to change, as comma-separated
// words, read afresh at every call so that a test can switch it on and off:
//
//   no-noreplace       renameat2 with RENAME_NOREPLACE fails with EINVAL (NFS, libfuse 2),
//                      and fstatfs says the file system is NFS
//   no-links           linkat fails with EPERM (FAT, exFAT)
//   no-chmod           fchmod fails with EPERM (FAT and FUSE mounts that keep no modes)
//   fat-folders        renaming onto an existing folder fails with EPERM (FAT through FUSE)
//   die-before-unlink=N    the process kills itself before its N-th unlinkat of a name
//                          not starting with '.' (between a hard link and its unlink)
//   die-before-renameat=N  ... before its N-th renameat (after a placeholder is made)
//   die-before-renameat2=N ... before its N-th renameat2 (between any two native renames)

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

// Counts the calls of one kind and kills the process at the chosen one.
void maybeDie(const char* word, long& calls)
{
    const long at = number(word);
    if (at > 0 && ++calls == at)
        ::kill(::getpid(), SIGKILL);
}

template <typename Function> Function real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool isFolder(int directoryFd, const char* name)
{
    struct stat info {};
    return ::fstatat(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

long unlinkCalls = 0;
long renameatCalls = 0;
long renameat2Calls = 0;

} // namespace

extern "C" {

// A test asks for this to know that the shim is loaded.
int varnexFileSystemShimLoaded()
{
    return 1;
}

int renameat2(int oldDirectoryFd, const char* oldPath, int newDirectoryFd, const char* newPath, unsigned flags)
{
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
    maybeDie("die-before-renameat2", renameat2Calls);
    if ((flags & RENAME_NOREPLACE) && enabled("no-noreplace")) {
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
    using Renameat = int (*)(int, const char*, int, const char*);
    maybeDie("die-before-renameat", renameatCalls);
    if (enabled("fat-folders") && isFolder(newDirectoryFd, newPath)) {
        errno = EPERM;
        return -1;
    }
    return real<Renameat>("renameat")(oldDirectoryFd, oldPath, newDirectoryFd, newPath);
}

int linkat(int oldDirectoryFd, const char* oldPath, int newDirectoryFd, const char* newPath, int flags)
{
    using Linkat = int (*)(int, const char*, int, const char*, int);
    if (enabled("no-links")) {
        errno = EPERM;
        return -1;
    }
    return real<Linkat>("linkat")(oldDirectoryFd, oldPath, newDirectoryFd, newPath, flags);
}

int unlinkat(int directoryFd, const char* path, int flags)
{
    using Unlinkat = int (*)(int, const char*, int);
    if (path[0] != '.')
        maybeDie("die-before-unlink", unlinkCalls);
    return real<Unlinkat>("unlinkat")(directoryFd, path, flags);
}

int fstatfs(int fd, struct statfs* info)
{
    using Fstatfs = int (*)(int, struct statfs*);
    const int result = real<Fstatfs>("fstatfs")(fd, info);
    if (result == 0 && enabled("no-noreplace"))
        info->f_type = 0x6969; // NFS_SUPER_MAGIC
    return result;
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
