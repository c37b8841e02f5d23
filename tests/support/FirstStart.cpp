/*
 * Makes a throwaway home, runs a program in it as root or as user 65534, and reads back the folder
 * the program stored. The constructor lays out the home with its config and runtime folders, and
 * storedFolder() points the program's environment at those same places. setPicturesFolder() writes
 * into that home, so it belongs before storedFolder(). asUser() and inUsrBin() only build command
 * lines: the caller completes them and hands them to storedFolder(), which starts the process,
 * polls its store and kills it.
 */
#include "tests/support/FirstStart.h"

#include "tests/support/WindowProbe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <unistd.h>

namespace {
// Must stay equal to the ids asUser() gives setpriv, or the program would run in a home it does
// not own.
constexpr uid_t nobody = 65534;
}

FirstStart::FirstStart(User user) : user_(user)
{
    home_.setAutoRemove(true);
    QFile::setPermissions(home_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    handOver(home_.path());
    makeFolder(QStringLiteral("config"));
    makeFolder(QStringLiteral("runtime"));
}

void FirstStart::handOver(const QString& path) const
{
    // Giving a file away needs root. A refusal only warns, and the set-up goes on with the old
    // owner.
    if (user_ == User::Nobody && ::chown(QFile::encodeName(path).constData(), nobody, nobody) != 0)
        qWarning("cannot hand %s over to nobody", qPrintable(path));
}

QString FirstStart::makeFolder(const QString& name) const
{
    QString path = home_.filePath(name);
    QDir().mkpath(path);
    // mkpath() leaves the mode to the umask, while a runtime folder has to be closed to everyone
    // but its owner (0700).
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    handOver(path);
    return path;
}

void FirstStart::setPicturesFolder(const QString& folder) const
{
    makeFolder(folder);
    // Lies in config because storedFolder() makes that folder XDG_CONFIG_HOME, where
    // user-dirs.dirs is looked up.
    QFile dirs(home_.filePath(QStringLiteral("config/user-dirs.dirs")));
    // $HOME is written as it stands, for the reader to expand: "Pictures" gives
    // XDG_PICTURES_DIR="$HOME/Pictures".
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/" + QFile::encodeName(folder) + "\"\n");
    dirs.close();
    handOver(dirs.fileName());
}

QStringList FirstStart::asUser() const
{
    if (user_ == User::Root)
        return {};
    // Ends where the program's own words begin, so a command can be appended directly. Root's
    // supplementary groups are dropped too, as they would outlive the change of ids.
    return {QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups")};
}

QStringList FirstStart::inUsrBin(const QString& folder, const QString& program)
{
    QStringList user = asUser();
    if (!user.isEmpty()) {
        QFile::setPermissions(tools_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                 | QFile::ExeOther);
        // The copy is taken while /usr/bin still shows the real tools: once `folder` is bound over
        // it, the path from asUser() may lead nowhere.
        const QString setpriv = tools_.filePath(QStringLiteral("setpriv"));
        // QFile::copy() does not overwrite, so later calls use the first copy.
        if (!QFile::exists(setpriv))
            QFile::copy(user.constFirst(), setpriv);
        user.first() = setpriv;
    }
    // sh -c takes the first word after the script as $0 and the rest as "$@": `folder` is what
    // gets bound, and setpriv with its options (none for root) and `program` is what gets run.
    // Private propagation keeps the bind out of the other mount namespaces. Thanks to exec the
    // shell does not linger as a parent, so killing the started process reaches the program.
    return QStringList{QStringLiteral("unshare"),
                       QStringLiteral("--mount"),
                       QStringLiteral("--propagation"),
                       QStringLiteral("private"),
                       QStringLiteral("/bin/sh"),
                       QStringLiteral("-c"),
                       QStringLiteral("mount --bind \"$0\" /usr/bin && exec \"$@\""),
                       folder}
           + user + QStringList{program};
}

QString FirstStart::storedFolder(const QStringList& command)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("runtime")));
    environment.remove(QStringLiteral("XDG_STATE_HOME"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    // Errors join the normal output, so the failure text below can quote both.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(command.constFirst(), command.mid(1));
    if (!program.waitForStarted()) {
        failure = command.constFirst() + QStringLiteral(" did not start");
        return {};
    }
    // The store is written while the window is made: its Dir is the first start's.
    QFile store(home_.filePath(QStringLiteral("config/Corvale/Varnex.reg")));
    QByteArray dir;
    const QDeadlineTimer deadline(60000);
    while (dir.isEmpty() && program.state() == QProcess::Running && !deadline.hasExpired()) {
        // Serves as the pause between two looks at the store, at most 50 ms, and lets QProcess
        // notice that the program has ended, which stops the loop.
        program.waitForReadyRead(50);
        // Until the program has made its store this fails, and the next round tries again.
        if (store.open(QIODevice::ReadOnly)) {
            dir = storedValue(store.readAll(), "Dir");
            store.close();
        }
    }
    program.kill();
    program.waitForFinished();
    // A stored text carries its quotes, so fewer than two bytes is no value. The quotes are cut
    // off below: the 6 bytes of "/tmp" in quotes leave the 4 of /tmp.
    if (dir.size() < 2) {
        failure = QStringLiteral("no folder stored: ") + QString::fromLocal8Bit(program.readAll());
        return {};
    }
    return QString::fromUtf8(dir.mid(1, dir.size() - 2));
}
