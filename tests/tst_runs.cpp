/*
 * Checks renames, undos, previews and listings against real files in a scratch folder, without a
 * window. ScriptedHost takes the window's place: the work writes its lines there and calls its
 * yield, and a test plants an action at a chosen yield to cancel, to start something else or to
 * change the folder at exactly that moment. Session bundles folder, host and RunSession. The yield
 * counter never goes back, so actions for later work are placed relative to the current count. The
 * checks before a rename and the recognition of system folders are tested by calling their
 * functions directly.
 */
#include "app/runs/PreviewSteps.h"
#include "app/runs/RenameChecks.h"
#include "app/runs/RenameSteps.h"
#include "app/runs/RunHost.h"
#include "app/runs/RunSession.h"
#include "app/runs/UndoSteps.h"
#include "platform/DirectoryListing.h"
#include "platform/EntryOrder.h"
#include "platform/Folder.h"
#include "platform/SystemFolders.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>
#include <functional>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A window as the runs see it: the list, the count line and the flag, with a script of
// what the user does at which yield (counted from 1 over every loop, nested ones included).
struct ScriptedHost : RunHost {
    QStringList lines;
    // Unset until a count is written, so a test can tell "nothing written" from a count of 0.
    std::optional<qint64> countLine;
    bool inProgress = false;
    InterfaceLanguage shownLanguage = InterfaceLanguage::English;
    // Goes up with each followList(true) and down with each followList(false), so 0 after a run
    // means the calls were paired, nested runs included.
    int following = 0;
    int yields = 0;
    std::map<int, std::function<void()>> atYield;

    void yieldToEventLoop() override
    {
        // The action is copied out and erased before it is called, because it may yield itself and
        // plant further actions in the map. Erasing it first also means it runs only once, and the
        // copy keeps the function alive while it runs.
        const auto action = atYield.find(++yields);
        if (action == atYield.end())
            return;
        const std::function<void()> act = action->second;
        atYield.erase(action);
        act();
    }
    bool runInProgress() const override { return inProgress; }
    void setRunInProgress(bool set) override { inProgress = set; }
    void clearList() override { lines.clear(); }
    void addLine(const QString& line) override { lines.append(line); }
    void followList(bool follow) override { following += follow ? 1 : -1; }
    void writeCountLine(qint64 count) override { countLine = count; }
    InterfaceLanguage language() const override { return shownLanguage; }
};

// runs is built from host, so host has to be declared before it: members are constructed in this
// order and destroyed in reverse.
struct Session {
    TestEnvironment env;
    ScriptedHost host;
    RunSession runs{host};

    // Each file holds its own first name, so contents() still tells after several renames which
    // file is which: "m_003.jpg=a.jpg" is the former a.jpg.
    void create(const QList<QByteArray>& names) const
    {
        for (const QByteArray& name : names)
            env.createFile(name, name);
    }
    // A rename of the scratch folder's .jpg entries into commonName + "_" + number.
    void rename(const QString& commonName = u"H"_s)
    {
        // steps is a local, so run() has to bring it to its end before it returns, and with it
        // whatever starts inside its yields.
        RenameSteps steps(Folder::open(env.folder()), env.folder(),
                          NewNames{commonName, u"_"_s, [] { return u"_"_s; }, [] { return u"jpg"_s; }}, 0,
                          runs.names());
        runs.run(steps);
    }
    // countNow is the answer the undo gets when it asks for a fresh count, so an unlikely value in
    // the count line shows that it did ask.
    void undo(qint64 countNow = 0)
    {
        // Taking the record leaves none behind, so canUndo() is false from here on and the same
        // run cannot be taken back twice.
        UndoSteps steps(runs.takeKeptRecord(), [countNow] { return countNow; });
        runs.run(steps);
    }
    void list(const QString& extension = u"jpg"_s) { runs.list(env.folder(), extension); }
    void preview(const QString& commonName = u"P"_s)
    {
        // A preview goes through preview() and not run(), which is what keeps it from counting as
        // a run.
        PreviewSteps steps(Folder::open(env.folder()), env.folder(), commonName, u"_"_s, u"jpg"_s);
        runs.preview(steps);
    }
    // "name=contents" of every entry, sorted by name.
    QStringList contents() const
    {
        QStringList found;
        for (const QByteArray& name : env.entries())
            found << QString::fromUtf8(name + '=' + env.contents(name));
        return found;
    }
    // Clearing the flag is all there is to a cancel: the run finds it cleared when its yield
    // returns and skips what is left.
    void cancel() { host.inProgress = false; }
};

} // namespace

class RunsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cancelAfterSomeEntries_data();
    void cancelAfterSomeEntries();
    void runStartedInsideAYieldEndsTheOuterOne();
    void undoStartedAfterANestedRunTakesTheInnerOneBack();
    void targetTakenBetweenTwoYieldsIsSkipped();
    void listingSupersededMidway_data();
    void listingSupersededMidway();
    void runThatCutsAListingShortLetsGoOfItsFolder_data();
    void runThatCutsAListingShortLetsGoOfItsFolder();
    void firstFaultRefusesTheRename_data();
    void firstFaultRefusesTheRename();
    void systemFoldersRefuseTheRenameWhateverNamesThem_data();
    void systemFoldersRefuseTheRenameWhateverNamesThem();
    void windowsSystemFoldersAreItsOwnAndProgramFiles_data();
    void windowsSystemFoldersAreItsOwnAndProgramFiles();
    void previewOfItsOwnReadTakesTheOrderAndTheMask_data();
    void previewOfItsOwnReadTakesTheOrderAndTheMask();
    void foresightIsNoRunAndGivesWay_data();
    void foresightIsNoRunAndGivesWay();
    void foresightCutShortLetsGoOfItsFolder_data();
    void foresightCutShortLetsGoOfItsFolder();
};

void RunsTest::cancelAfterSomeEntries_data()
{
    QTest::addColumn<int>("cancelAtYield"); // the yield before entry n + 1 clears the flag
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("afterUndo");
    // Nothing was renamed, so no record is kept; an empty afterUndo tells the test to expect no
    // undo.
    QTest::newRow("before the first") << 1
                                      << QStringList{u"a.jpg...H_001.jpg - Skip"_s, u"b.jpg...H_002.jpg - Skip"_s,
                                                     u"c.jpg...H_003.jpg - Skip"_s,
                                                     u"0 file(s) were renamed, 3 skipped."_s}
                                      << QStringList{};
    QTest::newRow("after one") << 2
                               << QStringList{u"a.jpg...H_001.jpg - Ok"_s, u"b.jpg...H_002.jpg - Skip"_s,
                                              u"c.jpg...H_003.jpg - Skip"_s, u"1 file(s) were renamed, 2 skipped."_s}
                               << QStringList{u"H_001.jpg...a.jpg - Ok"_s, u"1 file(s) were renamed, 0 skipped."_s};
    // The undo works backwards: H_002.jpg, renamed last, goes back first.
    QTest::newRow("before the last") << 3
                                     << QStringList{u"a.jpg...H_001.jpg - Ok"_s, u"b.jpg...H_002.jpg - Ok"_s,
                                                    u"c.jpg...H_003.jpg - Skip"_s,
                                                    u"2 file(s) were renamed, 1 skipped."_s}
                                     << QStringList{u"H_002.jpg...b.jpg - Ok"_s, u"H_001.jpg...a.jpg - Ok"_s,
                                                    u"2 file(s) were renamed, 0 skipped."_s};
}

// A cancelled run writes its remaining lines as Skips and stays active until it returns;
// the undo takes back exactly what it renamed.
void RunsTest::cancelAfterSomeEntries()
{
    QFETCH(int, cancelAtYield);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, afterUndo);
    Session s;
    s.create({"a.jpg", "b.jpg", "c.jpg"});
    bool activeAfterCancel = false;
    // Read inside the yield, while the run has yet to write its Skips: still active and with no
    // undo offered, though the flag is down. The result is kept for later, since a failed QVERIFY
    // in here would only leave the lambda.
    s.host.atYield[cancelAtYield] = [&] {
        s.cancel();
        activeAfterCancel = s.runs.runActive() && !s.runs.canUndo();
    };
    s.rename();

    QCOMPARE(s.host.lines, lines);
    QVERIFY(activeAfterCancel);
    QVERIFY(!s.runs.runActive());
    QVERIFY(!s.host.inProgress);
    QCOMPARE(s.host.following, 0);
    QCOMPARE(s.runs.canUndo(), !afterUndo.isEmpty());
    if (afterUndo.isEmpty())
        return;
    s.undo();
    QCOMPARE(s.host.lines, afterUndo);
    // Names and contents agree again, so each file is back under its own first name.
    QCOMPARE(s.contents(), (QStringList{u"a.jpg=a.jpg"_s, u"b.jpg=b.jpg"_s, u"c.jpg=c.jpg"_s}));
    QVERIFY(!s.runs.canUndo()); // undo is not a redo
}

// The inner run clears the flag when it ends, so the outer run treats what is left as
// cancelled; both logs stay, the inner one first.
void RunsTest::runStartedInsideAYieldEndsTheOuterOne()
{
    Session s;
    s.create({"a.jpg", "b.jpg", "c.jpg"});
    // At the second yield a.jpg is already n_001.jpg. The inner run finds b.jpg, c.jpg and
    // n_001.jpg and names them m_001 to m_003, so it renames the outer run's result too.
    s.host.atYield[2] = [&s] { s.rename(u"m"_s); };
    s.rename(u"n"_s);

    // The inner run cleared the list when it started, so the outer run's line for a.jpg is gone,
    // though the outer summary still counts that rename.
    QCOMPARE(s.host.lines,
             (QStringList{u"b.jpg...m_001.jpg - Ok"_s, u"c.jpg...m_002.jpg - Ok"_s, u"n_001.jpg...m_003.jpg - Ok"_s,
                          u"3 file(s) were renamed, 0 skipped."_s, u"b.jpg...n_002.jpg - Skip"_s,
                          u"c.jpg...n_003.jpg - Skip"_s, u"1 file(s) were renamed, 2 skipped."_s}));
    QCOMPARE(s.contents(), (QStringList{u"m_001.jpg=b.jpg"_s, u"m_002.jpg=c.jpg"_s, u"m_003.jpg=a.jpg"_s}));
    QVERIFY(!s.host.inProgress);
    QVERIFY(!s.runs.runActive());
    QCOMPARE(s.host.following, 0);
}

// The run started last is the one kept, though the outer one finished after it.
void RunsTest::undoStartedAfterANestedRunTakesTheInnerOneBack()
{
    Session s;
    s.create({"a.jpg", "b.jpg", "c.jpg"});
    // Starts as true, so the check below fails if the action never runs.
    bool undoOfferedInside = true;
    s.host.atYield[2] = [&] {
        undoOfferedInside = s.runs.canUndo();
        s.rename(u"m"_s);
    };
    s.rename(u"n"_s);
    QVERIFY(!undoOfferedInside);
    // Three entries mean the inner run's record, as the outer run renamed only a.jpg.
    QCOMPARE(s.runs.keptRecord().size(), 3);
    s.undo();
    QCOMPARE(s.host.lines, (QStringList{u"m_003.jpg...n_001.jpg - Ok"_s, u"m_002.jpg...c.jpg - Ok"_s,
                                        u"m_001.jpg...b.jpg - Ok"_s, u"3 file(s) were renamed, 0 skipped."_s}));
    // The undo goes back by one run only: the former a.jpg keeps n_001.jpg, the name the outer run
    // gave it.
    QCOMPARE(s.contents(), (QStringList{u"b.jpg=b.jpg"_s, u"c.jpg=c.jpg"_s, u"n_001.jpg=a.jpg"_s}));
}

// The names are collected before the first yield; a name taken after that is never
// replaced, in the rename and in its undo alike.
void RunsTest::targetTakenBetweenTwoYieldsIsSkipped()
{
    Session s;
    s.create({"a.jpg", "b.jpg", "c.jpg"});
    // Falls between the steps of a.jpg and b.jpg, after H_002.jpg was planned as a free name.
    s.host.atYield[2] = [&s] { s.env.createFile("H_002.jpg", "unrelated"); };
    s.rename();
    // The skipped number is not given to the next file: c.jpg still becomes H_003.jpg.
    QCOMPARE(s.host.lines, (QStringList{u"a.jpg...H_001.jpg - Ok"_s, u"b.jpg...H_002.jpg - Skip"_s,
                                        u"c.jpg...H_003.jpg - Ok"_s, u"2 file(s) were renamed, 1 skipped."_s}));

    // The rename has moved the counter on, so the undo's first yield is the current count plus
    // one. There c.jpg is taken just before H_003.jpg would return to it.
    s.host.atYield[s.host.yields + 1] = [&s] { s.env.createFile("c.jpg", "another c"); };
    s.undo();
    QCOMPARE(s.host.lines, (QStringList{u"H_003.jpg...c.jpg - Skip"_s, u"H_001.jpg...a.jpg - Ok"_s,
                                        u"1 file(s) were renamed, 1 skipped."_s}));
    // Both newcomers keep their contents, and the file that could not go back stays where it was,
    // as H_003.jpg.
    QCOMPARE(s.contents(), (QStringList{u"H_002.jpg=unrelated"_s, u"H_003.jpg=c.jpg"_s, u"a.jpg=a.jpg"_s,
                                        u"b.jpg=b.jpg"_s, u"c.jpg=another c"_s}));
}

namespace {
// What takes the list over in the middle of other work; shared by the data of several tests.
enum class Cut { Listing, Rename, Undo, Nothing };
}
Q_DECLARE_METATYPE(Cut)
Q_DECLARE_METATYPE(EntryOrder)

void RunsTest::listingSupersededMidway_data()
{
    QTest::addColumn<Cut>("cut");          // what starts at the listing's second yield
    QTest::addColumn<Cut>("duringTheRun"); // and, when that is a run, at the run's first yield
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<std::optional<qint64>>("countLine");
    using Count = std::optional<qint64>;
    // Both the lines and the count are those of the .bmp files: once replaced, the .jpg listing
    // must write neither.
    QTest::newRow("by a newer listing") << Cut::Listing << Cut::Nothing << QStringList{u"a.bmp"_s, u"b.bmp"_s}
                                        << Count(2);
    // The run counts the same extension's entries, and their new names keep it.
    QTest::newRow("by a rename") << Cut::Rename << Cut::Nothing
                                 << QStringList{u"a.jpg...H_001.jpg - Ok"_s, u"b.jpg...H_002.jpg - Ok"_s,
                                                u"c.jpg...H_003.jpg - Ok"_s, u"3 file(s) were renamed, 0 skipped."_s}
                                 << Count(3);
    // The undo's names need not carry the extension: it asks for a count afresh.
    QTest::newRow("by an undo") << Cut::Undo << Cut::Nothing
                                << QStringList{u"H_001.jpg...a.jpg - Ok"_s, u"1 file(s) were renamed, 0 skipped."_s}
                                << Count(42);
    // The listing starts inside the run and clears the list, then the run goes on and appends its
    // lines below. The count stays at the listing's 2 and does not become the run's 3, since the
    // listing began last.
    QTest::newRow("by a rename, itself cut by a listing") << Cut::Rename << Cut::Listing
                                                          << QStringList{u"a.bmp"_s,
                                                                         u"b.bmp"_s,
                                                                         u"a.jpg...H_001.jpg - Ok"_s,
                                                                         u"b.jpg...H_002.jpg - Ok"_s,
                                                                         u"c.jpg...H_003.jpg - Ok"_s,
                                                                         u"3 file(s) were renamed, 0 skipped."_s}
                                                          << Count(2);
}

void RunsTest::listingSupersededMidway()
{
    QFETCH(Cut, cut);
    QFETCH(Cut, duringTheRun);
    QFETCH(QStringList, lines);
    QFETCH(std::optional<qint64>, countLine);
    Session s;
    s.create({"a.jpg", "b.jpg", "c.jpg", "a.bmp", "b.bmp"});
    // Only the undo needs an earlier rename. It is cancelled at its second yield, so just a.jpg
    // becomes H_001.jpg, and its lines are cleared to leave only those of the part under test.
    if (cut == Cut::Undo) {
        s.host.atYield[2] = [&s] { s.cancel(); }; // keeps a record of one entry
        s.rename();
        s.host.lines.clear();
    }
    // The preparation above may have used up yields, so the listing's own are counted from here:
    // its second is listingStarts + 2.
    const int listingStarts = s.host.yields;
    s.host.countLine.reset();
    s.host.atYield[listingStarts + 2] = [&] {
        switch (cut) {
        case Cut::Listing:
            s.list(u"bmp"_s);
            break;
        case Cut::Rename:
            // Inside an action host.yields is already the number of the current yield, so plus one
            // is the run's first. This has to be planted before rename(), which returns only when
            // the run is over.
            if (duringTheRun == Cut::Listing)
                s.host.atYield[s.host.yields + 1] = [&s] { s.list(u"bmp"_s); };
            s.rename();
            break;
        case Cut::Undo:
            s.undo(42);
            break;
        case Cut::Nothing:
            break;
        }
    };
    // The listing yields inside this call and the action starts the newcomer there, so both are
    // finished when it returns.
    s.list();
    QCOMPARE(s.host.lines, lines);
    QCOMPARE(s.host.countLine, countLine);
}

void RunsTest::runThatCutsAListingShortLetsGoOfItsFolder_data()
{
    QTest::addColumn<Cut>("cut");
    QTest::newRow("rename") << Cut::Rename;
    QTest::newRow("undo") << Cut::Undo;
}

// A listing of a large folder holds it open between its reads; a run that takes the list
// over closes it at once, so that the folder can be unmounted.
void RunsTest::runThatCutsAListingShortLetsGoOfItsFolder()
{
    QFETCH(Cut, cut);
    Session s;
    s.create({"a.jpg"});
    // Gives the undo a record to take back; a rename needs no such preparation.
    if (cut == Cut::Undo)
        s.rename();
    s.env.createFolder("large");
    const QString large = s.env.path(u"large"_s);
    // One entry more than EntriesPerRun, so the listing cannot finish the folder in one stretch
    // and has to yield while it is still open.
    for (int i = 0; i < MatchingEntryListing::EntriesPerRun + 1; ++i)
        s.env.createFile("large/" + QByteArray::number(i) + ".jpg");

    // -1 marks a reading that was never taken; starting at 0 would let the second check pass
    // without one.
    int openDuringListing = -1;
    int openDuringRun = -1;
    const int first = s.host.yields + 1;
    // The folder's descriptors are counted at the listing's first yield and again at the first
    // yield of the run started there. That run works in the scratch folder, so a descriptor still
    // open on "large" would be the listing's.
    s.host.atYield[first] = [&] {
        openDuringListing = descriptorsOn(large);
        s.host.atYield[s.host.yields + 1] = [&] { openDuringRun = descriptorsOn(large); };
        if (cut == Cut::Rename)
            s.rename();
        else
            s.undo();
    };
    s.runs.list(large, u"jpg"_s);
    QCOMPARE(openDuringListing, 1);
    QCOMPARE(openDuringRun, 0);
}

void RunsTest::firstFaultRefusesTheRename_data()
{
    // Each row mends the fault that the row before it reported and leaves the later ones in place,
    // which proves the order: folder, extension, separator, name, list.
    QTest::addColumn<bool>("folderUsable");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("separatorOn");
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<int>("listLines");
    QTest::addColumn<QString>("english"); // empty: no refusal
    QTest::addColumn<QString>("russian");
    QTest::addColumn<int>("control"); // RenameRefusal::Control
    using Control = RenameRefusal::Control;
    QTest::newRow("every fault: the folder") << false << "exe"
                                             << "*" << true << "a/b" << 0 << "Folder not found!"
                                             << "Каталог задан неверно!" << int(Control::None);
    QTest::newRow("then the extension") << true << "exe"
                                        << "*" << true << "a/b" << 0 << "Invalid mask!"
                                        << "Недопустимая маска файлов!" << int(Control::ExtBox);
    QTest::newRow("then the separator") << true << "jpg"
                                        << "*" << true << "a/b" << 0 << "Invalid separator!"
                                        << "Недопустимый разделитель в имени файла!" << int(Control::Edit3);
    QTest::newRow("a separator switched off is no fault") << true << "jpg"
                                                          << "*" << false << "a/b" << 0 << "Invalid name!"
                                                          << "Недопустимое имя группы файлов!" << int(Control::Edit2);
    // The extension itself reads "%1", so it has to come through the message as typed and not be
    // taken for a placeholder.
    QTest::newRow("then the list") << true << "%1"
                                   << "_" << true << "H" << 0 << "%1-file(s) in selected folder not found!"
                                   << "%1-файлы в выбранном каталоге не найдены!" << int(Control::ExtBox);
    QTest::newRow("none") << true << "jpg"
                          << "_" << true << "H" << 1 << QString() << QString() << int(Control::None);
}

// The checks come in their order and the first fault is the one reported; the folder's
// is the only one before the inputs are taken.
void RunsTest::firstFaultRefusesTheRename()
{
    QFETCH(bool, folderUsable);
    QFETCH(QString, extension);
    QFETCH(QString, separator);
    QFETCH(bool, separatorOn);
    QFETCH(QString, commonName);
    QFETCH(int, listLines);
    QFETCH(QString, english);
    QFETCH(QString, russian);
    QFETCH(int, control);
    TestEnvironment env;
    // Opening a missing path gives a Folder that is not open, and it falls to renameRefusal() to
    // report it.
    const Folder folder = Folder::open(folderUsable ? env.folder() : env.path(u"gone"_s));
    const std::optional<RenameRefusal> refusal = renameRefusal(
        folder, RunInputs{commonName, separator, separatorOn, extension, listLines});
    QCOMPARE(refusal.has_value(), !english.isEmpty());
    if (!refusal)
        return;
    QCOMPARE(refusal->message(InterfaceLanguage::English), english);
    QCOMPARE(refusal->message(InterfaceLanguage::Russian), russian);
    QCOMPARE(int(refusal->control), control);
    QCOMPARE(refusal->inputsTaken(), folderUsable);
}

void RunsTest::systemFoldersRefuseTheRenameWhateverNamesThem_data()
{
    QTest::addColumn<QString>("folder"); // absolute, or "link:" + where a link in the scratch folder leads
    QTest::addColumn<bool>("refused");
    // Takes a subfolder that really exists, as their names differ between systems. The check below
    // stops here before constFirst() could be called on an empty list.
    const QStringList libraries = QDir(u"/usr/lib"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY(!libraries.isEmpty());
    QTest::newRow("/usr/bin") << u"/usr/bin"_s << true;
    QTest::newRow("/bin") << u"/bin"_s << true;
    QTest::newRow("/etc") << u"/etc"_s << true;
    QTest::newRow("/boot") << u"/boot"_s << true;
    QTest::newRow("a folder inside /usr/lib") << u"/usr/lib/"_s + libraries.constFirst() << true;
    // Leads to /usr/bin, although the spelling begins with /usr/share, which is not refused.
    QTest::newRow("spelt with a dot-dot") << u"/usr/share/../bin/."_s << true;
    QTest::newRow("a link to /usr/lib") << u"link:/usr/lib"_s << true;
    QTest::newRow("/usr/share") << u"/usr/share"_s << false;
    QTest::newRow("/tmp") << u"/tmp"_s << false;
    QTest::newRow("the scratch folder") << QString() << false;
    QTest::newRow("a link to the scratch folder") << u"link:."_s << false;
}

// The open folder is compared with the system's folders by identity, up to the root.
void RunsTest::systemFoldersRefuseTheRenameWhateverNamesThem()
{
    QFETCH(QString, folder);
    QFETCH(bool, refused);
    TestEnvironment env;
    // A row that names no folder means the scratch folder, whose path is known only once the test
    // runs.
    QString path = folder.isEmpty() ? env.folder() : folder;
    // mid(5) drops the prefix: "link:/usr/lib" leaves "/usr/lib", while "link:." stands for the
    // scratch folder itself.
    if (folder.startsWith(u"link:"_s)) {
        path = env.path(u"link"_s);
        const QString target = folder.mid(5) == u"."_s ? env.folder() : folder.mid(5);
        QVERIFY(QFile::link(target, path));
    }
    // Not every system has all of these folders, /boot for instance, so a missing one skips its
    // row and does not fail it.
    if (!QFileInfo(path).isDir())
        QSKIP(qPrintable(path + u" is no folder here"_s));
    // Asked by path here and through the open handle below; both ways must agree.
    QCOMPARE(isSystemFolder(path), refused);
    const Folder handle = Folder::open(path);
    QVERIFY(handle.isOpen());
    // The mask "exe" is invalid on purpose, so a refusal comes in either case and its text tells
    // which check spoke: the system folder's, which comes first, or the mask's where the folder is
    // an ordinary one.
    const std::optional<RenameRefusal> refusal = renameRefusal(handle, RunInputs{u"H"_s, u"_"_s, true, u"exe"_s, 0});
    QVERIFY(refusal);
    if (!refused) {
        QCOMPARE(refusal->message(InterfaceLanguage::English), u"Invalid mask!"_s);
        return;
    }
    QCOMPARE(refusal->message(InterfaceLanguage::English), u"System folder: its files are never renamed!"_s);
    QCOMPARE(refusal->message(InterfaceLanguage::Russian), u"Системный каталог: файлы в нём не переименовываются!"_s);
    QCOMPARE(int(refusal->control), int(RenameRefusal::Control::Edit1));
    QVERIFY(!refusal->inputsTaken());
}

void RunsTest::windowsSystemFoldersAreItsOwnAndProgramFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("system");
    QTest::newRow("the Windows folder") << u"C:/Windows"_s << true;
    QTest::newRow("inside it, other case") << u"c:/WINDOWS/System32"_s << true;
    QTest::newRow("with backslashes") << u"C:\\Program Files\\Vendor"_s << true;
    QTest::newRow("Program Files (x86)") << u"C:/Program Files (x86)/Varnex"_s << true;
    // Shares its first letters with C:/Windows, but a match has to end at a whole folder name.
    QTest::newRow("a name that only begins alike") << u"C:/WindowsPhotos"_s << false;
    QTest::newRow("the user's pictures") << u"C:/Users/Ann/Pictures"_s << false;
    QTest::newRow("another drive") << u"D:/Windows"_s << false;
}

// On Windows the system's folders are those its environment names, compared as it
// compares paths.
void RunsTest::windowsSystemFoldersAreItsOwnAndProgramFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, system);
    // An environment made up here lets the Windows rule be tested on other platforms as well.
    QProcessEnvironment windows;
    windows.insert(u"SystemRoot"_s, u"C:\\WINDOWS"_s);
    windows.insert(u"windir"_s, u"C:\\Windows"_s);
    windows.insert(u"ProgramFiles"_s, u"C:\\Program Files\\"_s);
    windows.insert(u"ProgramFiles(x86)"_s, u"C:\\Program Files (x86)"_s);
    const QStringList folders = windowsSystemFolders(windows);
    // windir repeats SystemRoot in another case, so one entry remains, in the first spelling.
    // Backslashes become slashes, and the one at the end of ProgramFiles is dropped.
    QCOMPARE(folders, (QStringList{u"C:/WINDOWS"_s, u"C:/Program Files"_s, u"C:/Program Files (x86)"_s}));
    QCOMPARE(liesInWindowsFolder(path, folders), system);
}

void RunsTest::previewOfItsOwnReadTakesTheOrderAndTheMask_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<EntryOrder>("order");
    QTest::addColumn<QStringList>("expected");
    // Compared as plain text, IMG_10 would come before IMG_2; by the value of the number the order
    // is 1, 2, 10.
    QTest::newRow("numbers by value")
        << QList<QByteArray>{"IMG_10.jpg", "IMG_2.jpg", "IMG_1.jpg"} << u"jpg"_s << EntryOrder::NameNumbers
        << QStringList{u"IMG_1.jpg...P_001.jpg - will rename"_s, u"IMG_2.jpg...P_002.jpg - will rename"_s,
                       u"IMG_10.jpg...P_003.jpg - will rename"_s,
                       u"Preview: 3 file(s) will be renamed, 0 skipped."_s};
    // c.txt matches neither member and is left out. b.JPG matches jpg whatever its case and takes
    // the mask's spelling, while a.jpeg keeps the longer ending.
    QTest::newRow("a list, each keeping its member")
        << QList<QByteArray>{"b.JPG", "a.jpeg", "c.txt"} << u"jpg;jpeg"_s << EntryOrder::Folder
        << QStringList{u"a.jpeg...P_001.jpeg - will rename"_s, u"b.JPG...P_002.jpg - will rename"_s,
                       u"Preview: 2 file(s) will be renamed, 0 skipped."_s};
    // P_003.jpeg already looks like a finished name, yet it is sorted and numbered with the rest
    // and becomes P_001.jpeg. That lets x10.jpeg be planned as P_003.jpeg, since the present
    // holder moves away.
    QTest::newRow("a list by value, a name of the series in its place")
        << QList<QByteArray>{"x10.jpeg", "x9.jpg", "P_003.jpeg"} << u"jpg;jpeg"_s << EntryOrder::NameNumbers
        << QStringList{u"P_003.jpeg...P_001.jpeg - will rename"_s, u"x9.jpg...P_002.jpg - will rename"_s,
                       u"x10.jpeg...P_003.jpeg - will rename"_s,
                       u"Preview: 3 file(s) will be renamed, 0 skipped."_s};
}

// A preview that reads the folder itself (no listing of the window to plan from) steps
// through the names in the chosen order, and each line's new name keeps the member of the
// list its old name ends in, as the rename would give it.
void RunsTest::previewOfItsOwnReadTakesTheOrderAndTheMask()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QString, mask);
    QFETCH(EntryOrder, order);
    QFETCH(QStringList, expected);
    Session s;
    s.create(names);
    PreviewSteps steps(Folder::open(s.env.folder()), s.env.folder(), u"P"_s, u"_"_s, mask, nullptr, order);
    s.runs.preview(steps);
    QCOMPARE(s.host.lines, expected);
    // The lines only foretell a rename, so the folder must hold as many entries as before.
    QCOMPARE(s.env.entries().size(), names.size());
}

void RunsTest::foresightIsNoRunAndGivesWay_data()
{
    QTest::addColumn<Cut>("cut"); // what starts at the preview's third yield
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("nothing") << Cut::Nothing
                             << QStringList{u"H_001.jpg...P_001.jpg - will rename"_s,
                                            u"H_002.jpg...P_002.jpg - will rename"_s,
                                            u"Preview: 2 file(s) will be renamed, 0 skipped."_s};
    // The listing replaces the preview's lines, and neither its remaining lines nor its summary
    // may follow.
    QTest::newRow("a listing") << Cut::Listing << QStringList{u"H_001.jpg"_s, u"H_002.jpg"_s};
    QTest::newRow("an undo") << Cut::Undo
                             << QStringList{u"H_002.jpg...b.jpg - Ok"_s, u"H_001.jpg...a.jpg - Ok"_s,
                                            u"2 file(s) were renamed, 0 skipped."_s};
}

// A preview leaves the flag, the active runs and the kept record as they are, and stops
// where something else takes the list over.
void RunsTest::foresightIsNoRunAndGivesWay()
{
    QFETCH(Cut, cut);
    QFETCH(QStringList, lines);
    Session s;
    s.create({"a.jpg", "b.jpg"});
    s.rename();
    bool seenAsARun = true;
    // Two actions, one inside the other: the first, at the preview's first yield, notes whether
    // anything looks as it does during a run, then plants the second two yields further on, at the
    // third.
    s.host.atYield[s.host.yields + 1] = [&] {
        seenAsARun = s.host.inProgress || s.runs.runActive() || !s.runs.canUndo() || s.host.following != 0;
        s.host.atYield[s.host.yields + 2] = [&] {
            if (cut == Cut::Listing)
                s.list();
            else if (cut == Cut::Undo)
                s.undo();
        };
    };
    s.preview();
    QVERIFY(!seenAsARun);
    QCOMPARE(s.host.lines, lines);
    // The earlier rename's record survives the preview and a listing; only the undo uses it up.
    QCOMPARE(s.runs.canUndo(), cut != Cut::Undo);
}

void RunsTest::foresightCutShortLetsGoOfItsFolder_data()
{
    QTest::addColumn<Cut>("cut");
    QTest::newRow("by a listing") << Cut::Listing;
    QTest::newRow("by a rename") << Cut::Rename;
}

// As a listing does: the newcomer runs inside the preview's yield, and the preview's folder
// and names are let go of before it starts.
void RunsTest::foresightCutShortLetsGoOfItsFolder()
{
    QFETCH(Cut, cut);
    Session s;
    s.create({"a.jpg"});
    s.env.createFolder("large");
    const QString large = s.env.path(u"large"_s);
    // Again one entry too many for a single stretch, so the preview yields while it is still
    // reading.
    for (int i = 0; i < MatchingEntryListing::EntriesPerRun + 1; ++i)
        s.env.createFile("large/" + QByteArray::number(i) + ".jpg");

    int openDuringPreview = -1;
    int openAfterwards = -1;
    // The newcomer works in the scratch folder, so what is counted on "large" at its first yield
    // can only be the preview's.
    s.host.atYield[s.host.yields + 1] = [&] {
        openDuringPreview = descriptorsOn(large);
        s.host.atYield[s.host.yields + 1] = [&] { openAfterwards = descriptorsOn(large); };
        if (cut == Cut::Listing)
            s.list();
        else
            s.rename();
    };
    // steps lives until the end of the test, so its destructor cannot be what closes the folder in
    // time: the preview has to let go of it as soon as it loses the list.
    PreviewSteps steps(Folder::open(large), large, u"P"_s, u"_"_s, u"jpg"_s);
    s.runs.preview(steps);
    // It matters only that the folder is open at this point, so no exact number of descriptors is
    // asked for.
    QVERIFY(openDuringPreview > 0);
    QCOMPARE(openAfterwards, 0);
}

// Nothing here needs a window, so the core application that this macro creates is enough.
QTEST_GUILESS_MAIN(RunsTest)
#include "tst_runs.moc"
