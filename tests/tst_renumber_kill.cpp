#include "tests/support/CaseIgnoringMount.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <optional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// A renumbering killed at any point, in the native method and in both fallbacks, leaves
// every entry exactly once with its contents, under its old name, its new one or (members
// of a cycle) a temporary name the run recorded; the next run, a rename or a renumbering,
// finishes that by proof, and a renumbering then ends with the whole series, nothing lost,
// no temporary name left.
class RenumberKillTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedRenumberingIsFinishedByTheNext_data();
    void killedRenumberingIsFinishedByTheNext();
    void aMemberRobbedAndKilledIsBroughtOutByTheNext_data();
    void aMemberRobbedAndKilledIsBroughtOutByTheNext();
};

namespace {

struct Entry {
    QByteArray name;
    nlink_t links = 0;
    QByteArray contents;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<folder>");
}

QHash<ino_t, Entry> survey(const TestEnvironment& env, QList<QByteArray>& names)
{
    QHash<ino_t, Entry> found;
    names = env.entries();
    for (const QByteArray& name : names) {
        const QString path = env.path(QFile::decodeName(name));
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
            found.insert(info.st_ino, {name, info.st_nlink, readAll(path)});
    }
    return found;
}

struct ChildRun {
    bool finished = false;
    QList<QByteArray> lines;
    QByteArray errors;
};

// `shim`: what the child's file system refuses and where the child kills itself;
// `killAfterMs` > 0 kills it that long after it started renumbering.
ChildRun renumberInChild(const TestEnvironment& env, const QByteArray& shim, int killAfterMs = 0, bool renumber = true)
{
    QProcess child;
    child.setProgram(QStringLiteral(RENAME_CHILD_PATH));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!shim.isEmpty()) {
        environment.insert(u"LD_PRELOAD"_s, QStringLiteral(VARNEX_FS_SHIM_PATH));
        environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":verify_asan_link_order=0"_s);
        environment.insert(u"VARNEX_FS_SHIM"_s, QString::fromLatin1(shim));
    }
    child.setProcessEnvironment(environment);
    QStringList arguments{env.folder(), u"JPG"_s, u"Holiday"_s, u"_"_s};
    if (renumber)
        arguments.prepend(u"--renumber"_s);
    child.setArguments(arguments);
    child.start();
    ChildRun run;
    if (!child.waitForStarted(10000))
        return run;
    QByteArray output;
    bool started = false;
    while (child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(50);
        output += child.readAllStandardOutput();
        if (!started && output.contains("started\n")) {
            started = true;
            if (killAfterMs > 0) {
                QTest::qSleep(killAfterMs);
                ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            }
        }
    }
    child.waitForFinished(30000);
    output += child.readAllStandardOutput();
    for (const QByteArray& line : output.split('\n')) {
        if (line == "finished")
            run.finished = true;
        else if (line.startsWith("line "))
            run.lines.append(line.mid(5));
    }
    run.errors = child.readAllStandardError();
    return run;
}

constexpr int Members = 1000;

QByteArray seriesName(int n, bool ignoringCase)
{
    return (ignoringCase ? "holiday_" : "Holiday_") + QByteArray::number(n).rightJustified(3, '0') + ".jpg";
}

// "0.jpg" and Holiday_002 ... Holiday_1001 without 500, one of them a folder: the names
// already in the series keep their order, so here the renumbering moves along chains.
// On a folder that ignores case and lists every name in small letters none is a name of
// the series "Holiday" as typed, so Holiday_001 ... Holiday_1000 (250 a folder) are numbered
// in the folder's order, where 1000 sorts between 100 and 101: 101 ... 1000 trade names in
// one cycle of 900, which leave for temporary names (renames 1 to 900) and then land (901
// to 1800); 001 ... 100 keep theirs.
void fillFolder(const TestEnvironment& env, bool ignoringCase)
{
    if (ignoringCase) {
        for (int n = 1; n <= Members; ++n) {
            const QByteArray name = "Holiday_" + QByteArray::number(n).rightJustified(3, '0') + ".jpg";
            if (n == 250)
                env.createFolder(name);
            else
                env.createFile(name, name);
        }
        env.createFile("notes.txt", "not a picture");
        return;
    }
    env.createFile("0.jpg", "0.jpg");
    for (int n = 2; n <= Members + 1; ++n) {
        if (n == 500)
            continue;
        const QByteArray name = "Holiday_" + QByteArray::number(n).rightJustified(3, '0') + ".jpg";
        if (n == 250)
            env.createFolder(name);
        else
            env.createFile(name, name);
    }
    env.createFile("notes.txt", "not a picture");
}

bool isSeriesName(const QByteArray& name, bool ignoringCase)
{
    static const auto seriesOf = [](bool small) {
        QSet<QByteArray> names;
        for (int n = 1; n <= Members; ++n)
            names.insert(seriesName(n, small));
        return names;
    };
    static const QSet<QByteArray> series = seriesOf(false);
    static const QSet<QByteArray> listedInSmallLetters = seriesOf(true);
    return (ignoringCase ? listedInSmallLetters : series).contains(name);
}

} // namespace

void RenumberKillTest::killedRenumberingIsFinishedByTheNext_data()
{
    QTest::addColumn<QByteArray>("refusals");
    // About how many changes of the folder's names one rename makes in this method (the
    // refused native call, the link or the placeholder, the moves and the removal), to
    // aim the kills at the same renames.
    QTest::addColumn<int>("stepsPerRename");
    // On a folder that ignores case (see fillFolder), where the run trades names in a cycle.
    QTest::addColumn<bool>("ignoringCase");
    // Somewhat more than the renames of one run, for the random kills to aim at.
    QTest::addColumn<int>("renames");
    QTest::newRow("native") << QByteArray() << 1 << false << 1603;
    QTest::newRow("hard link") << QByteArray("no-noreplace") << 4 << false << 1603;
    QTest::newRow("placeholder") << QByteArray("no-noreplace,no-links") << 4 << false << 1603;
    // That file system refuses a rename that never replaces: the two fallbacks.
    QTest::newRow("hard link, a cycle ignoring case") << QByteArray() << 4 << true << 1803;
    QTest::newRow("placeholder, a cycle ignoring case") << QByteArray("no-noreplace,no-links") << 4 << true << 1803;
}

// Killed between claiming a name and recording the claim's proof, the placeholder method
// leaves an empty file that nothing proves is the program's own: the next run leaves it and
// says so. The user, reading that line, removes it (here only once it is seen empty and not
// one of the folder's entries from before).
void removeWhatWasLeftWithoutProof(const TestEnvironment& env, const ChildRun& run, const QHash<ino_t, Entry>& before,
                                   int& leftAlone)
{
    for (const QByteArray& line : run.lines) {
        const qsizetype dots = line.indexOf("...");
        const qsizetype note = line.indexOf(" - Left as it is: nothing proves ");
        if (dots <= 0 || note < dots)
            continue;
        ++leftAlone;
        const QByteArray claimed = line.mid(dots + 3, note - dots - 3);
        for (const QByteArray& name : env.entries()) {
            struct stat info {};
            const QByteArray path = QFile::encodeName(env.path(QFile::decodeName(name)));
            if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0
                && !before.contains(info.st_ino)) {
                QVERIFY2(::unlink(path.constData()) == 0, ("the empty file left for " + claimed).constData());
                return;
            }
        }
        QFAIL(("no empty file was left for " + claimed).constData());
    }
}

// Kills per method: VARNEX_RENUMBER_KILLS (a few by default, to keep the suite quick), before
// the cycle's first temporary name, while it leaves, while it lands, at random changes of
// the folder's names (inside a fallback rename too), and after a random delay.
void RenumberKillTest::killedRenumberingIsFinishedByTheNext()
{
    QFETCH(QByteArray, refusals);
    QFETCH(int, stepsPerRename);
    QFETCH(bool, ignoringCase);
    QFETCH(int, renames);
    const int kills = qEnvironmentVariableIsSet("VARNEX_RENUMBER_KILLS")
                          ? std::max(1, qEnvironmentVariableIntValue("VARNEX_RENUMBER_KILLS"))
                          : 5;
    // Logged so that a failure can be replayed with VARNEX_KILL_SEED=<seed>.
    const quint32 seed = qEnvironmentVariableIsSet("VARNEX_KILL_SEED")
                             ? quint32(qEnvironmentVariable("VARNEX_KILL_SEED").toULong())
                             : QRandomGenerator::global()->generate();
    qInfo("random kills from seed %u (replay: VARNEX_KILL_SEED=%u)", seed, seed);
    QRandomGenerator random(seed);
    const QList<int> fixedRenames{2, 400, 1000};
    int temporariesLeft = 0;
    int leftAlone = 0;
    for (int round = 0; round < kills; ++round) {
        TestEnvironment env;
        std::optional<CaseIgnoringMount> mount;
        if (ignoringCase) {
            mount.emplace(env.folder());
            if (!mount->whyNot().isEmpty())
                QSKIP(qPrintable(mount->whyNot()));
        }
        fillFolder(env, ignoringCase);
        QList<QByteArray> names;
        const QHash<ino_t, Entry> before = survey(env, names);

        QByteArray shim = refusals;
        const auto add = [&shim](const QByteArray& word) { shim += (shim.isEmpty() ? "" : ",") + word; };
        int delay = 0;
        if (round < fixedRenames.size())
            add("die-at-step=" + QByteArray::number(fixedRenames.at(round) * stepsPerRename));
        else if (round % 2 == 1)
            delay = random.bounded(1, 60);
        else
            add("die-at-step=" + QByteArray::number(random.bounded(1, renames * stepsPerRename)));
        const QByteArray context = "round " + QByteArray::number(round) + " (" + shim + ", " + QByteArray::number(delay)
                                   + " ms)";

        const ChildRun killed = renumberInChild(env, shim, delay);
        if (killed.finished)
            qInfo("%s: finished before the kill", context.constData());

        const QHash<ino_t, Entry> afterKill = survey(env, names);
        int temporaries = 0;
        int placeholders = 0;
        for (auto it = afterKill.cbegin(); it != afterKill.cend(); ++it) {
            if (!before.contains(it.key())) {
                // Only the empty file the placeholder method claims a name with.
                QVERIFY2(it->contents.isEmpty() && (isSeriesName(it->name, ignoringCase) || it->name.startsWith(".varnex-"))
                             && ++placeholders == 1,
                         (context + ": a new entry " + it->name).constData());
                continue;
            }
            const Entry& original = before.value(it.key());
            QVERIFY2(it->contents == original.contents, (context + ": contents of " + it->name).constData());
            QVERIFY2(it->name == original.name || isSeriesName(it->name, ignoringCase) || it->name.startsWith(".varnex-"),
                     (context + ": " + original.name + " became " + it->name).constData());
            // Not the name a fallback puts a member's old name aside under before removing
            // it (listed in small letters, it too begins so on a folder that ignores case).
            temporaries += it->name.startsWith(".varnex-") && !it->name.startsWith(".varnex-aside-") ? 1 : 0;
        }
        QCOMPARE(afterKill.size() - placeholders, before.size());
        temporariesLeft += temporaries;

        // Every other round a plain rename comes next: it finishes the killed run's moves as
        // well, before its own one pass.
        if (round % 2 == 1) {
            const ChildRun rename = renumberInChild(env, refusals, 0, false);
            QVERIFY2(rename.finished, (context + ": " + rename.errors).constData());
            removeWhatWasLeftWithoutProof(env, rename, before, leftAlone);
            const QHash<ino_t, Entry> afterRename = survey(env, names);
            QCOMPARE(afterRename.size(), before.size());
            for (auto it = afterRename.cbegin(); it != afterRename.cend(); ++it) {
                QVERIFY2(before.contains(it.key()) && !it->name.startsWith(".varnex-"),
                         (context + ": after the rename, " + it->name).constData());
            }
        }

        ChildRun again = renumberInChild(env, refusals);
        QVERIFY2(again.finished, (context + ": " + again.errors).constData());
        const int leftBefore = leftAlone;
        removeWhatWasLeftWithoutProof(env, again, before, leftAlone);
        if (leftAlone != leftBefore) {
            // The gap the removed file leaves is closed by one run more.
            again = renumberInChild(env, refusals);
            QVERIFY2(again.finished, (context + ": " + again.errors).constData());
        }

        const QHash<ino_t, Entry> after = survey(env, names);
        QList<QByteArray> expected{"notes.txt"};
        for (int n = 1; n <= Members; ++n)
            expected.append(seriesName(n, ignoringCase));
        std::sort(expected.begin(), expected.end());
        QCOMPARE(names, expected);
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            QVERIFY2(before.contains(it.key()), (context + ": a new entry " + it->name).constData());
            const Entry& original = before.value(it.key());
            QVERIFY2(it->links == original.links, (context + ": a second name of " + it->name).constData());
            QVERIFY2(it->contents == original.contents, (context + ": contents of " + it->name).constData());
        }
    }
    qInfo("%d kills; %d left a temporary name for the next run to finish, %d a claim without proof", kills,
          temporariesLeft, leftAlone);
    // Where the run trades names in a cycle, kills while it is half done must be among these
    // rounds, or the campaign no longer tests what the next run finishes from a record.
    if (ignoringCase)
        QVERIFY2(temporariesLeft > 0, "no kill left a member of the cycle under a temporary name");
}

// Holiday_001 ... Holiday_1000 on a folder that ignores case and lists every name in small
// letters: none is under a name of the series "Holiday" as typed, so they are numbered in
// the folder's order, where 1000 sorts between 100 and 101, and 101 ... 1000 trade names
// (equal but for case) in one cycle. Just before Holiday_500 lands on Holiday_501, another
// program creates that name and holiday_500 (2), and the run is killed there, holiday_500
// under its temporary name and its own name taken by the member landed before it. The next
// run brings it out as holiday_500 (3) by its record, says so, and numbers it with the rest:
// nothing hidden, nothing lost or doubled. In both methods this file system takes (it
// refuses a rename that never replaces).
void RenumberKillTest::aMemberRobbedAndKilledIsBroughtOutByTheNext_data()
{
    QTest::addColumn<QByteArray>("refusals");
    QTest::newRow("hard link") << QByteArray();
    QTest::newRow("placeholder") << QByteArray("no-noreplace,no-links");
}

void RenumberKillTest::aMemberRobbedAndKilledIsBroughtOutByTheNext()
{
    QFETCH(QByteArray, refusals);
    TestEnvironment env;
    const CaseIgnoringMount mount(env.folder());
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    for (int n = 1; n <= Members; ++n) {
        const QByteArray name = "Holiday_" + QByteArray::number(n).rightJustified(3, '0') + ".jpg";
        env.createFile(name, name);
    }
    QList<QByteArray> names;
    const QHash<ino_t, Entry> before = survey(env, names);
    QCOMPARE(names.first(), QByteArray("holiday_001.jpg"));
    const auto inodeOf = [&before](const QByteArray& name) {
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (it->name == name)
                return it.key();
        return ino_t(0);
    };
    const ino_t robbed = inodeOf("holiday_500.jpg");

    const ChildRun killed = renumberInChild(env, refusals + (refusals.isEmpty() ? "" : ",")
                                                     + "occupy=Holiday_501.jpg/holiday_500 (2).jpg,occupy-then-die");
    QVERIFY(!killed.finished);
    const QHash<ino_t, Entry> afterKill = survey(env, names);
    QVERIFY2(afterKill.value(robbed).name.startsWith(".varnex-"), afterKill.value(robbed).name.constData());
    QVERIFY(names.contains("holiday_501.jpg") && names.contains("holiday_500 (2).jpg"));
    QCOMPARE(env.contents("holiday_501.jpg"), QByteArray("another program"));
    QCOMPARE(env.contents("holiday_500 (2).jpg"), QByteArray("another program"));

    const ChildRun next = renumberInChild(env, refusals);
    QVERIFY2(next.finished, next.errors.constData());
    QVERIFY2(next.lines.contains("holiday_500.jpg...holiday_500 (3).jpg - Brought out under a free name "
                                 "(interrupted before)"),
             next.lines.join('\n').constData());
    for (const QByteArray& line : next.lines)
        QVERIFY2(!line.contains("temporary name") && !line.contains(".varnex-"), line.constData());

    // The whole series of the 1000 and the other program's two, each entry once.
    const QHash<ino_t, Entry> after = survey(env, names);
    QList<QByteArray> expected;
    for (int n = 1; n <= Members + 2; ++n)
        expected.append("holiday_" + QByteArray::number(n).rightJustified(3, '0') + ".jpg");
    std::sort(expected.begin(), expected.end());
    QCOMPARE(names, expected);
    QCOMPARE(after.size(), before.size() + 2);
    int outsiders = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        QCOMPARE(it->links, nlink_t(1));
        if (!before.contains(it.key())) {
            QCOMPARE(it->contents, QByteArray("another program"));
            ++outsiders;
            continue;
        }
        QCOMPARE(it->contents, before.value(it.key()).contents);
    }
    QCOMPARE(outsiders, 2);
    // The next run's lines: one per entry, naming where it is now (holiday_500 coming from
    // its free name), and a summary that counts them. The folder shows every name in small
    // letters, so the lines' names are compared so.
    // Before it, the recovery took each hidden member on to its target.
    const auto targetOf = [](const QByteArray& name) {
        const int n = name.mid(8, name.size() - 12).toInt();
        return "holiday_" + QByteArray::number(n == Members ? 101 : n + 1).rightJustified(3, '0') + ".jpg";
    };
    QHash<QByteArray, QByteArray> whereNow;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const Entry was = afterKill.value(it.key());
        const QByteArray collected = it.key() == robbed                 ? QByteArray("holiday_500 (3).jpg")
                                     : !was.name.startsWith(".varnex-") ? was.name
                                                                        : targetOf(before.value(it.key()).name);
        whereNow.insert(collected, it->name);
    }
    int renamed = 0;
    int skipped = 0;
    QSet<QByteArray> named;
    for (const QByteArray& line : next.lines) {
        const qsizetype dots = line.indexOf("...");
        const bool ok = line.endsWith(" - Ok");
        if (dots <= 0 || (!ok && !line.endsWith(" - Skip")) || line.startsWith(".varnex-"))
            continue;
        const QByteArray from = line.left(dots).toLower();
        const QByteArray to = line.mid(dots + 3, line.size() - dots - 3 - (ok ? 5 : 7)).toLower();
        QVERIFY2(!named.contains(from) && whereNow.value(from) == to, line.constData());
        named.insert(from);
        (ok ? renamed : skipped) += 1;
    }
    QCOMPARE(named.size(), Members + 2);
    QVERIFY(named.contains("holiday_500 (3).jpg"));
    QCOMPARE(next.lines.last(),
             QByteArray::number(renamed) + " file(s) were renamed, " + QByteArray::number(skipped) + " skipped.");
}

QTEST_GUILESS_MAIN(RenumberKillTest)
#include "tst_renumber_kill.moc"
