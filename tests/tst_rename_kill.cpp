#include "tests/support/ScratchMount.h"
#include "tests/support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// AtEntry: the child stops itself right after logging the given number of entries and is
// killed there. AfterDelay: killed the given milliseconds after it started, wherever it is.
// AtEnd: killed as soon as it says it has finished, its summary written.
enum class KillWhen { AtEntry, AfterDelay, AtEnd, Never };
Q_DECLARE_METATYPE(KillWhen)
// What is killed before the run that goes to the end.
enum class Killed { Rename, RenameTwice, Undo };
Q_DECLARE_METATYPE(Killed)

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
    void killedTwoStepRunsAreFinishedByTheNext_data();
    void killedTwoStepRunsAreFinishedByTheNext();
    void twoRunsOnOneFolderTakeTurns_data();
    void twoRunsOnOneFolderTakeTurns();
    void undoAfterTheProgramWasKilled_data();
    void undoAfterTheProgramWasKilled();
    void anotherUsersInterruptedRunIsLeftAlone();
    void aGroupSplitByAKillIsCompletedByTheNextRun_data();
    void aGroupSplitByAKillIsCompletedByTheNextRun();
    void aLookAlikeOfAGroupMemberIsLeftAlone();
    void killedRunIsFinishedAfterARemount_data();
    void killedRunIsFinishedAfterARemount();
};

namespace {

// What the state folder holds besides the one record kept for an undo of the last run that
// renamed anything: no journal, no temporary file, no second record.
QStringList leftInTheStateFolder(const TestEnvironment& env)
{
    QStringList left = QDir(env.journalFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QStringList undoRecords = left.filter(QRegularExpression(u"\\.undo$"_s));
    if (undoRecords.size() == 1)
        left.removeOne(undoRecords.front());
    return left;
}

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
    bool nothingToUndo = false;
    QByteArray stderrText;
};

// UndoKept: the undo a new process offers for the folder its store names.
enum class Work { Rename, Undo, UndoKept, Renumber };

// `shimModes`: what the child's file system refuses, and where the child kills itself (the
// words of tests/shim/FileSystemShim.cpp); none when empty. `undoShimModes`, when given,
// replace them for the undo of Work::Undo.
// `another`, when given, is the environment and user the child runs as instead of ours.
struct AnotherSetting {
    QProcessEnvironment environment;
    uid_t user = 0;
};

ChildRun runChild(const TestEnvironment& env, KillWhen when, int amount, Work work = Work::Rename,
                  const QByteArray& shimModes = {}, const QByteArray& undoShimModes = {},
                  const QByteArray& commonName = CommonName, const AnotherSetting* another = nullptr)
{
    QProcess child;
    child.setProgram(QStringLiteral(RENAME_CHILD_PATH));
    if (another) {
        child.setProcessEnvironment(another->environment);
        if (another->user != 0) {
            const uid_t user = another->user;
            child.setChildProcessModifier([user] {
                if (::setgid(user) != 0 || ::setuid(user) != 0)
                    ::_exit(127);
            });
        }
    }
    if (!shimModes.isEmpty() || !undoShimModes.isEmpty()) {
        QProcessEnvironment environment = another ? another->environment : QProcessEnvironment::systemEnvironment();
        environment.insert(u"LD_PRELOAD"_s, QStringLiteral(VARNEX_FS_SHIM_PATH));
        environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":verify_asan_link_order=0"_s);
        environment.insert(u"VARNEX_FS_SHIM"_s, QString::fromLatin1(shimModes));
        if (!undoShimModes.isEmpty())
            environment.insert(u"VARNEX_FS_SHIM_UNDO"_s, QString::fromLatin1(undoShimModes));
        child.setProcessEnvironment(environment);
    }
    QStringList arguments{env.folder(), QStringLiteral("JPG"), QString::fromLatin1(commonName), QStringLiteral("_")};
    if (when == KillWhen::AtEnd)
        arguments.prepend(QStringLiteral("--wait-at-end"));
    if (work == Work::Undo)
        arguments.prepend(QStringLiteral("--undo"));
    if (work == Work::UndoKept)
        arguments.prepend(QStringLiteral("--undo-kept"));
    if (work == Work::Renumber)
        arguments.prepend(QStringLiteral("--renumber"));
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
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "started")
                started = true;
            else if (line == "stopped")
                stopped = true;
            else if (line == "finished")
                run.finished = true;
            else if (line == "nothing to undo")
                run.nothingToUndo = true;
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
        if ((when == KillWhen::AtEntry && stopped) || (when == KillWhen::AtEnd && run.finished))
            kill();
        else if (when == KillWhen::AfterDelay && started && !run.finished) {
            QTest::qSleep(amount);
            kill();
        }
    }
    child.waitForFinished(30000);
    take();
    run.stderrText = child.readAllStandardError();
    if (run.finished && when != KillWhen::AtEnd)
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

// The seed of a campaign's random kills, logged so that a failure can be replayed with
// VARNEX_KILL_SEED=<seed>.
quint32 killSeed()
{
    const quint32 seed = qEnvironmentVariableIsSet("VARNEX_KILL_SEED")
                             ? quint32(qEnvironmentVariable("VARNEX_KILL_SEED").toULong())
                             : QRandomGenerator::global()->generate();
    qInfo("random kills from seed %u (replay: VARNEX_KILL_SEED=%u)", seed, seed);
    return seed;
}

// The names a run's recovery left alone for want of proof that they were its own claims.
QList<QByteArray> leftWithoutProof(const QList<QByteArray>& lines)
{
    QList<QByteArray> left;
    for (const QByteArray& line : lines) {
        const qsizetype dots = line.indexOf("...");
        const qsizetype note = line.indexOf(" - Left as it is: nothing proves ");
        if (dots > 0 && note > dots)
            left.append(line.mid(dots + 3, note - dots - 3));
    }
    return left;
}

// What each kind of kill leaves in the child's log: a run never killed logs every entry
// and its summary, one stopped at an entry exactly the entries before; a kill after a delay
// may land anywhere, or (on a machine slow to wake this process) after the end, and what
// the callers check afterwards holds either way.
void verifyHowItEnded(const ChildRun& run, KillWhen when, int amount)
{
    QVERIFY2(run.finished || run.killed, run.stderrText.constData());
    switch (when) {
    case KillWhen::Never:
        QVERIFY(run.finished);
        QCOMPARE(run.logLines.size(), EntryCount + 1);
        QCOMPARE(run.logLines.last(), QByteArray::number(EntryCount) + " file(s) were renamed, 0 skipped.");
        break;
    case KillWhen::AtEnd:
        QVERIFY2(run.finished && run.killed, run.stderrText.constData());
        QCOMPARE(run.logLines.size(), EntryCount + 1);
        break;
    case KillWhen::AtEntry:
        QVERIFY2(run.killed, run.stderrText.constData());
        QCOMPARE(run.logLines.size(), amount);
        break;
    case KillWhen::AfterDelay:
        qInfo(run.killed ? "killed after %lld logged entries" : "finished before the kill, %lld lines",
              static_cast<long long>(run.logLines.size()));
        break;
    }
}

bool isRecoveryLine(const QByteArray& line)
{
    return line.endsWith(" - Completed (interrupted before)") || line.endsWith(" - Restored (interrupted before)")
           || line.endsWith(" - Removed: placeholder of an interrupted rename");
}

// A run's list: a line for each thing its recovery finished, then one line per entry, then
// the summary, whose counts are those of the entries' lines. `recoveryLines` says how many
// of the first.
void verifyTheListAccountsForTheRun(const QList<QByteArray>& lines, int entries, int& recoveryLines)
{
    recoveryLines = 0;
    while (recoveryLines < lines.size() && isRecoveryLine(lines.at(recoveryLines)))
        ++recoveryLines;
    QCOMPARE(lines.size(), recoveryLines + entries + 1);
    int renamed = 0;
    for (qsizetype i = recoveryLines; i < lines.size() - 1; ++i) {
        QVERIFY2(lines.at(i).endsWith(" - Ok") || lines.at(i).endsWith(" - Skip"), lines.at(i).constData());
        renamed += lines.at(i).endsWith(" - Ok") ? 1 : 0;
    }
    QCOMPARE(lines.last(), QByteArray::number(renamed) + " file(s) were renamed, "
                               + QByteArray::number(entries - renamed) + " skipped.");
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
    verifyHowItEnded(run, when, amount);
    if (QTest::currentTestFailed())
        return;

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
    QCOMPARE(run.renameLines.size(), EntryCount + 1);
    QCOMPARE(run.renameLines.last(), QByteArray::number(EntryCount) + " file(s) were renamed, 0 skipped.");
    QList<std::pair<QByteArray, QByteArray>> renamed; // old and new name, in the run's order
    QHash<QByteArray, QByteArray> numberedName;       // by old name
    for (qsizetype i = 0; i < EntryCount; ++i) {
        renamed.append(loggedRename(run.renameLines.at(i)));
        QVERIFY2(!renamed.last().first.isEmpty(), run.renameLines.at(i).constData());
        numberedName.insert(renamed.last().first, renamed.last().second);
    }
    verifyHowItEnded(run, when, amount);
    if (QTest::currentTestFailed())
        return;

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

// Where the file system refuses RENAME_NOREPLACE (NFS, libfuse 2 mounts such as ntfs-3g)
// every file is renamed in two steps, by a hard link or onto a placeholder where links are
// refused too (FAT through FUSE). Killed anywhere (between the two steps above all), in a
// rename, in the run that follows a killed one (which renames the first one's series
// members into its own: "Iceland_001.jpg" becomes "Holiday_001.jpg"), or in an undo, and then
// run once to the end, the folder ends as one uninterrupted run leaves it: Holiday_001 ... in the entries'
// order, every entry once with its contents, no second name, no placeholder, no journal
// left behind; and that last run's list accounts for everything it did.
//
// Rounds per row: VARNEX_FALLBACK_KILLS (34 by default: three rows make more than 100 kills
// for each way). Most kills fall at a random change of a name (the shim kills the child
// before it), the others after a random delay.
void RenameKillTest::killedTwoStepRunsAreFinishedByTheNext_data()
{
    QTest::addColumn<QByteArray>("refusals");
    QTest::addColumn<Killed>("killed");
    QTest::addColumn<QByteArray>("mount"); // a real file system under the folder, if any
    const std::pair<const char*, const char*> ways[] = {{"hard link", "no-noreplace"},
                                                        {"placeholder", "no-noreplace,no-links"}};
    for (const auto& [way, refusals] : ways) {
        QTest::addRow("%s: rename killed", way) << QByteArray(refusals) << Killed::Rename << QByteArray();
        QTest::addRow("%s: rename into another series and the run after it killed", way)
            << QByteArray(refusals) << Killed::RenameTwice << QByteArray();
        QTest::addRow("%s: undo killed", way) << QByteArray(refusals) << Killed::Undo << QByteArray();
    }
    // The real thing: ntfs-3g refuses RENAME_NOREPLACE itself (a few rounds: each mounts).
    QTest::newRow("ntfs-3g: rename killed") << QByteArray() << Killed::Rename << QByteArray("ntfs-3g");
    QTest::newRow("ntfs-3g: undo killed") << QByteArray() << Killed::Undo << QByteArray("ntfs-3g");
}

void RenameKillTest::killedTwoStepRunsAreFinishedByTheNext()
{
    QFETCH(QByteArray, refusals);
    QFETCH(Killed, killed);
    QFETCH(QByteArray, mount);
    const int wanted = qEnvironmentVariableIsSet("VARNEX_FALLBACK_KILLS")
                           ? std::max(1, qEnvironmentVariableIntValue("VARNEX_FALLBACK_KILLS"))
                           : 34;
    const int rounds = mount.isEmpty() ? wanted : std::max(1, wanted / 4);
    constexpr int Entries = 40;
    // Each file's rename changes names three or four times: this stays within one run.
    constexpr int StepsSurelyTaken = 3 * Entries;
    const quint32 seed = killSeed();
    QRandomGenerator random(seed);
    const auto killedAtRandom = [&](int round, int steps) {
        return round % 4 == 3 ? std::pair{KillWhen::AfterDelay, int(random.bounded(1, 30))}
                              : std::pair{KillWhen::Never, int(random.bounded(1, steps + 1))};
    };
    const auto shimFor = [&](const std::pair<KillWhen, int>& kill) {
        return kill.first == KillWhen::Never ? refusals + ",die-at-step=" + QByteArray::number(kill.second) : refusals;
    };
    int kills = 0;
    int recovered = 0;
    int leftAlone = 0;
    for (int round = 0; round < rounds; ++round) {
        TestEnvironment env;
        const std::optional<ScratchMount> mounted = mount.isEmpty()
                                                        ? std::nullopt
                                                        : std::make_optional<ScratchMount>(mount, env.folder());
        if (mounted && !mounted->mounted())
            QSKIP(mounted->whyNot().constData());
        QList<ino_t> inOrder;
        for (int i = 1; i <= Entries; ++i) {
            const QByteArray name = "IMG_" + QByteArray::number(i).rightJustified(4, '0') + ".JPG";
            if (i % 20 == 10)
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

        const auto kill = killedAtRandom(round, StepsSurelyTaken);
        ChildRun first;
        if (killed == Killed::Undo)
            first = runChild(env, kill.first, kill.second, Work::Undo, refusals, shimFor(kill));
        else if (killed == Killed::RenameTwice)
            // Into another series first, which the run after it renames member by member.
            first = runChild(env, kill.first, kill.second, Work::Rename, shimFor(kill), {}, "Iceland");
        else
            first = runChild(env, kill.first, kill.second, Work::Rename, shimFor(kill));
        QVERIFY2(!first.finished || kill.first == KillWhen::AfterDelay,
                 (context + ": " + first.stderrText).constData());
        kills += first.finished ? 0 : 1;
        ChildRun second;
        if (killed == Killed::RenameTwice) {
            second = runChild(env, KillWhen::Never, 0, Work::Rename,
                              shimFor({KillWhen::Never, int(random.bounded(1, StepsSurelyTaken / 2 + 1))}));
            kills += second.finished ? 0 : 1;
        }

        const ChildRun last = runChild(env, KillWhen::Never, 0, Work::Rename, refusals);
        QVERIFY2(last.finished, (context + ": " + last.stderrText).constData());

        // Killed between claiming a name and recording the claim's proof, a run leaves an
        // empty file that nothing proves is its own: the next run leaves it, says so (unless
        // it is killed itself before its line is out), and numbers it as an entry of the
        // folder. Every picture is still there exactly once.
        QList<Found> pictures = survey(env);
        const qsizetype found = pictures.size();
        pictures.removeIf(
            [&](const Found& entry) { return !before.contains(entry.inode) && entry.hash == hashOf({}); });
        if (const qsizetype empties = found - pictures.size(); empties > 0) {
            const qsizetype said = leftWithoutProof(second.logLines + last.logLines).size();
            const bool lineMayBeLost = killed == Killed::RenameTwice && !second.finished;
            QVERIFY2(
                empties <= said + (lineMayBeLost ? 1 : 0),
                (context + ": " + QByteArray::number(empties) + " empty files, lines for " + QByteArray::number(said))
                    .constData());
            verifyEveryEntryKeptOnce(before, pictures);
            QVERIFY2(leftInTheStateFolder(env).isEmpty(), qPrintable(leftInTheStateFolder(env).join(u' ')));
            ++leftAlone;
            continue;
        }

        QList<QByteArray> expected{"notes.txt"};
        for (int i = 1; i <= Entries; ++i)
            expected.append(CommonName + '_' + QByteArray::number(i).rightJustified(3, '0') + ".jpg");
        std::sort(expected.begin(), expected.end());
        const QList<Found> after = survey(env);
        QList<QByteArray> names;
        for (const Found& entry : after)
            names.append(entry.name);
        QVERIFY2(names == expected,
                 (context + ": " + names.join(' ') + " | before the last: " + second.logLines.mid(0, 3).join(" / ")
                  + " | last: " + last.logLines.mid(0, 3).join(" / "))
                     .constData());
        QCOMPARE(names, expected);
        verifyEveryEntryKeptOnce(before, after);
        for (const Found& entry : after) {
            if (entry.name == "notes.txt")
                continue;
            const int number = entry.name.mid(CommonName.size() + 1, 3).toInt();
            QVERIFY2(inOrder.at(number - 1) == entry.inode,
                     (context + ": " + before.value(entry.inode).name + " became " + entry.name).constData());
        }
        const QStringList leftBehind = leftInTheStateFolder(env);
        QVERIFY2(leftBehind.isEmpty(), qPrintable(QString::fromLatin1(context) + u": "_s + leftBehind.join(u' ')));
        int recoveryLines = 0;
        verifyTheListAccountsForTheRun(last.logLines, Entries, recoveryLines);
        if (QTest::currentTestFailed())
            return;
        recovered += recoveryLines;
    }
    qInfo("%d kills; the last runs finished %d interrupted steps and left %d claims without proof alone", kills,
          recovered, leftAlone);
    QVERIFY(kills >= rounds * 3 / 4);
}

void RenameKillTest::twoRunsOnOneFolderTakeTurns_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("the same environment") << QByteArray("same");
    // sudo -u, cron, su: no runtime folder, or another one.
    QTest::newRow("without XDG_RUNTIME_DIR") << QByteArray("no runtime folder");
    QTest::newRow("another runtime and state folder") << QByteArray("other folders");
    // A folder shared by two users: the other cannot see this one's journal.
    QTest::newRow("another user") << QByteArray("another user");
}

// Two copies renaming one folder at once, the second started once the first has linked its
// first file, while every link is slow as on a network mount (two seconds of links in all,
// far more than a copy takes to start): one waits for the other's
// turn to end rather than taking a step in flight for a leftover, and says so in its list,
// whatever environment and user the second runs with. Nothing is lost, nothing has two names.
void RenameKillTest::twoRunsOnOneFolderTakeTurns()
{
    QFETCH(QByteArray, second);
    TestEnvironment env;
    QTemporaryDir otherHome;
    AnotherSetting another{QProcessEnvironment::systemEnvironment(), 0};
    if (second == "no runtime folder") {
        another.environment.remove(u"XDG_RUNTIME_DIR"_s);
    } else if (second == "other folders" || second == "another user") {
        for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "HOME"}) {
            const QString folder = otherHome.path() + u'/' + QString::fromLatin1(variable);
            QVERIFY(QDir().mkpath(folder));
            another.environment.insert(QString::fromLatin1(variable), folder);
        }
    }
    if (second == "another user") {
        if (::geteuid() != 0)
            QSKIP("running as another user needs root");
        another.user = 65534; // nobody
        const QByteArray home = QFile::encodeName(otherHome.path());
        for (const char* variable : {"", "/XDG_RUNTIME_DIR", "/XDG_STATE_HOME", "/XDG_CONFIG_HOME", "/HOME"})
            QVERIFY(::chown((home + variable).constData(), another.user, another.user) == 0);
        QVERIFY(::chmod(QFile::encodeName(env.folder()).constData(), 0777) == 0);
    }
    constexpr int Entries = 40;
    for (int i = 1; i <= Entries; ++i)
        env.createFile("IMG_" + QByteArray::number(i).rightJustified(4, '0') + ".JPG",
                       "picture " + QByteArray::number(i));
    const QHash<ino_t, Recorded> before = recordFolder(env);
    const QByteArray slowLinks = "no-noreplace,link-delay=50";

    ChildRun secondRun;
    const std::unique_ptr<QThread> other(QThread::create([&] {
        const QString firstNew = env.path(QStringLiteral("Holiday_001.jpg"));
        for (int wait = 0; wait < 2000 && !QFileInfo::exists(firstNew); ++wait)
            QTest::qSleep(5);
        secondRun = runChild(env, KillWhen::Never, 0, Work::Rename, slowLinks, {}, CommonName,
                             second == "same" ? nullptr : &another);
    }));
    other->start();
    const ChildRun first = runChild(env, KillWhen::Never, 0, Work::Rename, slowLinks);
    other->wait();
    QVERIFY2(first.finished, first.stderrText.constData());
    QVERIFY2(secondRun.finished, secondRun.stderrText.constData());

    verifyEveryEntryKeptOnce(before, survey(env));
    QCOMPARE(first.logLines.last(), QByteArray::number(Entries) + " file(s) were renamed, 0 skipped.");
    QCOMPARE(secondRun.logLines.first(), QByteArray("Waiting for another run on this folder..."));
    QCOMPARE(secondRun.logLines.last(), "0 file(s) were renamed, " + QByteArray::number(Entries) + " skipped.");
}

// A folder shared by two users, renamed in two steps: root's run is killed after a link,
// which leaves a picture under two names in a record only root can read. The other user's
// run says an interrupted run of another user may be there, and numbers nothing (it would
// number that picture twice); root's next run finishes its step and numbers the folder.
void RenameKillTest::anotherUsersInterruptedRunIsLeftAlone()
{
    if (::geteuid() != 0)
        QSKIP("running as another user needs root");
    TestEnvironment env;
    constexpr int Entries = 10;
    for (int i = 1; i <= Entries; ++i)
        env.createFile("IMG_" + QByteArray::number(i).rightJustified(4, '0') + ".JPG",
                       "picture " + QByteArray::number(i));
    const QHash<ino_t, Recorded> before = recordFolder(env);
    QVERIFY(::chmod(QFile::encodeName(env.folder()).constData(), 0777) == 0);
    QTemporaryDir otherHome;
    AnotherSetting nobody{QProcessEnvironment::systemEnvironment(), 65534};
    const QByteArray home = QFile::encodeName(otherHome.path());
    QVERIFY(::chown(home.constData(), nobody.user, nobody.user) == 0);
    for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "HOME"}) {
        const QByteArray folder = home + '/' + variable;
        QVERIFY(::mkdir(folder.constData(), 0700) == 0 && ::chown(folder.constData(), nobody.user, nobody.user) == 0);
        nobody.environment.insert(QString::fromLatin1(variable), QFile::decodeName(folder));
    }
    const QByteArray twoSteps = "no-noreplace";

    // The refused renameat2, then the link: killed before the move aside.
    const ChildRun killed = runChild(env, KillWhen::Never, 0, Work::Rename, twoSteps + ",die-at-step=3");
    QVERIFY2(!killed.finished, killed.stderrText.constData());
    const QList<Found> afterTheKill = survey(env);

    const ChildRun theirs = runChild(env, KillWhen::Never, 0, Work::Rename, twoSteps, {}, CommonName, &nobody);
    QVERIFY2(theirs.finished, theirs.stderrText.constData());
    QCOMPARE(theirs.logLines.value(0), QByteArray("An interrupted run of another user (root) may have left files of "
                                                  "this folder in flight: they are left alone"));
    QVERIFY2(std::any_of(theirs.logLines.cbegin(), theirs.logLines.cend(),
                         [](const QByteArray& line) { return line.startsWith("Nothing more is renamed in "); }),
             theirs.logLines.join('\n').constData());
    QCOMPARE(theirs.logLines.last(), "0 file(s) were renamed, " + QByteArray::number(Entries + 1) + " skipped.");
    const QList<Found> afterTheirs = survey(env);
    QCOMPARE(afterTheirs.size(), afterTheKill.size());
    for (qsizetype i = 0; i < afterTheirs.size(); ++i)
        QCOMPARE(afterTheirs[i].name, afterTheKill[i].name);

    const ChildRun mine = runChild(env, KillWhen::Never, 0, Work::Rename, twoSteps);
    QVERIFY2(mine.finished, mine.stderrText.constData());
    QCOMPARE(mine.logLines.first(), QByteArray("IMG_0001.JPG...Holiday_001.jpg - Completed (interrupted before)"));
    QList<QByteArray> expected;
    for (int i = 1; i <= Entries; ++i)
        expected.append(CommonName + '_' + QByteArray::number(i).rightJustified(3, '0') + ".jpg");
    QCOMPARE(env.entries(), expected);
    verifyEveryEntryKeptOnce(before, survey(env));

    // With nothing left in flight, the other user's runs go ahead again.
    const ChildRun theirsAgain = runChild(env, KillWhen::Never, 0, Work::Rename, twoSteps, {}, CommonName, &nobody);
    QVERIFY2(theirsAgain.finished, theirsAgain.stderrText.constData());
    QCOMPARE(theirsAgain.logLines.first(), QByteArray("Holiday_001.jpg...Holiday_001.jpg - Skip"));
}

// A USB disk unplugged after a kill and plugged in again comes back under a new device
// number (every FUSE mount gets one); the next run still finds what the killed one recorded
// and finishes it: every picture once, under its numbered name, the journal gone.
void RenameKillTest::killedRunIsFinishedAfterARemount_data()
{
    QTest::addColumn<int>("dieAtStep");
    // On ntfs-3g each rename is a refused renameat2, a link, a move aside and a removal (the
    // settings' save is no change of a folder's names the shim counts).
    QTest::newRow("after its link") << 3;
    QTest::newRow("with the old name aside") << 4;
    QRandomGenerator random(killSeed());
    QTest::newRow("at random") << int(random.bounded(2, 4 * 40));
}

void RenameKillTest::killedRunIsFinishedAfterARemount()
{
    QFETCH(int, dieAtStep);
    TestEnvironment env;
    ScratchMount mount("ntfs-3g", env.folder());
    if (!mount.mounted())
        QSKIP(mount.whyNot().constData());
    constexpr int Entries = 40;
    for (int i = 1; i <= Entries; ++i)
        env.createFile("IMG_" + QByteArray::number(i).rightJustified(4, '0') + ".JPG",
                       "picture " + QByteArray::number(i));
    const QHash<ino_t, Recorded> before = recordFolder(env);

    const ChildRun killed = runChild(env, KillWhen::Never, 0, Work::Rename,
                                     "die-at-step=" + QByteArray::number(dieAtStep));
    QVERIFY2(!killed.finished, killed.stderrText.constData());
    QVERIFY(!QDir(env.journalFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY2(mount.remountUnderANewDeviceNumber(), mount.whyNot().constData());

    const ChildRun last = runChild(env, KillWhen::Never, 0, Work::Rename);
    QVERIFY2(last.finished, last.stderrText.constData());
    QList<QByteArray> expected;
    for (int i = 1; i <= Entries; ++i)
        expected.append(CommonName + '_' + QByteArray::number(i).rightJustified(3, '0') + ".jpg");
    QCOMPARE(env.entries(), expected);
    verifyEveryEntryKeptOnce(before, survey(env));
    // Killed between the link and the removal, a step was open: its line comes first.
    if ((dieAtStep - 1) % 4 >= 2)
        QVERIFY2(last.logLines.first().endsWith("(interrupted before)"), last.logLines.first().constData());
    QVERIFY2(leftInTheStateFolder(env).isEmpty(), qPrintable(leftInTheStateFolder(env).join(u' ')));
}

void RenameKillTest::undoAfterTheProgramWasKilled_data()
{
    QTest::addColumn<bool>("undoKilled"); // else the rename, right after its summary
    QTest::addColumn<int>("undoneBeforeTheKill");
    QTest::newRow("rename killed right after its summary") << false << 0;
    QTest::newRow("then its undo killed after 1234 entries") << true << 1234;
}

// A rename whose process is killed the moment its summary is written can still be undone by
// the next process that opens the folder, entry by entry as within the session; so can the
// rest of an undo killed midway, and once all is back nothing more is offered.
void RenameKillTest::undoAfterTheProgramWasKilled()
{
    QFETCH(bool, undoKilled);
    QFETCH(int, undoneBeforeTheKill);

    TestEnvironment env;
    fillFolder(env);
    const QHash<ino_t, Recorded> before = recordFolder(env);

    const ChildRun rename = undoKilled ? runChild(env, KillWhen::AtEntry, undoneBeforeTheKill, Work::Undo)
                                       : runChild(env, KillWhen::AtEnd, 0);
    QVERIFY2(rename.killed, rename.stderrText.constData());
    if (undoKilled)
        QCOMPARE(rename.logLines.size(), undoneBeforeTheKill);
    else
        verifyHowItEnded(rename, KillWhen::AtEnd, 0);

    const ChildRun undo = runChild(env, KillWhen::Never, 0, Work::UndoKept);
    QVERIFY2(undo.finished, (undo.stderrText + undo.logLines.join('\n')).constData());
    QCOMPARE(undo.logLines.size(), EntryCount + 1);
    int restored = 0;
    for (qsizetype i = 0; i < EntryCount; ++i) {
        const QByteArray& line = undo.logLines.at(i);
        // Newest first: Holiday_5000 goes back first; what the killed undo put back is a Skip.
        const QByteArray number = QByteArray::number(EntryCount - i).rightJustified(3, '0');
        QVERIFY2(line.startsWith(CommonName + '_' + number + ".jpg..."), line.constData());
        const bool undoneBefore = i < undoneBeforeTheKill;
        QVERIFY2(line.endsWith(undoneBefore ? " - Skip" : " - Ok"), line.constData());
        restored += undoneBefore ? 0 : 1;
    }
    QCOMPARE(undo.logLines.last(), QByteArray::number(restored) + " file(s) were renamed, "
                                       + QByteArray::number(EntryCount - restored) + " skipped.");
    const QList<Found> after = survey(env);
    verifyEveryEntryKeptOnce(before, after);
    for (const Found& entry : after)
        QVERIFY2(before.value(entry.inode).name == entry.name, entry.name.constData());

    const QStringList leftBehind = QDir(env.journalFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QVERIFY2(leftBehind.isEmpty(), qPrintable(leftBehind.join(u' ')));
    QVERIFY(runChild(env, KillWhen::Never, 0, Work::UndoKept).nothingToUndo);
}

// Each row: where the run with companions is killed (before its n-th change of a name, or at
// the yield after its n-th line), and the lines of the next run's recovery.
void RenameKillTest::aGroupSplitByAKillIsCompletedByTheNextRun_data()
{
    QTest::addColumn<QByteArray>("shim");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<QList<QByteArray>>("recovered");
    QTest::addColumn<bool>("renumbering");
    using Lines = QList<QByteArray>;
    const QByteArray cr2 = "IMG_1.CR2...Holiday_001.cr2 - Completed (interrupted before)";
    const QByteArray sidecar = "IMG_1.JPG.xmp...Holiday_001.jpg.xmp - Completed (interrupted before)";
    QTest::newRow("recorded, none moved") << QByteArray("die-at-step=1") << 0 << Lines{} << false;
    QTest::newRow("after the photo") << QByteArray("die-at-step=2") << 0 << Lines{cr2, sidecar} << false;
    QTest::newRow("after its RAW") << QByteArray("die-at-step=3") << 0 << Lines{sidecar} << false;
    QTest::newRow("between two groups") << QByteArray("die-at-step=4") << 0 << Lines{} << false;
    QTest::newRow("after the second photo")
        << QByteArray("die-at-step=5") << 0 << Lines{"IMG_2.xmp...Holiday_002.xmp - Completed (interrupted before)"}
        << false;
    QTest::newRow("at the yield after the photo") << QByteArray() << 1 << Lines{cr2, sidecar} << false;
    // The photo's own two steps are finished first, then the group follows it.
    QTest::newRow("within the photo's two-step rename")
        << QByteArray("no-noreplace,die-at-step=3") << 0
        << Lines{"IMG_1.JPG...Holiday_001.jpg - Completed (interrupted before)", cr2, sidecar} << false;
    // The renumbering's chains: Trip_002 -> Trip_001, Trip_003 -> Trip_002, IMG_9 -> Trip_003.
    QTest::newRow("renumbering, recorded, none moved") << QByteArray("die-at-step=1") << 0 << Lines{} << true;
    QTest::newRow("renumbering, after the first photo")
        << QByteArray("die-at-step=2") << 0 << Lines{"Trip_002.xmp...Trip_001.xmp - Completed (interrupted before)"}
        << true;
    QTest::newRow("renumbering, the second group recorded") << QByteArray("die-at-step=3") << 0 << Lines{} << true;
    QTest::newRow("renumbering, after the second photo")
        << QByteArray("die-at-step=4") << 0 << Lines{"Trip_003.CR2...Trip_002.cr2 - Completed (interrupted before)"}
        << true;
}

// The group is recorded before its first move, whatever the file system: the next run moves
// the members left behind to their photo's name, and numbers on from there.
void RenameKillTest::aGroupSplitByAKillIsCompletedByTheNextRun()
{
    QFETCH(QByteArray, shim);
    QFETCH(int, stopAfter);
    QFETCH(QList<QByteArray>, recovered);
    QFETCH(bool, renumbering);
    TestEnvironment env;
    env.writeStoreValues("\"NumberCompanions\"=dword:00000001\r\n");
    const QList<QByteArray> names = renumbering ? QList<QByteArray>{"IMG_9.JPG",    "IMG_9.xmp",    "Trip_002.jpg",
                                                                    "Trip_002.xmp", "Trip_003.CR2", "Trip_003.jpg"}
                                                : QList<QByteArray>{"IMG_1.CR2", "IMG_1.JPG", "IMG_1.JPG.xmp",
                                                                    "IMG_2.JPG", "IMG_2.xmp", "notes.txt"};
    for (const QByteArray& name : names)
        env.createFile(name, name);
    const Work work = renumbering ? Work::Renumber : Work::Rename;
    const QByteArray commonName = renumbering ? "Trip" : CommonName;
    const ChildRun killed = runChild(env, stopAfter > 0 ? KillWhen::AtEntry : KillWhen::Never, stopAfter, work, shim,
                                     {}, commonName);
    QVERIFY2(!killed.finished, killed.logLines.join('\n').constData());
    const ChildRun next = runChild(env, KillWhen::Never, 0, work,
                                   shim.contains("no-noreplace") ? QByteArray("no-noreplace") : QByteArray(), {},
                                   commonName);
    QVERIFY2(next.finished, next.stderrText.constData());
    QCOMPARE(next.logLines.mid(0, recovered.size()), recovered);
    const QList<QByteArray> expected = renumbering ? QList<QByteArray>{"Trip_001.jpg", "Trip_001.xmp", "Trip_002.cr2",
                                                                       "Trip_002.jpg", "Trip_003.jpg", "Trip_003.xmp"}
                                                   : QList<QByteArray>{"Holiday_001.cr2",     "Holiday_001.jpg",
                                                                       "Holiday_001.jpg.xmp", "Holiday_002.jpg",
                                                                       "Holiday_002.xmp",     "notes.txt"};
    QCOMPARE(env.entries(), expected);
    // What each new name holds: the entry whose name it took.
    const QList<QByteArray> origins = renumbering ? QList<QByteArray>{"Trip_002.jpg", "Trip_002.xmp", "Trip_003.CR2",
                                                                      "Trip_003.jpg", "IMG_9.JPG",    "IMG_9.xmp"}
                                                  : names;
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(env.contents(expected[i]), origins[i]);
    QCOMPARE(leftInTheStateFolder(env), QStringList());
}

// Between the kill and the next run the user puts another file under a member's old name:
// the record proves nothing of it, so the next run completes the rest of the group and
// leaves the look-alike where it is, under its own name.
void RenameKillTest::aLookAlikeOfAGroupMemberIsLeftAlone()
{
    TestEnvironment env;
    env.writeStoreValues("\"NumberCompanions\"=dword:00000001\r\n");
    for (const QByteArray& name : {QByteArray("IMG_1.CR2"), QByteArray("IMG_1.JPG"), QByteArray("IMG_1.JPG.xmp")})
        env.createFile(name, name);
    const ChildRun killed = runChild(env, KillWhen::Never, 0, Work::Rename, "die-at-step=2", {}, CommonName);
    QVERIFY2(!killed.finished, killed.logLines.join('\n').constData());
    QCOMPARE(env.entries(), (QList<QByteArray>{"Holiday_001.jpg", "IMG_1.CR2", "IMG_1.JPG.xmp"}));
    QVERIFY(QFile::remove(env.path(QStringLiteral("IMG_1.CR2"))));
    env.createFile("IMG_1.CR2", "the user's own");

    const ChildRun next = runChild(env, KillWhen::Never, 0, Work::Rename, {}, {}, CommonName);
    QVERIFY2(next.finished, next.stderrText.constData());
    QVERIFY2(!next.logLines.join('\n').contains("IMG_1.CR2..."), next.logLines.join('\n').constData());
    QCOMPARE(next.logLines.value(0), QByteArray("IMG_1.JPG.xmp...Holiday_001.jpg.xmp - Completed (interrupted before)"));
    QCOMPARE(env.entries(), (QList<QByteArray>{"Holiday_001.jpg", "Holiday_001.jpg.xmp", "IMG_1.CR2"}));
    QCOMPARE(env.contents("IMG_1.CR2"), QByteArray("the user's own"));
    QCOMPARE(env.contents("Holiday_001.jpg.xmp"), QByteArray("IMG_1.JPG.xmp"));
}

QTEST_GUILESS_MAIN(RenameKillTest)
#include "tst_rename_kill.moc"
