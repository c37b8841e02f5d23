#include "tests/support/FirstStart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString programPath = QStringLiteral(VARNEX_PROGRAM_PATH);

// The environment of one run of the program: its own store and runtime folder.
QProcessEnvironment programEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // Inherited from a desktop session, this would lead the child to a live Wayland server.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

} // namespace

// The program itself, started as a user starts it.
class EntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qtOptionsChangeNothing_data();
    void qtOptionsChangeNothing();
    void noDisplaySaysSoAndEndsWithStatusOne();
    void firstStartOpensAFolderOfTheUsers_data();
    void firstStartOpensAFolderOfTheUsers();
};

void EntryTest::qtOptionsChangeNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("trace"); // what Qt would print had it read the option
    QTest::newRow("-platform") << QStringList{u"-platform"_s, u"nosuchplatform"_s} << u"nosuchplatform"_s;
    QTest::newRow("-style") << QStringList{u"-style"_s, u"nosuchstyle"_s} << u"nosuchstyle"_s;
    QTest::newRow("-stylesheet") << QStringList{u"-stylesheet"_s, u"/nonexistent/look.qss"_s} << u"look.qss"_s;
}

void EntryTest::qtOptionsChangeNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, trace);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = programEnvironment(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(programPath, arguments);
    QVERIFY(program.waitForStarted());

    // The store is written while the window is made, after Qt has read its options.
    const QString store = home.filePath(QStringLiteral("config/Corvale/Varnex.reg"));
    // The second condition ends the wait as soon as the program dies, instead of after the full
    // minute.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(store) || program.state() != QProcess::Running, 60000);
    // Read before the kill, after which the program is stopped in either case.
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(running, qPrintable(errors));
    // The trace is the made-up value from the row, which has no other reason to turn up in the
    // error output.
    QVERIFY2(!errors.contains(trace), qPrintable(errors));
}

void EntryTest::noDisplaySaysSoAndEndsWithStatusOne()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = programEnvironment(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral("unix:7391")); // no server there
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(programPath, QStringList());
    QVERIFY(program.waitForFinished(60000));

    QCOMPARE(program.exitStatus(), QProcess::NormalExit); // no abort, no core dump
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             QStringLiteral("Varnex: no display could be opened\n"));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    // Without a display the program has to end before it writes its store, so not even the folder
    // for it exists.
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("config"))));
}

void EntryTest::firstStartOpensAFolderOfTheUsers_data()
{
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("placed");   // "/usr/bin", "own" (a folder of the user's), "locked" (one of root's)
    QTest::addColumn<QString>("pictures"); // the user's pictures folder below the home, or none
    QTest::addColumn<QString>("expected"); // below the home, or "placed"
    QTest::newRow("root, /usr/bin") << false << u"/usr/bin"_s << u"Fotos"_s << u"Fotos"_s;
    QTest::newRow("root, /usr/bin, no pictures folder") << false << u"/usr/bin"_s << QString() << QString();
    QTest::newRow("user, /usr/bin") << true << u"/usr/bin"_s << u"Bilder"_s << u"Bilder"_s;
    QTest::newRow("user, /usr/bin, no pictures folder") << true << u"/usr/bin"_s << QString() << QString();
    QTest::newRow("root, a folder of root's") << false << u"own"_s << u"Fotos"_s << u"placed"_s;
    QTest::newRow("user, a folder of the user's") << true << u"own"_s << u"Fotos"_s << u"placed"_s;
    QTest::newRow("user, a folder the user cannot write") << true << u"locked"_s << u"Fotos"_s << u"Fotos"_s;
}

// Installed with the system's programs, the program opens first where the user keeps
// pictures; placed by its user in a folder of theirs, it opens there, as it always did.
void EntryTest::firstStartOpensAFolderOfTheUsers()
{
    QFETCH(bool, asNobody);
    QFETCH(QString, placed);
    QFETCH(QString, pictures);
    QFETCH(QString, expected);
    if (::geteuid() != 0 && (asNobody || placed == u"/usr/bin"_s || placed == u"locked"_s))
        QSKIP("needs root: to run as another user, and to place the program in /usr/bin of a mount namespace");
    FirstStart start(asNobody ? FirstStart::User::Nobody : FirstStart::User::Root);
    if (!pictures.isEmpty())
        start.setPicturesFolder(pictures);

    // The program folder is root's (0755) but for the user's own.
    QTemporaryDir programs;
    QVERIFY(programs.isValid());
    QString folder = programs.path();
    if (placed == u"own"_s)
        folder = start.makeFolder(u"own"_s);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QVERIFY(QFile::copy(programPath, folder + u"/Varnex"_s));
    // In a mount namespace of its own, /usr/bin holds the program alone.
    const QStringList command = placed == u"/usr/bin"_s ? start.inUsrBin(folder, u"/usr/bin/Varnex"_s)
                                                        : start.asUser() + QStringList{folder + u"/Varnex"_s};
    const QString stored = start.storedFolder(command);
    QVERIFY2(!stored.isEmpty(), qPrintable(start.failure));
    if (expected == u"placed"_s)
        QCOMPARE(stored, folder);
    else
        QCOMPARE(stored, expected.isEmpty() ? start.home() : start.home() + u'/' + expected);
}

QTEST_GUILESS_MAIN(EntryTest)
#include "tst_entry.moc"
