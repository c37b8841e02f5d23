#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <sys/stat.h>

// AtEntry: the child stops itself right after logging the given number of entries and is
// killed there. AfterDelay: killed the given milliseconds after it started, wherever it is.
enum class KillWhen { AtEntry, AfterDelay, Never };
Q_DECLARE_METATYPE(KillWhen)

using namespace Qt::StringLiterals;

// A rename, or the undo of one, killed at any moment leaves every entry exactly once,
// under its old name or its numbered name, with its contents; nothing else appears in the
// folder.
class RenameKillTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedRunLosesNothing_data();
    void killedRunLosesNothing();
    void killedUndoLosesNothing_data();
    void killedUndoLosesNothing();
    void killedRunIsFinishedByTheNextWithoutNoReplace_data();
    void killedRunIsFinishedByTheNextWithoutNoReplace();
};

namespace {

constexpr int EntryCount = 5000;
const QByteArray CommonName = "Holiday";

struct Recorded {
    QByteArray name;
    nlink_t links = 0;
    QByteArray hash;
};

struct Found {
    QByteArray name;
    ino_t inode = 0;
    nlink_t links = 0;
    QByteArray hash;
};

QByteArray hashOf(const QByteArray& contents)
{
    return QCryptographicHash::hash(contents, QCryptographicHash::Sha256);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every entry of the folder with its inode, link count and, for files, content hash.
QList<Found> survey(const TestEnvironment& env)
{
    QList<Found> found;
    for (const QByteArray& name : env.entries()) {
        const QString path = env.path(QFile::decodeName(name));
        struct stat st {};
        Found entry{name, 0, 0, {}};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            entry.inode = st.st_ino;
            entry.links = st.st_nlink;
            if (S_ISREG(st.st_mode))
                entry.hash = hashOf(readAll(path));
        }
        found.append(entry);
    }
    return found;
}

// One run of the child: the lines it logged before it ended, and how it ended.
struct ChildRun {
    QList<QByteArray> renameLines; // with --undo: the log of the rename that is undone
    QList<QByteArray> logLines;
    bool killed = false;
    bool finished = false;
    QByteArray stderrText;
};

enum class Work { Rename, Undo };

// `shimModes`: what the child's file system refuses, and where the child kills itself (the
// words of tests/shim/FileSystemShim.cpp); none when empty.
ChildRun runChild(const TestEnvironment& env, KillWhen when, int amount, Work work = Work::Rename,
                  const QByteArray& shimModes = {})
{
    QProcess child;
    child.setProgram(QStringLiteral(RENAME_CHILD_PATH));
    if (!shimModes.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LD_PRELOAD"_s, QStringLiteral(VARNEX_FS_SHIM_PATH));
        environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":verify_asan_link_order=0"_s);
        environment.insert(u"VARNEX_FS_SHIM"_s, QString::fromLatin1(shimModes));
        child.setProcessEnvironment(environment);
    }
    QStringList arguments{env.folder(), QStringLiteral("JPG"), QString::fromLatin1(CommonName), QStringLiteral("_")};
    if (work == Work::Undo)
        arguments.prepend(QStringLiteral("--undo"));
    if (when == KillWhen::AtEntry)
        arguments << QString::number(amount);
    child.setArguments(arguments);
    child.start();
    ChildRun run;
    if (!child.waitForStarted(10000))
        return run;

    QByteArray pending;
    bool started = false;
    bool stopped = false;
    const auto take = [&] {
        pending += child.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "started")
                started = true;
            else if (line == "stopped")
                stopped = true;
            else if (line == "finished")
                run.finished = true;
            else if (line.startsWith("line "))
                run.logLines.append(line.mid(5));
            else if (line.startsWith("renamed "))
                run.renameLines.append(line.mid(8));
        }
    };
    const auto kill = [&] {
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        run.killed = true;
    };

    while (child.state() != QProcess::NotRunning && !run.killed) {
        child.waitForReadyRead(100);
        take();
        if (when == KillWhen::AtEntry && stopped)
            kill();
        else if (when == KillWhen::AfterDelay && started && !run.finished) {
            QTest::qSleep(amount);
            kill();
        }
    }
    child.waitForFinished(30000);
    take();
    run.stderrText = child.readAllStandardError();
    if (run.finished)
        run.killed = false;
    return run;
}

// A folder of EntryCount pictures (some of them folders) among two bystanders.
void fillFolder(const TestEnvironment& env)
{
    for (int i = 1; i <= EntryCount; ++i) {
        const QByteArray name = "IMG_" + QByteArray::number(i).rightJustified(4, '0') + ".JPG";
        // Folders carry the extension too, and are renamed with the rest.
        if (i % 1000 == 500)
            env.createFolder(name);
        else
            env.createFile(name, "picture " + QByteArray::number(i) + '\n' + QByteArray(i % 97, char('a' + i % 26)));
    }
    env.createFile("notes.txt", "not a picture");
    env.createFolder("album");
}

QHash<ino_t, Recorded> recordFolder(const TestEnvironment& env)
{
    QHash<ino_t, Recorded> recorded;
    for (const Found& entry : survey(env))
        recorded.insert(entry.inode, {entry.name, entry.links, entry.hash});
    return recorded;
}

// Every entry of `before` is still there, under one name only, with its contents, and
// nothing new has appeared: what a kill at any point must leave, whatever names it left.
void verifyEveryEntryKeptOnce(const QHash<ino_t, Recorded>& before, const QList<Found>& after)
{
    QCOMPARE(after.size(), before.size());
    QSet<ino_t> seen;
    for (const Found& entry : after) {
        QVERIFY2(before.contains(entry.inode), ("a new entry appeared: " + entry.name).constData());
        QVERIFY2(!seen.contains(entry.inode), ("an entry has two names: " + entry.name).constData());
        seen.insert(entry.inode);
        const Recorded& original = before.value(entry.inode);
        QVERIFY2(entry.links == original.links, ("an entry has a second name besides " + entry.name).constData());
        QVERIFY2(entry.hash == original.hash, ("contents changed: " + entry.name).constData());
    }
}

// The "from...to - Ok" line of one entry, split; empty for any other line.
std::pair<QByteArray, QByteArray> loggedRename(const QByteArray& line)
{
    const qsizetype dots = line.indexOf("...");
    if (dots <= 0 || !line.endsWith(" - Ok"))
        return {};
    return {line.left(dots), line.mid(dots + 3, line.size() - dots - 3 - 5)};
}

void addKillRows()
{
    QTest::addColumn<KillWhen>("when");
    QTest::addColumn<int>("amount");
    QTest::addColumn<bool>("runAgain");
    QTest::newRow("before the first entry") << KillWhen::AtEntry << 0 << false;
    QTest::newRow("after the first entry") << KillWhen::AtEntry << 1 << false;
    QTest::newRow("after 99 entries") << KillWhen::AtEntry << 99 << false;
    QTest::newRow("after 2345 entries") << KillWhen::AtEntry << 2345 << false;
    QTest::newRow("before the last entry") << KillWhen::AtEntry << EntryCount - 1 << false;
    QTest::newRow("1 ms after it starts") << KillWhen::AfterDelay << 1 << false;
    QTest::newRow("7 ms after it starts") << KillWhen::AfterDelay << 7 << false;
    QTest::newRow("23 ms after it starts") << KillWhen::AfterDelay << 23 << false;
}

} // namespace

void RenameKillTest::killedRunLosesNothing_data()
{
    addKillRows();
    QTest::newRow("killed, then run again to the end") << KillWhen::AtEntry << 777 << true;
    QTest::newRow("never killed") << KillWhen::Never << 0 << false;
}

void RenameKillTest::killedRunLosesNothing()
{
    QFETCH(KillWhen, when);
    QFETCH(int, amount);
    QFETCH(bool, runAgain);

    TestEnvironment env;
    fillFolder(env);
    const QHash<ino_t, Recorded> before = recordFolder(env);
    QCOMPARE(before.size(), EntryCount + 2);

    const ChildRun run = runChild(env, when, amount);
    QVERIFY2(run.finished || run.killed, run.stderrText.constData());
    if (when == KillWhen::Never) {
        QVERIFY(run.finished);
        QCOMPARE(run.logLines.size(), EntryCount + 1);
        QCOMPARE(run.logLines.last(), QByteArray::number(EntryCount) + " file(s) were renamed, 0 skipped.");
    } else if (when == KillWhen::AtEntry) {
        QVERIFY2(run.killed, run.stderrText.constData());
        QCOMPARE(run.logLines.size(), amount);
    } else if (run.killed) {
        qInfo("killed after %lld logged entries", static_cast<long long>(run.logLines.size()));
    } else {
        // A machine slow to wake this process may let the child finish first; what
        // follows still holds, and the stopped rows above cover the middle of a run.
        qInfo("the run finished before the kill");
    }

    // What the log says happened before the kill: each logged entry was renamed to the
    // name it shows, in order.
    QHash<QByteArray, QByteArray> loggedNewName;
    for (qsizetype i = 0; i < run.logLines.size(); ++i) {
        const QByteArray& line = run.logLines.at(i);
        if (run.finished && i == run.logLines.size() - 1)
            break; // the summary
        const QByteArray number = QByteArray::number(i + 1).rightJustified(3, '0');
        const qsizetype dots = line.indexOf("...");
        QVERIFY2(dots > 0 && line.endsWith(" - Ok"), line.constData());
        const QByteArray newName = line.mid(dots + 3, line.size() - dots - 3 - 5);
        QCOMPARE(newName, CommonName + '_' + number + ".jpg");
        loggedNewName.insert(line.left(dots), newName);
    }

    if (runAgain) {
        const ChildRun again = runChild(env, KillWhen::Never, 0);
        QVERIFY(again.finished);
        QCOMPARE(again.logLines.size(), EntryCount + 1);
        loggedNewName.clear();
    }

    static const QRegularExpression numbered(QStringLiteral("^Holiday_\\d{3,}\\.jpg$"));
    const QList<Found> after = survey(env);
    verifyEveryEntryKeptOnce(before, after);
    if (QTest::currentTestFailed())
        return;
    int renamedUnlogged = 0;
    for (const Found& entry : after) {
        const Recorded& original = before.value(entry.inode);
        if (entry.name == original.name)
            continue;
        QVERIFY2(numbered.match(QString::fromLatin1(entry.name)).hasMatch(),
                 (original.name + " became " + entry.name).constData());
        if (loggedNewName.contains(original.name))
            QCOMPARE(entry.name, loggedNewName.value(original.name));
        else
            ++renamedUnlogged;
    }
    for (auto it = loggedNewName.cbegin(); it != loggedNewName.cend(); ++it)
        QVERIFY2(std::any_of(after.cbegin(), after.cend(), [&](const Found& e) { return e.name == it.value(); }),
                 ("logged as renamed but not there: " + it.value()).constData());
    // The log reaches us at the yield before each entry, so a kill can catch at most the
    // one entry between its rename and that yield; a stopped child is caught at the yield.
    if (!runAgain)
        QVERIFY2(renamedUnlogged <= (when == KillWhen::AtEntry ? 0 : 1),
                 QByteArray::number(renamedUnlogged).constData());
}

void RenameKillTest::killedUndoLosesNothing_data()
{
    addKillRows();
    QTest::newRow("never killed") << KillWhen::Never << 0 << false;
}

// The child renames the whole folder, then undoes that run and is killed in the undo.
void RenameKillTest::killedUndoLosesNothing()
{
    QFETCH(KillWhen, when);
    QFETCH(int, amount);

    TestEnvironment env;
    fillFolder(env);
    const QHash<ino_t, Recorded> before = recordFolder(env);

    const ChildRun run = runChild(env, when, amount, Work::Undo);
    QVERIFY2(run.finished || run.killed, run.stderrText.constData());
    QCOMPARE(run.renameLines.size(), EntryCount + 1);
    QCOMPARE(run.renameLines.last(), QByteArray::number(EntryCount) + " file(s) were renamed, 0 skipped.");
    QList<std::pair<QByteArray, QByteArray>> renamed; // old and new name, in the run's order
    QHash<QByteArray, QByteArray> numberedName;       // by old name
    for (qsizetype i = 0; i < EntryCount; ++i) {
        renamed.append(loggedRename(run.renameLines.at(i)));
        QVERIFY2(!renamed.last().first.isEmpty(), run.renameLines.at(i).constData());
        numberedName.insert(renamed.last().first, renamed.last().second);
    }
    if (when == KillWhen::Never) {
        QVERIFY(run.finished);
        QCOMPARE(run.logLines.size(), EntryCount + 1);
        QCOMPARE(run.logLines.last(), QByteArray::number(EntryCount) + " file(s) were renamed, 0 skipped.");
    } else if (when == KillWhen::AtEntry) {
        QVERIFY2(run.killed, run.stderrText.constData());
        QCOMPARE(run.logLines.size(), amount);
    } else if (run.killed) {
        qInfo("killed after %lld undone entries", static_cast<long long>(run.logLines.size()));
    }

    // The undo goes newest first: its i-th line puts back the run's entry EntryCount - 1 - i.
    QSet<QByteArray> loggedBack;
    for (qsizetype i = 0; i < run.logLines.size(); ++i) {
        if (run.finished && i == run.logLines.size() - 1)
            break; // the summary
        const auto [from, to] = loggedRename(run.logLines.at(i));
        QVERIFY2(!from.isEmpty(), run.logLines.at(i).constData());
        const auto& [oldName, newName] = renamed.at(EntryCount - 1 - i);
        QCOMPARE(from, newName);
        QCOMPARE(to, oldName);
        loggedBack.insert(to);
    }

    const QList<Found> after = survey(env);
    verifyEveryEntryKeptOnce(before, after);
    if (QTest::currentTestFailed())
        return;
    int undoneUnlogged = 0;
    for (const Found& entry : after) {
        const Recorded& original = before.value(entry.inode);
        if (!numberedName.contains(original.name)) {
            QCOMPARE(entry.name, original.name); // a bystander
        } else if (entry.name == original.name) {
            undoneUnlogged += loggedBack.contains(original.name) ? 0 : 1;
        } else {
            QCOMPARE(entry.name, numberedName.value(original.name));
            QVERIFY2(!loggedBack.contains(original.name), ("logged as put back but not: " + original.name).constData());
        }
    }
    // As for the rename: a kill can catch at most the one entry between its rename and
    // the yield that reports it.
    QVERIFY2(undoneUnlogged <= (when == KillWhen::AfterDelay ? 1 : 0), QByteArray::number(undoneUnlogged).constData());
}

// On a file system that refuses RENAME_NOREPLACE (NFS, libfuse 2 mounts) every entry is
// renamed in two steps, by a hard link or onto a placeholder where links are refused too
// (FAT through FUSE). A run killed anywhere, above all between the two steps, and run again
// ends as one uninterrupted run would have: Holiday_001 ... in the entries' order, every
// entry once, nothing lost, no second name, no placeholder.
//
// Kills per row: VARNEX_FALLBACK_KILLS (a few by default, to keep the suite quick); every
// third is made by the child itself between the two steps, the others at a random entry or
// after a random delay.
void RenameKillTest::killedRunIsFinishedByTheNextWithoutNoReplace_data()
{
    QTest::addColumn<QByteArray>("refusals");
    QTest::addColumn<QByteArray>("betweenTheSteps");
    QTest::addColumn<bool>("foldersTakeTheStepToo"); // folders are renamed by one renameat
    QTest::newRow("hard link path") << QByteArray("no-noreplace") << QByteArray("die-before-unlink") << false;
    QTest::newRow("placeholder path") << QByteArray("no-noreplace,no-links") << QByteArray("die-before-renameat")
                                      << true;
}

void RenameKillTest::killedRunIsFinishedByTheNextWithoutNoReplace()
{
    QFETCH(QByteArray, refusals);
    QFETCH(QByteArray, betweenTheSteps);
    QFETCH(bool, foldersTakeTheStepToo);
    const int kills = qEnvironmentVariableIsSet("VARNEX_FALLBACK_KILLS")
                          ? std::max(1, qEnvironmentVariableIntValue("VARNEX_FALLBACK_KILLS"))
                          : 6;
    constexpr int Entries = 120;
    QRandomGenerator random(QRandomGenerator::global()->generate());
    int tracesLeft = 0;
    for (int round = 0; round < kills; ++round) {
        TestEnvironment env;
        QList<ino_t> inOrder;
        for (int i = 1; i <= Entries; ++i) {
            const QByteArray name = "IMG_" + QByteArray::number(i).rightJustified(4, '0') + ".JPG";
            if (i % 50 == 25)
                env.createFolder(name);
            else
                env.createFile(name, "picture " + QByteArray::number(i));
            struct stat info {};
            QVERIFY(::lstat(QFile::encodeName(env.path(QString::fromLatin1(name))).constData(), &info) == 0);
            inOrder.append(info.st_ino);
        }
        env.createFile("notes.txt", "not a picture");
        const QHash<ino_t, Recorded> before = recordFolder(env);

        const QByteArray context = "round " + QByteArray::number(round);
        ChildRun killed;
        switch (round % 3) {
        case 0: {
            // Between the two steps of a file's rename, the one at a random position.
            int position = 0;
            do
                position = random.bounded(1, Entries + 1);
            while (position % 50 == 25);
            const int step = foldersTakeTheStepToo ? position : position - (position + 25) / 50;
            killed = runChild(env, KillWhen::Never, 0, Work::Rename,
                              refusals + ',' + betweenTheSteps + '=' + QByteArray::number(step));
            QVERIFY2(!killed.finished, context.constData());
            break;
        }
        case 1:
            killed = runChild(env, KillWhen::AtEntry, random.bounded(Entries), Work::Rename, refusals);
            break;
        default:
            killed = runChild(env, KillWhen::AfterDelay, random.bounded(1, 40), Work::Rename, refusals);
            break;
        }
        // What the next run has to finish: a name besides a file's own, or a placeholder.
        int traces = 0;
        for (const Found& entry : survey(env)) {
            const bool file = !entry.hash.isEmpty(); // folders have no hash, and two links of their own
            if (file && entry.links > 1 && !entry.name.startsWith(CommonName))
                ++traces;
            else if (file && entry.hash == hashOf({}) && entry.name.startsWith(CommonName))
                ++traces;
        }
        QVERIFY2(traces <= 1, (context + ": " + QByteArray::number(traces) + " traces").constData());
        tracesLeft += traces;

        const ChildRun again = runChild(env, KillWhen::Never, 0, Work::Rename, refusals);
        QVERIFY2(again.finished, (context + ": " + again.stderrText).constData());

        QList<QByteArray> expected{"notes.txt"};
        for (int i = 1; i <= Entries; ++i)
            expected.append(CommonName + '_' + QByteArray::number(i).rightJustified(3, '0') + ".jpg");
        std::sort(expected.begin(), expected.end());
        const QList<Found> after = survey(env);
        QList<QByteArray> names;
        for (const Found& entry : after)
            names.append(entry.name);
        QCOMPARE(names, expected);
        for (const Found& entry : after) {
            QVERIFY2(before.contains(entry.inode), (context + ": a new entry " + entry.name).constData());
            const Recorded& original = before.value(entry.inode);
            QVERIFY2(entry.links == original.links, (context + ": a second name of " + entry.name).constData());
            QVERIFY2(entry.hash == original.hash, (context + ": contents changed: " + entry.name).constData());
            if (entry.name != "notes.txt") {
                const int number = entry.name.mid(CommonName.size() + 1, 3).toInt();
                QVERIFY2(inOrder.at(number - 1) == entry.inode,
                         (context + ": " + original.name + " became " + entry.name).constData());
            }
        }
    }
    qInfo("%d kills; %d left a second name or a placeholder for the next run to finish", kills, tracesLeft);
    QVERIFY(tracesLeft >= kills / 3);
}

QTEST_GUILESS_MAIN(RenameKillTest)
#include "tst_rename_kill.moc"
