#pragma once

#include <QByteArray>
#include <dlfcn.h>

// Switches the preloaded file-system shim (tests/shim) for the life of the object: while it
// lives, this process and the children it starts see a file system that refuses what
// `modes` names. The suites that use it are started with the shim preloaded by CTest.
class FileSystemShimMode {
public:
    explicit FileSystemShimMode(const QByteArray& modes)
        : hadModes_(qEnvironmentVariableIsSet(Variable)), saved_(qgetenv(Variable))
    {
        qputenv(Variable, modes);
    }
    ~FileSystemShimMode()
    {
        if (!hadModes_)
            qunsetenv(Variable);
        else
            qputenv(Variable, saved_);
    }
    FileSystemShimMode(const FileSystemShimMode&) = delete;
    FileSystemShimMode& operator=(const FileSystemShimMode&) = delete;

    static bool loaded() { return ::dlsym(RTLD_DEFAULT, "varnexFileSystemShimLoaded") != nullptr; }
    static constexpr const char* missingMessage =
        "the file-system shim is not preloaded: run this suite through ctest, or with "
        "LD_PRELOAD=<build>/tests/libvarnex_fs_shim.so";

private:
    static constexpr const char* Variable = "VARNEX_FS_SHIM";
    bool hadModes_;
    QByteArray saved_;
};

#define REQUIRE_FILE_SYSTEM_SHIM()                                                                                     \
    do {                                                                                                               \
        if (!FileSystemShimMode::loaded())                                                                             \
            QFAIL(FileSystemShimMode::missingMessage);                                                                 \
    } while (false)
