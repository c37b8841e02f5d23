/*
 * Gives a test its own config, runtime and state folders through the XDG variables, plus a scratch
 * folder for its files, and puts the variables back at the end. The constructor must therefore run
 * before the code under test looks the variables up. The store helpers build on one another, from
 * writeStoreForFolder() through writeStoreValues() to writeStore(). Set-up that fails throws,
 * while the readers answer a missing file with a value.
 */
#include "tests/support/TestEnvironment.h"

#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

TestEnvironment::TestEnvironment()
{
    for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", &config_}, std::pair{"XDG_RUNTIME_DIR", &runtime_},
                                       std::pair{"XDG_STATE_HOME", &state_}}) {
        // Saved before it is overwritten. Whether it was set is kept apart, since qgetenv() gives
        // an empty value both for an unset variable and for an empty one.
        saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, QFile::encodeName(folder->path()));
    }
}

namespace {

// The entry `name` of the open folder, by its bytes: a folder with all it holds, though never
// past the file system it lies on (a mount left behind keeps what it shows).
void removeByBytes(int folderFd, const QByteArray& name, dev_t device)
{
    // Files and symbolic links go at once. EISDIR is Linux's answer for a folder, which needs the
    // long way below; after another error the entry is left alone.
    if (::unlinkat(folderFd, name.constData(), 0) == 0 || errno != EISDIR)
        return;
    // O_NOFOLLOW keeps the walk from leaving the folder through a symbolic link.
    const int inner = ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (inner < 0)
        return;
    // Another device number means something is mounted here, so it is not entered. On success the
    // listing owns `inner` and closedir() closes it; otherwise it is closed by hand.
    DIR* listing = ::fstat(inner, &status) == 0 && status.st_dev == device ? ::fdopendir(inner) : nullptr;
    if (!listing) {
        ::close(inner);
        return;
    }
    // Names are gathered first, because what readdir() returns is unspecified for entries removed
    // during the walk.
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray held(entry->d_name);
        if (held != "." && held != "..")
            names.append(held);
    }
    // Depth first, as a folder can be removed only once empty. If something below had to stay,
    // removing this folder fails and it stays too.
    for (const QByteArray& held : names)
        removeByBytes(::dirfd(listing), held, device);
    ::closedir(listing);
    ::unlinkat(folderFd, name.constData(), AT_REMOVEDIR);
}

} // namespace

// Names that do not decode are beyond QTemporaryDir's own clean-up: they go by their bytes
// first, sub-folders and all.
TestEnvironment::~TestEnvironment()
{
    const QByteArray scratch = QFile::encodeName(scratch_.path());
    // Runs while scratch_ still exists: members are destroyed after this body, and QTemporaryDir
    // then removes what is left.
    if (const int fd = ::open(scratch.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        struct stat status {};
        // The scratch folder's own device is the boundary for the whole walk.
        if (::fstat(fd, &status) == 0)
            for (const QByteArray& name : entries())
                removeByBytes(fd, name, status.st_dev);
        ::close(fd);
    }
    for (const SavedVariable& variable : saved_) {
        if (variable.wasSet)
            qputenv(variable.name, variable.value);
        else
            qunsetenv(variable.name);
    }
}

QString TestEnvironment::journalFolder() const
{
    return state_.path() + QStringLiteral("/Corvale");
}

QString TestEnvironment::storePath() const
{
    return Registry::defaultFilePath();
}

QString TestEnvironment::runtimeFolder() const
{
    return runtime_.path();
}

QByteArray TestEnvironment::storeText() const
{
    QFile file(storePath());
    // A missing store and an empty one both read as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestEnvironment::writeStore(const QByteArray& text) const
{
    // The store's folder may not exist yet in a fresh config folder.
    QDir().mkpath(QFileInfo(storePath()).path());
    QFile file(storePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw std::runtime_error("cannot write the test store");
}

void TestEnvironment::writeStoreValues(const QByteArray& valueLines) const
{
    // valueLines are complete lines of the form "Name"=value, joined by CRLF. The line end after
    // the last one is added here.
    writeStore("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n"
               + valueLines + "\r\n");
}

void TestEnvironment::writeStoreForFolder(const QByteArray& valueLines) const
{
    writeStoreValues("\"Dir\"=\"" + QFile::encodeName(folder()) + "\"\r\n" + valueLines);
}

QString TestEnvironment::folder() const
{
    return scratch_.path();
}

QString TestEnvironment::path(const QString& name) const
{
    return scratch_.path() + QLatin1Char('/') + name;
}

void TestEnvironment::createFile(const QByteArray& name, const QByteArray& contents) const
{
    // Joined as bytes, so that a test can create names that do not decode, such as one with the
    // byte 0xFF.
    const QByteArray full = QFile::encodeName(scratch_.path()) + '/' + name;
    // O_EXCL makes a name used twice throw instead of overwriting the earlier file.
    const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create test file " + full.toStdString());
    // The result is kept so that the descriptor is closed before anything is thrown.
    const bool written = ::write(fd, contents.constData(), static_cast<size_t>(contents.size())) == contents.size();
    ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write test file " + full.toStdString());
}

void TestEnvironment::createFolder(const QByteArray& name) const
{
    const QByteArray full = QFile::encodeName(scratch_.path()) + '/' + name;
    // Makes one level only: "a/b" needs "a" to exist already. An existing name throws.
    if (::mkdir(full.constData(), 0755) != 0)
        throw std::runtime_error("cannot create test folder " + full.toStdString());
}

QByteArray TestEnvironment::contents(const QByteArray& name) const
{
    QFile file(QFile::decodeName(QFile::encodeName(scratch_.path()) + '/' + name));
    // The marker tells a file that cannot be opened from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QList<QByteArray> TestEnvironment::entries() const
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(QFile::encodeName(scratch_.path()).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    // readdir() has no fixed order, so the names are sorted by their bytes for comparisons to
    // hold: "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}
