/*
 * Runs the built program as a child process and judges it from outside, by its exit status, its
 * error output and the files it leaves. Both tests give the child a temporary home through its
 * environment and choose the Qt platform plugin there, so no display of the tester's is needed.
 * One passes Qt's own options and waits for the settings store to appear; the other points at an
 * absent X server and expects a quiet end.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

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

QTEST_GUILESS_MAIN(EntryTest)
#include "tst_entry.moc"
