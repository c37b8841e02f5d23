#include "platform/ProgramFolders.h"

#include <QCoreApplication>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray absoluteVariable(const char* name)
{
    const QByteArray value = qgetenv(name);
    return value.startsWith('/') ? value : QByteArray();
}

QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

QByteArray stateFolder()
{
    QByteArray base = absoluteVariable("XDG_STATE_HOME");
    if (base.isEmpty()) {
        const QByteArray home = absoluteVariable("HOME");
        if (home.isEmpty())
            return {};
        base = withoutTrailingSlashes(home) + "/.local/state";
    }
    return withoutTrailingSlashes(base) + "/Corvale";
}

QByteArray runtimeFolder()
{
    const QByteArray base = absoluteVariable("XDG_RUNTIME_DIR");
    return base.isEmpty() ? QByteArray() : withoutTrailingSlashes(base) + "/Corvale";
}

bool makeOwnFolder(const QByteArray& path)
{
    if (path.isEmpty() || path.contains('\0'))
        return false;
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
    ::mkdir(path.constData(), 0700);
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}
