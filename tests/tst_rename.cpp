/*
 * Drives the rename, renumbering, preview and undo runs through the program's window over a
 * scratch folder, and compares the list's lines, the dialogs, the stored settings and the entries
 * left on disk. A test usually creates entries, opens the window on a prepared store, sets the
 * common name, arms an action for the confirmation or for a later moment of the run, and calls
 * `rename`, which returns when the run is over. Dialogs are scripted, while scoped shim modes,
 * mounts and a second process supply failures and rivals. The program's globals `Dir`, `Ext` and
 * `RenameInProgress` are shared by all tests, so set-up order matters.
 */
#include "app/Settings.h"
#include "app/runs/RenameRules.h"
#include "platform/DirectoryListing.h"
#include "platform/Folder.h"
#include "platform/FolderRunLock.h"
#include "platform/RenameJournal.h"
#include "platform/posix/PosixFolder.h"
#include "tests/support/FileSystemShimMode.h"
#include "tests/support/HeldByAnother.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/WindowSession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A window session with two helpers: one reads an entry's contents, the other injects an action
// into a run. Actions execute on the same thread, inside the event processing of the run, so they
// act between two of its steps.
struct Session : WindowSession {
    QByteArray contents(const QByteArray& name) const { return env.contents(name); }

    // Runs `act` at the first yield of the next run at which the log holds `loggedLines`
    // lines. Armed by the confirmation, so the listing shown before the run cannot set it off.
    void duringTheRun(int loggedLines, std::function<void()> act)
    {
        // This occupies the `whileConfirming` hook, so a test can use either this helper or a hook
        // of its own, not both. The count and the action are captured by value because the hook is
        // called after this function has returned.
        dialogs.whileConfirming = [this, loggedLines, act = std::move(act)] { whenTheListHolds(loggedLines, act); };
    }
};

} // namespace

// Qt Test calls the private slots in the order declared here; a slot ending in "_data" supplies
// the rows for the slot whose name it extends. The class sits in a source file with Q_OBJECT, so
// the .moc include at the end is needed for it to link.
class RenameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. The flag is a global, so a
    // test that stopped halfway could otherwise leave it set and make the next one look like a
    // second run.
    void init() { RenameInProgress = false; }

    void numbersHaveAtLeastThreeDigits_data();
    void numbersHaveAtLeastThreeDigits();
    void onlyAsciiCapitalsAreLowered();
    void renamesIntoTheNumberedSeries_data();
    void renamesIntoTheNumberedSeries();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void systemFolderRefusesEveryRun_data();
    void systemFolderRefusesEveryRun();
    void answeringNoChangesNothing();
    void confirmedRunStoresTheLoweredExtension();
    void storeErrorBeforeTheRunRenamesNothing();

    void entryAlreadyNamedAsItsNewNameIsSkipped();
    void secondRunNeverOverwrites();
    void numbersGrowPastThreeDigits();
    void namesFollowTheSeparatorSwitch_data();
    void namesFollowTheSeparatorSwitch();
    void undecodableAndFolderEntriesAreRenamed();

    void closeButtonCancelsTheRun();
    void shapesTheUserMadeAreLeftAlone_data();
    void shapesTheUserMadeAreLeftAlone();
    void shapesTheUserMadeAreLeftAloneOnRealMounts_data();
    void shapesTheUserMadeAreLeftAloneOnRealMounts();
    void noNameLongerThanTheSystemTakesOnAFileSystemThatWould();
    void whatTheRecoveryFinishesHasALine_data();
    void whatTheRecoveryFinishesHasALine();
    void aClaimWithoutItsProofIsLeftWithALine_data();
    void aClaimWithoutItsProofIsLeftWithALine();
    void noRecordNoTwoSteps_data();
    void noRecordNoTwoSteps();
    void aRunWaitsForAnotherOnTheSameFolder_data();
    void aRunWaitsForAnotherOnTheSameFolder();
    void folderReplacedAfterTheConfirmationIsLeftAlone_data();
    void folderReplacedAfterTheConfirmationIsLeftAlone();
    void listFollowsTheRunUnlessTheUserScrollsAway_data();
    void listFollowsTheRunUnlessTheUserScrollsAway();
    void countLineDescribesTheExtensionInTheBox_data();
    void countLineDescribesTheExtensionInTheBox();
    void renamePressedBeforeTheListingsFirstLineRuns();
    void aRenameReadsTheFolderAgainUnlessItIsProvenUnchanged_data();
    void aRenameReadsTheFolderAgainUnlessItIsProvenUnchanged();
    void aLargeListingsNamesAreNumberedAndUndoneAsAFreshReadWould();
    void aRenumberingTakesTheListingsNamesOnTheSameTerms();
};

// The values sit on both sides of each change of width: 9 and 10, 99 and 100. The last two show
// that three digits are a minimum and not a limit, as 1234 and 100000 keep all their digits.
void RenameTest::numbersHaveAtLeastThreeDigits_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    for (const auto& [n, text] : std::initializer_list<std::pair<int, const char*>>{{1, "001"},
                                                                                    {9, "009"},
                                                                                    {10, "010"},
                                                                                    {42, "042"},
                                                                                    {99, "099"},
                                                                                    {100, "100"},
                                                                                    {1234, "1234"},
                                                                                    {100000, "100000"}})
        QTest::newRow(text) << n << QString::fromLatin1(text);
}

void RenameTest::numbersHaveAtLeastThreeDigits()
{
    QFETCH(int, n);
    QFETCH(QString, text);
    QCOMPARE(FormatFileNumber(n), text);
    // The bytes a run renames to are those of the name it shows.
    for (const QString& separator : {QString(), QStringLiteral("_")}) {
        // Cyrillic letters take two bytes each in UTF-8, so a mix-up of characters and bytes in
        // the prepared form of the name would show here, where an ASCII name would hide it.
        const QString common = QStringLiteral("Отпуск ё");
        QCOMPARE(NumberedNames(common, separator, QStringLiteral("jpg")).nameOf(n),
                 fileSystemName(numberedName(common, separator, n, QStringLiteral("jpg"))));
    }
}

void RenameTest::onlyAsciiCapitalsAreLowered()
{
    QCOMPARE(lowerAsciiLetters(QStringLiteral("JPG")), QStringLiteral("jpg"));
    // A Unicode lowering such as QString::toLower would give "жпг mp3 äö"; here just the M of
    // "Mp3" may change.
    QCOMPARE(lowerAsciiLetters(QStringLiteral("ЖПГ Mp3 ÄÖ")), QStringLiteral("ЖПГ mp3 ÄÖ"));
}

// The rows with a panel click expect the summary in the language chosen during the run, not the
// stored one: the summary is worded when the run ends, the confirmation when it starts.
void RenameTest::renamesIntoTheNumberedSeries_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("panelClickedDuringTheRun");
    QTest::addColumn<QString>("summary");
    QTest::newRow("English") << QByteArray("0") << QByteArray() << QStringLiteral("2 file(s) were renamed, 0 skipped.");
    QTest::newRow("Russian") << QByteArray("1") << QByteArray()
                             << QStringLiteral("2 файла(ов) переименовано, 0 пропущено.");
    QTest::newRow("switched to Russian during the run")
        << QByteArray("0") << QByteArray("RusPanel") << QStringLiteral("2 файла(ов) переименовано, 0 пропущено.");
    QTest::newRow("switched to English during the run")
        << QByteArray("1") << QByteArray("EngPanel") << QStringLiteral("2 file(s) were renamed, 0 skipped.");
}

void RenameTest::renamesIntoTheNumberedSeries()
{
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, panelClickedDuringTheRun);
    QFETCH(QString, summary);
    Session s;
    s.env.createFile("IMG_7.JPG", "seven");
    s.env.createFile("IMG_8.JPG", "eight");
    s.openForRename("JPG", "_", "\"Language\"=dword:0000000" + language + "\r\n");
    s.setCommonName(QStringLiteral("Holiday"));
    // One logged line means that the first entry is done, so the panel is clicked between the
    // first entry and the summary.
    if (!panelClickedDuringTheRun.isEmpty())
        s.duringTheRun(1,
                       [&s, panelClickedDuringTheRun] { s.window().clickPanel(panelClickedDuringTheRun.constData()); });

    s.rename();

    // The confirmation is the one dialog of a successful run. Its title and text are compared with
    // the stored language, since the panel click comes after it was answered.
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Confirmation);
    QCOMPARE(s.dialogs.last().title,
             language == "1" ? QStringLiteral("Подтверждение") : QStringLiteral("Confirmation"));
    QCOMPARE(s.dialogs.last().text, language == "1" ? QStringLiteral("Переименовать все jpg-файлы?")
                                                    : QStringLiteral("Are you want to rename all jpg-files?"));
    // The folder holds "JPG" files and the box says "JPG", yet the new names and the confirmation
    // use "jpg": the run lowers the extension before it builds either.
    QCOMPARE(s.window().lines(),
             (QStringList{u"IMG_7.JPG...Holiday_001.jpg - Ok"_s, u"IMG_8.JPG...Holiday_002.jpg - Ok"_s, summary}));
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"Holiday_001.jpg", "Holiday_002.jpg"}));
    // The names alone would look right even if the two files had swapped numbers. The contents
    // show that IMG_7 got 001 and IMG_8 got 002.
    QCOMPARE(s.contents("Holiday_001.jpg"), QByteArray("seven"));
    QCOMPARE(s.contents("Holiday_002.jpg"), QByteArray("eight"));
    QVERIFY(!RenameInProgress);
}

// Each row gives the window's inputs and the one dialog they must lead to. An empty `focus` means
// that the focus stays on Edit1, where the test puts it before the run; otherwise it names the
// control that the refusal must move to.
void RenameTest::refusalsChangeNothing_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("separatorOn");
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<QString>("folder"); // relative to the scratch folder, or absolute
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("title"); // of the one box shown; a confirmation is answered No

    const QString english = u"Warning"_s;
    const QString russian = u"Предупреждение"_s;
    const QString mask = QStringLiteral("Invalid mask!");
    // Upper, lower and mixed case are all present because the refusal must not depend on case. The
    // match is on the whole extension: "exe" is refused here while "exe1" is renamed in another
    // test. The empty text, the slash and the wildcards are refused with the same message.
    for (const char* ext : {"EXE", "exe", "Com", "dll", "SYS", "vxd", "ini", "bin", "", "j/g", "*", "jp?"})
        QTest::newRow(qPrintable(QStringLiteral("extension '%1'").arg(QLatin1String(ext))))
            << QString::fromLatin1(ext) << "_" << true << "Holiday"
            << "" << mask << "ExtBox" << english;
    QTest::newRow("separator *") << "jpg"
                                 << "*" << true << "Holiday"
                                 << ""
                                 << "Invalid separator!"
                                 << "Edit3" << english;
    QTest::newRow("separator /") << "jpg"
                                 << "/" << true << "Holiday"
                                 << ""
                                 << "Invalid separator!"
                                 << "Edit3" << english;
    QTest::newRow("stored separator with /") << "jpg"
                                             << "a/" << true << "Holiday"
                                             << ""
                                             << "Invalid separator!"
                                             << "Edit3" << english;
    QTest::newRow("name leaving the folder") << "jpg"
                                             << "_" << true << "../Holiday"
                                             << ""
                                             << "Invalid name!"
                                             << "Edit2" << english;
    QTest::newRow("nothing listed") << "txt"
                                    << "_" << true << "Holiday"
                                    << ""
                                    << "txt-file(s) in selected folder not found!"
                                    << "ExtBox" << english;
    // The warning names the extension as typed, placeholders and all.
    QTest::newRow("nothing listed, '%' in the extension") << "%2%1"
                                                          << "_" << true << "Holiday"
                                                          << ""
                                                          << "%2%1-file(s) in selected folder not found!"
                                                          << "ExtBox" << english;
    QTest::newRow("root folder") << "jpg"
                                 << "_" << true << "Holiday"
                                 << "/"
                                 << "Folder not found!"
                                 << "" << english;
    QTest::newRow("missing folder") << "jpg"
                                    << "_" << true << "Holiday"
                                    << "gone"
                                    << "Folder not found!"
                                    << "" << english;

    QTest::newRow("Russian: extension 'exe'") << "exe"
                                              << "_" << true << "Holiday"
                                              << ""
                                              << "Недопустимая маска файлов!"
                                              << "ExtBox" << russian;
    QTest::newRow("Russian: separator *") << "jpg"
                                          << "*" << true << "Holiday"
                                          << ""
                                          << "Недопустимый разделитель в имени файла!"
                                          << "Edit3" << russian;
    QTest::newRow("Russian: name leaving the folder") << "jpg"
                                                      << "_" << true << "../Holiday"
                                                      << ""
                                                      << "Недопустимое имя группы файлов!"
                                                      << "Edit2" << russian;
    QTest::newRow("Russian: nothing listed") << "txt"
                                             << "_" << true << "Holiday"
                                             << ""
                                             << "txt-файлы в выбранном каталоге не найдены!"
                                             << "ExtBox" << russian;
    QTest::newRow("Russian: missing folder") << "jpg"
                                             << "_" << true << "Holiday"
                                             << "gone"
                                             << "Каталог задан неверно!"
                                             << "" << russian;
    QTest::newRow("answered No") << "jpg"
                                 << "_" << true << "Holiday"
                                 << ""
                                 << "Are you want to rename all jpg-files?"
                                 << "" << u"Confirmation"_s;
    QTest::newRow("Russian: answered No") << "jpg"
                                          << "_" << true << "Holiday"
                                          << ""
                                          << "Переименовать все jpg-файлы?"
                                          << "" << u"Подтверждение"_s;
}

void RenameTest::refusalsChangeNothing()
{
    QFETCH(QString, ext);
    QFETCH(QString, separator);
    QFETCH(bool, separatorOn);
    QFETCH(QString, commonName);
    QFETCH(QString, folder);
    QFETCH(QString, warning);
    QFETCH(QString, focus);
    QFETCH(QString, title);
    // The expected title tells both the language and the kind of dialog, so the rows need no
    // columns for them. "Подтверждение", for example, stands for a Russian window with a
    // confirmation that is answered No.
    const bool russian = title == u"Предупреждение"_s || title == u"Подтверждение"_s;
    const bool confirmation = title == u"Confirmation"_s || title == u"Подтверждение"_s;
    Session s;
    s.env.createFile("a.jpg", "a");
    s.env.createFile("b.jpg", "b");
    s.openForRename("jpg", "_", russian ? "\"Language\"=dword:00000001\r\n" : "");
    WindowProbe window = s.window();
    const QStringList listed = window.lines();
    if (ext == QLatin1String("txt") || ext.startsWith(QLatin1Char('%'))) { // rows of an empty list
        window.typeExtension(ext);
    } else {
        window.extBox()->setProgramText(ext);
    }
    window.edit(3)->setText(separator);
    window.separatorCheck()->setChecked(separatorOn);
    window.edit(2)->setText(commonName);
    // The global is set directly, so the window's folder line plays no part. A leading slash is
    // taken as an absolute path; "gone" becomes a path inside the scratch folder that does not
    // exist.
    if (!folder.isEmpty())
        Dir = folder.startsWith(QLatin1Char('/')) ? folder : s.env.path(folder);
    // The focus is parked on a control that no row names in `focus`, so a move to ExtBox, Edit2 or
    // Edit3 can only come from the refusal.
    window.edit(1)->setFocus();
    // The snapshots of the store and the list, and the clearing of the dialogs, come after all the
    // set-up. Taken earlier, they would count changes made by the preparation as changes made by
    // the run.
    const QByteArray storedBefore = s.env.storeText();
    const QStringList listBefore = window.lines();
    s.dialogs.clear();
    if (confirmation)
        s.dialogs.answerNextConfirmation(false);

    s.rename();

    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().kind,
             confirmation ? ScriptedDialogs::Shown::Confirmation : ScriptedDialogs::Shown::Warning);
    QCOMPARE(s.dialogs.last().title, title);
    QCOMPARE(s.dialogs.last().text, warning);
    // This holds for the confirmation rows too: an answer of No must leave the store as it was,
    // although the separator, the name and the extension in the window may differ from what is
    // stored.
    QCOMPARE(s.env.storeText(), storedBefore);
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"a.jpg", "b.jpg"}));
    QCOMPARE(window.lines(), listBefore);
    QWidget* focused = window.designedControl(s.form->focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), focus.isEmpty() ? QStringLiteral("Edit1") : focus);
    Q_UNUSED(listed);
}

// Five runs in two languages give ten rows. The run's name is also what the test compares to
// choose the call; its last branch is the undo, so a name added here without a branch there would
// run the undo.
void RenameTest::systemFolderRefusesEveryRun_data()
{
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<bool>("russian");
    for (const char* run : {"rename", "renumbering", "preview", "renumbering's preview", "undo"})
        for (const bool russian : {false, true})
            QTest::addRow("%s, %s", run, russian ? "Russian" : "English") << QByteArray(run) << russian;
}

// The system's own files have no extension for the mask's refusal to catch ("ls"), so the
// folder protects them: every run refuses there as a wrong mask is refused, before the
// confirmation, saving nothing, with the focus on the folder line. Should the refusal fail,
// the mask matches nothing and a confirmation is answered No, so nothing is renamed.
void RenameTest::systemFolderRefusesEveryRun()
{
    QFETCH(QByteArray, run);
    QFETCH(bool, russian);
    Session s;
    const QString photos = s.env.path(u"photos"_s);
    s.env.createFolder("photos");
    // The temporary QFile creates an empty file when it is opened and closes it when the statement
    // ends.
    for (const char* name : {"a.jpg", "b.jpg"})
        QVERIFY(QFile(photos + u'/' + QLatin1String(name)).open(QIODevice::WriteOnly));
    // The undo needs a finished run to take back, so it alone starts with an extension that has
    // files. The other runs use one that is not expected to match anything in the system folder.
    s.openForRename(run == "undo" ? "jpg" : "varnex-none", "_", russian ? "\"Language\"=dword:00000001\r\n" : "");
    WindowProbe window = s.window();
    Dir = u"/usr/bin"_s;
    if (run == "undo") {
        // A run's folder that a link to /usr/bin has taken the place of since.
        Dir = photos;
        // `Dir` was changed behind the window's back, so the listing is refreshed before the run
        // that the undo is to take back.
        s.form->ExtChange();
        s.setCommonName(u"H"_s);
        s.rename();
        // The second numbered file shows that the run went through both entries. Were nothing
        // renamed, the undo would have nothing to take back and the refusal would not be what is
        // tested.
        QVERIFY(QFile::exists(photos + u"/H_002.jpg"_s));
        // The order matters: the renamed folder moves aside first, which frees its path for the
        // link. From then on the path recorded by the run leads to the system folder, while its
        // files lie in "photos.moved".
        QVERIFY(QFile::rename(photos, photos + u".moved"_s));
        QVERIFY(QFile::link(u"/usr/bin"_s, photos));
    }
    // The focus starts on another control, so finding it on the folder line at the end proves that
    // the refusal moved it there.
    window.edit(2)->setFocus();
    const QByteArray storedBefore = s.env.storeText();
    s.dialogs.clear();
    // Two answers are queued so that even a run that asked twice would be declined both times.
    for (int answer = 0; answer < 2; ++answer)
        s.dialogs.answerNextConfirmation(false);

    if (run == "rename")
        s.rename();
    else if (run == "renumbering")
        s.form->RenumberFiles();
    else if (run == "preview")
        s.form->PreviewRename();
    else if (run == "renumbering's preview")
        s.form->PreviewRenumbering();
    else
        s.form->UndoRename();

    // One dialog, and that a warning, shows that the refusal came before the confirmation and that
    // none of the queued answers was used.
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Warning);
    QCOMPARE(s.dialogs.last().title, russian ? u"Предупреждение"_s : u"Warning"_s);
    QCOMPARE(s.dialogs.last().text, russian ? u"Системный каталог: файлы в нём не переименовываются!"_s
                                            : u"System folder: its files are never renamed!"_s);
    QCOMPARE(s.env.storeText(), storedBefore);
    QCOMPARE(window.designedControl(s.form->focusWidget()), window.edit(1));
    if (run == "undo") {
        // Removing a symbolic link by name removes the link and leaves the folder it points to.
        // The moved files must still carry their new names: the undo has neither followed the link
        // nor gone after the folder under its new path.
        QVERIFY(QFile::remove(photos));
        QCOMPARE(QDir(photos + u".moved"_s).entryList(QDir::Files), (QStringList{u"H_001.jpg"_s, u"H_002.jpg"_s}));
    }
}

void RenameTest::answeringNoChangesNothing()
{
    Session s;
    s.env.createFile("a.jpg");
    s.openForRename("jpg", "_", "\"Language\"=dword:00000001\r\n");
    // The box ends up on a different spelling from the stored "jpg". A confirmed run would store
    // the lowered extension; after No neither this spelling nor the earlier "Exe1" may reach the
    // store, and the list must still show the plain entry.
    s.window().extBox()->setProgramText(QStringLiteral("Exe1"));
    s.window().extBox()->setProgramText(QStringLiteral("JPG"));
    const QByteArray storedBefore = s.env.storeText();
    s.dialogs.answerNextConfirmation(false);

    s.rename();

    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Confirmation);
    QCOMPARE(s.dialogs.last().title, QStringLiteral("Подтверждение"));
    QCOMPARE(s.env.storeText(), storedBefore);
    QCOMPARE(s.window().lines(), QStringList{u"a.jpg"_s});
    QCOMPARE(s.env.entries(), QList<QByteArray>{"a.jpg"});
}

// The file is "a.exe1" and the extension "Exe1", so the match ignores case. The confirmed run
// lowers the extension in three places that must agree: the new name, the stored value and the
// global `Ext`.
void RenameTest::confirmedRunStoresTheLoweredExtension()
{
    Session s;
    s.env.createFile("a.exe1");
    s.openForRename("Exe1");
    s.setCommonName(QStringLiteral("n"));
    s.rename();
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Confirmation);
    QCOMPARE(s.env.entries(), QList<QByteArray>{"n_001.exe1"});
    QCOMPARE(storedValue(s.env.storeText(), "Ext"), QByteArray("\"exe1\""));
    QCOMPARE(Ext, QStringLiteral("exe1"));
}

void RenameTest::storeErrorBeforeTheRunRenamesNothing()
{
    Session s;
    s.env.createFile("a.jpg", "a");
    s.env.createFile("b.jpg", "b");
    s.openForRename("jpg");
    s.setCommonName(QStringLiteral("n"));
    QTemporaryDir elsewhere;
    // A regular file stands where the settings folder should be, so nothing can be created below
    // it and the save fails whatever the user's rights, root included.
    const QString blocker = elsewhere.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // This comes after the window was opened, so the store loads normally and just the save made
    // by the run meets the blocked path.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker)); // the next save fails

    s.rename();

    // The save comes after the confirmation and before the first rename. One confirmation followed
    // by an error about the stored values, with the list and the folder untouched, pins that
    // order.
    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Confirmation), 1);
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Error);
    QCOMPARE(s.dialogs.last().text, QStringLiteral("Failed to set data for 'Dir'"));
    QCOMPARE(s.window().lines(), (QStringList{u"a.jpg"_s, u"b.jpg"_s}));
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"a.jpg", "b.jpg"}));
    QVERIFY(!RenameInProgress);
}

// An entry that already has the name its position calls for is skipped but still uses up its
// number. Holiday_001.jpg is first and keeps 001, so x.jpg gets 002 rather than being tried on
// 001.
void RenameTest::entryAlreadyNamedAsItsNewNameIsSkipped()
{
    Session s;
    s.env.createFile("Holiday_001.jpg", "first");
    s.env.createFile("x.jpg", "second");
    s.openForRename("jpg");
    s.setCommonName(QStringLiteral("Holiday"));
    s.rename();
    QCOMPARE(s.window().lines(),
             (QStringList{u"Holiday_001.jpg...Holiday_001.jpg - Skip"_s, u"x.jpg...Holiday_002.jpg - Ok"_s,
                          u"1 file(s) were renamed, 1 skipped."_s}));
    QCOMPARE(s.contents("Holiday_001.jpg"), QByteArray("first"));
    QCOMPARE(s.contents("Holiday_002.jpg"), QByteArray("second"));
}

void RenameTest::secondRunNeverOverwrites()
{
    Session s;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        s.env.createFile(name, name);
    s.openForRename("jpg");
    s.setCommonName(QStringLiteral("Holiday"));
    s.rename();
    // After the first run a, b and c are Holiday_001 to Holiday_003. The new file sorts before
    // them, so each entry now wants the name its successor still holds: 0.jpg wants 001, 001 wants
    // 002, 002 wants 003, all taken. The last wants 004, which is free.
    s.env.createFile("0.jpg", "0.jpg");
    s.rename();

    QCOMPARE(s.window().lines(),
             (QStringList{u"0.jpg...Holiday_001.jpg - Skip"_s, u"Holiday_001.jpg...Holiday_002.jpg - Skip"_s,
                          u"Holiday_002.jpg...Holiday_003.jpg - Skip"_s, u"Holiday_003.jpg...Holiday_004.jpg - Ok"_s,
                          u"1 file(s) were renamed, 3 skipped."_s}));
    // Skipped entries are not tried again after a later rename has freed a name. Holiday_003.jpg
    // is free at the end, and Holiday_002.jpg, which wanted it, stays where it is.
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"0.jpg", "Holiday_001.jpg", "Holiday_002.jpg", "Holiday_004.jpg"}));
    QCOMPARE(s.contents("0.jpg"), QByteArray("0.jpg"));
    QCOMPARE(s.contents("Holiday_001.jpg"), QByteArray("a.jpg"));
    QCOMPARE(s.contents("Holiday_002.jpg"), QByteArray("b.jpg"));
    QCOMPARE(s.contents("Holiday_004.jpg"), QByteArray("c.jpg"));
}

void RenameTest::numbersGrowPastThreeDigits()
{
    Session s;
    // The numbers run from 1000 to 1149, all of four digits, so sorting by name gives the same
    // order as counting. With numbers of different widths the lines checked below would belong to
    // other files.
    for (int i = 0; i < 150; ++i)
        s.env.createFile(QByteArray("f") + QByteArray::number(1000 + i) + ".txt");
    s.openForRename("txt");
    s.setCommonName(QStringLiteral("n"));
    s.rename();
    const QStringList lines = s.window().lines();
    QCOMPARE(lines.size(), 151);
    QCOMPARE(lines.at(0), QStringLiteral("f1000.txt...n_001.txt - Ok"));
    QCOMPARE(lines.at(98), QStringLiteral("f1098.txt...n_099.txt - Ok"));
    QCOMPARE(lines.at(99), QStringLiteral("f1099.txt...n_100.txt - Ok"));
    QCOMPARE(lines.at(149), QStringLiteral("f1149.txt...n_150.txt - Ok"));
    QCOMPARE(lines.at(150), QStringLiteral("150 file(s) were renamed, 0 skipped."));
}

// With the switch off the separator is neither checked nor used: "*" passes here, while the
// refusals test shows the same text refused with the switch on. The expected names are given in
// the order of the entries, which is not always their sorted order.
void RenameTest::namesFollowTheSeparatorSwitch_data()
{
    QTest::addColumn<bool>("separatorOn");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<bool>("toggledAfterTheFirstEntry");
    QTest::addColumn<QList<QByteArray>>("newNames"); // of a.txt and b.txt
    QTest::newRow("off, empty name") << false << "_"
                                     << "" << false << QList<QByteArray>{"001.txt", "002.txt"};
    QTest::newRow("off, '*' not checked") << false << "*"
                                          << "n" << false << QList<QByteArray>{"n001.txt", "n002.txt"};
    QTest::newRow("on, empty separator") << true << ""
                                         << "n" << false << QList<QByteArray>{"n001.txt", "n002.txt"};
    QTest::newRow("on, blank") << true << " "
                               << "n" << false << QList<QByteArray>{"n 001.txt", "n 002.txt"};
    QTest::newRow("on, cyrillic") << true << "ж"
                                  << "Отпуск" << false << QList<QByteArray>{"Отпускж001.txt", "Отпускж002.txt"};
    // The switch is read afresh for every entry.
    QTest::newRow("on, switched off during the run") << true << "_"
                                                     << "H" << true << QList<QByteArray>{"H_001.txt", "H002.txt"};
    QTest::newRow("off, switched on during the run") << false << "_"
                                                     << "H" << true << QList<QByteArray>{"H001.txt", "H_002.txt"};
}

void RenameTest::namesFollowTheSeparatorSwitch()
{
    QFETCH(bool, separatorOn);
    QFETCH(QString, separator);
    QFETCH(QString, commonName);
    QFETCH(bool, toggledAfterTheFirstEntry);
    QFETCH(QList<QByteArray>, newNames);
    Session s;
    s.env.createFile("a.txt");
    s.env.createFile("b.txt");
    s.openForRename("txt");
    s.window().separatorCheck()->setChecked(separatorOn);
    s.window().edit(3)->setText(separator);
    s.setCommonName(commonName);
    // The click comes once the first entry has its line, so a.txt is named by the old state of the
    // switch and b.txt by the new one.
    if (toggledAfterTheFirstEntry)
        s.duringTheRun(1, [&s] { QTest::mouseClick(s.window().separatorCheck(), Qt::LeftButton); });
    s.rename();
    // The folder's names are compared in sorted order, and "0" sorts before "_". For H_001.txt and
    // H002.txt that puts the second entry's name first. The lines below use the unsorted list,
    // because the log follows the entries.
    QList<QByteArray> sorted = newNames;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(s.env.entries(), sorted);
    const QStringList lines = s.window().lines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("a.txt...") + QString::fromUtf8(newNames[0]) + QStringLiteral(" - Ok"));
    QCOMPARE(lines.at(1), QStringLiteral("b.txt...") + QString::fromUtf8(newNames[1]) + QStringLiteral(" - Ok"));
    // One mouse click inverts the box, so its final state differs from the initial one exactly in
    // the rows that toggle it.
    QCOMPARE(s.window().separatorCheck()->isChecked(), separatorOn != toggledAfterTheFirstEntry);
}

void RenameTest::undecodableAndFolderEntriesAreRenamed()
{
    Session s;
    // The bytes FF and FE cannot occur in UTF-8, so this name has no text form and the list shows
    // it with escapes. The rename must work on the bytes: the escaped text is not the name of any
    // entry.
    s.env.createFile("\xff\xfe.jpg", "bytes");
    // A folder whose name ends in the extension counts as an entry and takes a number like a file.
    s.env.createFolder("old.jpg");
    s.openForRename("jpg");
    s.setCommonName(QStringLiteral("n"));
    s.rename();
    QCOMPARE(s.window().lines(),
             (QStringList{u"old.jpg...n_001.jpg - Ok"_s, QStringLiteral("\\xFF\\xFE.jpg...n_002.jpg - Ok"),
                          u"2 file(s) were renamed, 0 skipped."_s}));
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"n_001.jpg", "n_002.jpg"}));
    QCOMPARE(s.contents("n_002.jpg"), QByteArray("bytes"));
}

void RenameTest::closeButtonCancelsTheRun()
{
    Session s;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        s.env.createFile(name);
    s.openForRename("jpg");
    s.form->show();
    s.setCommonName(QStringLiteral("n"));
    // The flag starts as true, so the check below also fails if the callback has not run at all.
    bool closedDuringRun = true;
    s.dialogs.whileConfirming = [&s, &closedDuringRun] {
        // The zero timer is set while the confirmation is open but fires when events are next
        // processed. By then the confirmation has returned, so both the close and the click meet a
        // run in progress.
        QTimer::singleShot(0, [&s, &closedDuringRun] {
            // Closing the window is refused while a run is active. The button, pressed during a
            // run, cancels it instead.
            closedDuringRun = s.form->close();
            s.window().button("CloseButton")->click();
        });
    };
    s.rename();

    QVERIFY(!closedDuringRun);
    QVERIFY(s.form->isVisible());
    // The cancel comes before the first rename. The entries were already collected, so each one
    // still gets its line, marked as skipped, and the summary counts all three.
    QCOMPARE(s.window().lines(), (QStringList{u"a.jpg...n_001.jpg - Skip"_s, u"b.jpg...n_002.jpg - Skip"_s,
                                              u"c.jpg...n_003.jpg - Skip"_s, u"0 file(s) were renamed, 3 skipped."_s}));
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"a.jpg", "b.jpg", "c.jpg"}));
    QVERIFY(!RenameInProgress);
    // With the run over, the same button closes the window.
    s.window().button("CloseButton")->click();
    QVERIFY(!s.form->isVisible());
}

// Each row is something that can happen to the folder's path while the question is on the screen.
// The two replacements contain a jpg file of their own, so a run that followed the path would
// rename it and be noticed.
void RenameTest::folderReplacedAfterTheConfirmationIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("replacement");
    QTest::newRow("by a link to another folder") << QByteArray("link");
    QTest::newRow("by another folder") << QByteArray("folder");
    QTest::newRow("moved away") << QByteArray("nothing");
    QTest::newRow("removed") << QByteArray("removed");
}

// The folder the checks passed for is the one renamed in, or none: whatever takes its path
// after the confirmation is left alone, and so is the folder itself under its new path.
void RenameTest::folderReplacedAfterTheConfirmationIsLeftAlone()
{
    QFETCH(QByteArray, replacement);
    Session s;
    s.env.createFolder("work");
    s.env.createFolder("elsewhere");
    s.env.createFile("work/a.jpg", "a");
    s.env.createFile("elsewhere/b.jpg", "b");
    const QByteArray work = QFile::encodeName(s.env.path(QStringLiteral("work")));
    s.env.writeStoreValues("\"Dir\"=\"" + work + "\"\r\n\"Ext\"=\"jpg\"\r\n");
    // The window is created by hand after the store is written, so that it starts on the
    // sub-folder "work". The scratch folder itself stays outside and can hold the moved folder and
    // the decoy.
    s.form = std::make_unique<TForm1>(&s.dialogs);
    s.setCommonName(QStringLiteral("n"));
    s.dialogs.whileConfirming = [&] {
        if (replacement == "removed") {
            // A folder must be empty before rmdir takes it, hence the file goes first.
            QVERIFY(QFile::remove(s.env.path(QStringLiteral("work/a.jpg"))));
            QVERIFY(QDir().rmdir(QFile::decodeName(work)));
            return;
        }
        QVERIFY(::rename(work.constData(), (work + ".moved").constData()) == 0);
        // The link's target is relative and is resolved from the folder that holds the link, so
        // "elsewhere" means the scratch folder's sub-folder of that name.
        if (replacement == "link")
            QVERIFY(::symlink("elsewhere", work.constData()) == 0);
        else if (replacement == "folder")
            s.env.createFolder("work");
        if (replacement == "folder")
            s.env.createFile("work/c.jpg", "c");
    };
    s.rename();

    // No entry is listed, not even as skipped: the run stops before it collects names. After a
    // cancel of collected entries, by contrast, each one has a Skip line.
    QCOMPARE(s.window().lines(), QStringList{u"0 file(s) were renamed, 0 skipped."_s});
    // In the "removed" row the file was deleted by the test itself, so there is nothing to read
    // back.
    if (replacement != "removed")
        QCOMPARE(s.contents("work.moved/a.jpg"), QByteArray("a"));
    QCOMPARE(s.contents("elsewhere/b.jpg"), QByteArray("b"));
    if (replacement == "folder")
        QCOMPARE(s.contents("work/c.jpg"), QByteArray("c"));
    QVERIFY(!RenameInProgress);
}

namespace {

// Every entry of the folder and of its sub-folder "album" by inode: its names (sorted) and
// what it holds (a link: where it points).
QMap<ino_t, std::pair<QList<QByteArray>, QByteArray>> namesByInode(const TestEnvironment& env)
{
    // A rename leaves the inode number alone, so the key identifies an entry across the run. Hard
    // links share an inode and therefore one record with several names, which is how a lost or
    // added link becomes visible.
    QMap<ino_t, std::pair<QList<QByteArray>, QByteArray>> found;
    const auto add = [&](const QByteArray& name) {
        const QByteArray path = QFile::encodeName(env.path(QFile::decodeName(name)));
        struct stat info {};
        // With lstat a symbolic link is recorded as itself; stat would follow it and credit its
        // name to the target's inode.
        if (::lstat(path.constData(), &info) != 0)
            return;
        auto& [names, held] = found[info.st_ino];
        names.append(name);
        // Names are kept sorted so that two maps compare equal whatever order the folder was read
        // in.
        std::sort(names.begin(), names.end());
        if (S_ISLNK(info.st_mode)) {
            char target[256] = {};
            // readlink does not terminate its result, so the length it returns is used. A failure
            // returns -1, which becomes an empty target. The limit of 255 leaves the last byte of
            // the buffer unused.
            held = "-> " + QByteArray(target, int(std::max<ssize_t>(0, ::readlink(path.constData(), target, 255))));
        } else if (S_ISREG(info.st_mode)) {
            // The mask 07777 keeps the sticky bit along with the permissions, so a file of mode
            // 01000 is recorded as "1000" and losing that bit is noticed. Folders get no text here
            // and are compared by name alone.
            held = env.contents(name) + " mode " + QByteArray::number(info.st_mode & 07777, 8);
        }
    };
    for (const QByteArray& name : env.entries())
        add(name);
    // The run works on the scratch folder, not on "album". Reading it too shows whether a hard
    // link that lives there survives.
    for (const QString& name : QDir(env.path(QStringLiteral("album"))).entryList(QDir::Files | QDir::System))
        add("album/" + QFile::encodeName(name));
    return found;
}

// The mode is set after the creation because the mode given at creation is reduced by the
// process's umask.
void makeFile(const TestEnvironment& env, const char* name, const QByteArray& contents, mode_t mode)
{
    env.createFile(name, contents);
    QVERIFY(::chmod(QFile::encodeName(env.path(QString::fromLatin1(name))).constData(), mode) == 0);
}

void linkFile(const TestEnvironment& env, const char* existing, const char* name)
{
    QVERIFY(::link(QFile::encodeName(env.path(QString::fromLatin1(existing))).constData(),
                   QFile::encodeName(env.path(QString::fromLatin1(name))).constData())
            == 0);
}

// Shapes users make, among three plain pictures: on a file system that renames in two steps,
// the first two are what a rename killed midway leaves, but nothing recorded them.
void addShapeRows(const QList<std::pair<const char*, QByteArray>>& fileSystems)
{
    // Every shape is paired with every file system: seven shapes on three systems give 21 rows.
    // The texts double as the keys that makeShape compares; a text it does not know would leave
    // the three plain files alone. What "refusals" holds is up to the caller: shim modes, or the
    // file system to mount.
    QTest::addColumn<QByteArray>("shape");
    QTest::addColumn<QByteArray>("refusals");
    for (const auto& [fileSystem, refusals] : fileSystems) {
        for (const char* shape : {"a photo also linked as favourite.jpg", "a series name linked to IMG_1.jpg",
                                  "three names, one in another folder", "empty file with mode 01000",
                                  "01000 file with two links", "symbolic link", "names differing only in case"})
            QTest::addRow("%s: %s", fileSystem, shape) << QByteArray(shape) << refusals;
    }
}

void makeShape(const TestEnvironment& env, const QByteArray& shape)
{
    // The plain files give the run ordinary work around the shape, so a step that goes wrong for
    // the shape can also be seen to disturb its neighbours.
    env.createFile("a.jpg", "a");
    env.createFile("b.jpg", "b");
    env.createFile("c.jpg", "c");
    env.createFolder("album");
    if (shape == "a photo also linked as favourite.jpg") {
        // The shape uses the name that the run wants for its first entry, and has a second link to
        // the same inode. A rename by hard link passes through just this state: new name made, old
        // name not yet removed.
        env.createFile("Holiday_001.jpg", "photo");
        linkFile(env, "Holiday_001.jpg", "favourite.jpg");
    } else if (shape == "a series name linked to IMG_1.jpg") {
        env.createFile("IMG_1.jpg", "photo");
        linkFile(env, "IMG_1.jpg", "Holiday_001.jpg");
    } else if (shape == "three names, one in another folder") {
        env.createFile("Holiday_003.jpg", "photo");
        linkFile(env, "Holiday_003.jpg", "keep3.jpg");
        linkFile(env, "Holiday_003.jpg", "album/keep3.jpg");
    } else if (shape == "empty file with mode 01000") {
        // Empty with mode 01000 is exactly how the placeholder of a two-step rename looks. Here no
        // journal entry speaks of it, so it has to be treated as the user's file.
        makeFile(env, "Holiday_002.jpg", "", S_ISVTX);
    } else if (shape == "01000 file with two links") {
        makeFile(env, "Holiday_002.jpg", "", S_ISVTX);
        linkFile(env, "Holiday_002.jpg", "spare.jpg");
    } else if (shape == "symbolic link") {
        // The link points at b.jpg, which the run renames. The text of the link must stay as it is
        // even though its target then has another name.
        QVERIFY(::symlink("b.jpg", QFile::encodeName(env.path(QStringLiteral("Holiday_002.jpg"))).constData()) == 0);
    } else if (shape == "names differing only in case") {
        // Four files whose names differ in pairs only by case, each with its own contents, so an
        // entry taken for its twin would show in the map.
        env.createFile("Holiday_001.jpg", "lower");
        env.createFile("HOLIDAY_001.JPG", "upper");
        env.createFile("img_1.jpg", "small");
        env.createFile("IMG_1.JPG", "capital");
    }
}

// Runs the rename "Holiday" over the folder and checks that every name changed is one the
// run's own list says it renamed, and nothing else: no name removed, none added, no
// contents, link or mode changed, and no line but the entries' and the summary.
void renameAndVerifyOnlyTheRunsRenames(Session& s, const QByteArray& refusals)
{
    // The snapshot is taken before the run and then edited by what the list claims. Any change the
    // list does not mention leaves a difference in the final comparison.
    auto expected = namesByInode(s.env);
    s.openForRename("jpg");
    s.setCommonName(u"Holiday"_s);
    {
        // The shim's refusals end with this block, so they affect the run but not the reading of
        // the folder afterwards.
        const FileSystemShimMode refusing(refusals);
        s.rename();
    }
    const QStringList lines = s.window().lines();
    QVERIFY(!lines.isEmpty());
    // The last line is the summary and is left out. Every other line must end as an entry's line
    // does; a notice about a recovery would fail here, because nothing was interrupted.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString& line = lines.at(i);
        QVERIFY2(line.endsWith(u" - Ok"_s) || line.endsWith(u" - Skip"_s), qPrintable(line));
        if (!line.endsWith(u" - Ok"_s))
            continue;
        const QByteArray from = line.section(u"..."_s, 0, 0).toUtf8();
        // For "a.jpg...Holiday_001.jpg - Ok" the first part is the old name, the rest is
        // "Holiday_001.jpg - Ok", and cutting the five characters of " - Ok" leaves the new name.
        const QByteArray to = line.section(u"..."_s, 1).chopped(5).toUtf8();
        // The renames are replayed in the order of the list, so a name freed by one line can be
        // taken by a later one, as happened on disk. Skipped lines change nothing. Had a rename
        // replaced another entry, that entry would still be in the expected map and missing from
        // the folder.
        for (auto& [names, held] : expected) {
            if (const qsizetype at = names.indexOf(from); at >= 0) {
                names[at] = to;
                std::sort(names.begin(), names.end());
            }
        }
    }
    QCOMPARE(namesByInode(s.env), expected);
}

} // namespace

// A run removes or renames nothing but what it lists as renamed, whatever shapes the user's
// names have, on every file system: a shape is never taken for the trace of an interrupted
// run, as only the program's own record tells it made one.
void RenameTest::shapesTheUserMadeAreLeftAlone_data()
{
    // The first row makes no refusals and shows the plain behaviour of the scratch folder. The
    // other two take away first the rename that refuses an existing target, then hard links as
    // well, which leaves the placeholder as the way to claim a name.
    addShapeRows({{"ext4 or tmpfs", ""},
                  {"NFS (no RENAME_NOREPLACE)", "no-noreplace"},
                  {"FAT through FUSE (no hard links either)", "no-noreplace,no-links"}});
}

void RenameTest::shapesTheUserMadeAreLeftAlone()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    QFETCH(QByteArray, shape);
    QFETCH(QByteArray, refusals);
    Session s;
    makeShape(s.env, shape);
    renameAndVerifyOnlyTheRunsRenames(s, refusals);
}

// The same on real file systems: overlayfs honours RENAME_NOREPLACE, so nothing there is
// ever renamed in two steps and nothing is looked for; ntfs-3g refuses it (EINVAL), so every
// file is renamed by a hard link, recorded, and still nothing else is touched.
void RenameTest::shapesTheUserMadeAreLeftAloneOnRealMounts_data()
{
    addShapeRows({{"overlayfs", "overlayfs"}, {"ntfs-3g", "ntfs-3g"}});
}

void RenameTest::shapesTheUserMadeAreLeftAloneOnRealMounts()
{
    QFETCH(QByteArray, shape);
    QFETCH(QByteArray, refusals); // here: the file system to mount
    Session s;
    // The mount covers the scratch folder, so it must exist before the files are made, or they
    // would lie hidden beneath it. Being declared after the session, it is destroyed first, while
    // the folder still exists.
    const ScratchMount mount(refusals, s.env.folder());
    if (!mount.mounted())
        QSKIP(mount.whyNot().constData());
    makeShape(s.env, shape);
    // No shim refusals are passed, since the mounted file system does its own refusing.
    renameAndVerifyOnlyTheRunsRenames(s, {});
}

// ntfs-3g takes a name of 256 bytes (132 UTF-16 units), which nothing can rename back: the
// rename warns before it starts, and a name that grows past the limit during the run (the
// separator switched on) is skipped without being tried.
void RenameTest::noNameLongerThanTheSystemTakesOnAFileSystemThatWould()
{
    Session s;
    const ScratchMount mount("ntfs-3g", s.env.folder());
    if (!mount.mounted())
        QSKIP(mount.whyNot().constData());
    for (const char* name : {"a.jpg", "b.jpg"})
        s.env.createFile(name);
    s.openForRename("jpg", "_");
    s.window().separatorCheck()->setChecked(true);
    // U+0416 takes two bytes in UTF-8, so 124 of them make 248. The separator and "001.jpg" add
    // eight, which gives 256 bytes, one over the limit. In UTF-16 the same name has 124 + 8 = 132
    // units.
    s.setCommonName(QString(124, QChar(0x0416)));
    s.rename();
    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Warning), 1);
    QCOMPARE(s.dialogs.last().text, u"Invalid name: the new names would be longer than 255 bytes!"_s);
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"a.jpg", "b.jpg"}));

    // 248 bytes and "001.jpg" make 255: the first fits; with the separator, the second would not.
    const QString commonName(248, QLatin1Char('x'));
    // The separator is off when the run is checked, so all the names it would make fit and no
    // warning comes. The length changes later, when the action below switches it on.
    s.window().separatorCheck()->setChecked(false);
    s.setCommonName(commonName);
    s.dialogs.clear();
    // The first entry is finished at that point, with 248 + 7 = 255 bytes. The second would need
    // 248 + 1 + 7 = 256 and is listed as skipped under the name it would have had.
    s.duringTheRun(1, [&] { s.window().separatorCheck()->setChecked(true); });
    s.rename();
    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Warning), 0);
    QCOMPARE(s.window().lines(),
             (QStringList{u"a.jpg..."_s + commonName + u"001.jpg - Ok"_s,
                          u"b.jpg..."_s + commonName + u"_002.jpg - Skip"_s, u"1 file(s) were renamed, 1 skipped."_s}));
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"b.jpg", commonName.toLatin1() + "001.jpg"}));
}

namespace {

// Leaves the journal of the session's folder as a rename killed between the two steps of
// IMG_7.JPG -> Holiday_001.jpg leaves it, where the file system renames in two steps.
void leaveAKilledStep(const Session& s, JournalStep::Kind kind, bool proofRecorded = true)
{
    const Folder folder = Folder::open(s.env.folder());
    // The journal is built on a taken lock. Lock, journal and folder are locals, so all three are
    // gone when this returns: the run under test finds the record but no rival holding the folder.
    FolderRunLock lock;
    QCOMPARE(lock.tryTake(folder), FolderRunLock::Outcome::Taken);
    RenameJournal journal(lock, folder, s.env.folder());
    // The proof identifies the entry that is about to move, so it is taken while IMG_7.JPG is
    // still untouched and becomes part of the record.
    const std::optional<EntryProof> entry = entryProofAt(folder, "IMG_7.JPG");
    QVERIFY(entry);
    // The record is written before the folder is changed, as in a real run; the step is then never
    // marked as finished. That combination is what makes it look killed.
    const std::optional<RenameJournal::StepId> step = journal.begin(
        {kind, 0, *entry, "IMG_7.JPG", "Holiday_001.jpg", ".Varnex-aside-test", std::nullopt});
    QVERIFY(step);
    if (kind == JournalStep::Kind::HardLinkMove) {
        // The first half of a move by hard link: both names now lead to the same inode, and the
        // removal of IMG_7.JPG is what is left to do.
        QVERIFY(::linkat(fdOf(folder), "IMG_7.JPG", fdOf(folder), "Holiday_001.jpg", 0) == 0);
    } else {
        // The first half of a move over a placeholder: the new name is claimed by an empty file of
        // mode 01000. O_EXCL makes the claim fail if the name already exists.
        QVERIFY(::close(::openat(fdOf(folder), "Holiday_001.jpg", O_WRONLY | O_CREAT | O_EXCL, S_ISVTX)) == 0);
        // Leaving out the note imitates a kill between the creation of the placeholder and the
        // recording of its proof.
        if (proofRecorded)
            journal.notePlaceholder(*step, *entryProofAt(folder, "Holiday_001.jpg"));
    }
}

// Holds the folder's run lock from another process (flock) until it goes.
class OtherRun {
public:
    // With --no-fork the flock command turns into the sleep instead of starting it as a child, so
    // killing the one process releases the lock. A forked child would inherit the lock and keep
    // it. The sleep of 60 seconds bounds how long a forgotten holder can last.
    explicit OtherRun(const QString& folder)
    {
        holder_.start(u"flock"_s, {u"--no-fork"_s, u"-x"_s, folder, u"sleep"_s, u"60"_s});
        holder_.waitForStarted();
        // A started process has not necessarily taken its lock yet, so the constructor waits until
        // the lock is seen to be held and keeps the outcome for `holds`.
        held_ = waitUntilHeldByAnother(QFile::encodeName(folder));
    }
    ~OtherRun() { end(); }
    bool holds() const { return held_; }
    OtherRun(const OtherRun&) = delete;
    OtherRun& operator=(const OtherRun&) = delete;
    // Waiting for the process to finish means that the lock is free on return. A test may call
    // this and the destructor will call it again; killing and awaiting a process that has ended
    // has no effect.
    void end()
    {
        holder_.kill();
        holder_.waitForFinished();
    }

private:
    QProcess holder_;
    bool held_ = false;
};

} // namespace

// What the run finishes of an interrupted one gets a line, in the window's language, before
// the entries' lines; the entries then number as if nothing had been interrupted, and the
// summary counts the entries alone.
void RenameTest::whatTheRecoveryFinishesHasALine_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("line");
    const int link = int(JournalStep::Kind::HardLinkMove);
    const int placeholder = int(JournalStep::Kind::PlaceholderMove);
    QTest::newRow("hard link") << link << false << u"IMG_7.JPG...Holiday_001.jpg - Completed (interrupted before)"_s;
    QTest::newRow("hard link, Russian") << link << true << u"IMG_7.JPG...Holiday_001.jpg - Завершено (было прервано)"_s;
    QTest::newRow("placeholder") << placeholder << false
                                 << u"Holiday_001.jpg - Removed: placeholder of an interrupted rename"_s;
    QTest::newRow("placeholder, Russian")
        << placeholder << true << u"Holiday_001.jpg - Удалено: заготовка прерванного переименования"_s;
}

void RenameTest::whatTheRecoveryFinishesHasALine()
{
    QFETCH(int, kind);
    QFETCH(bool, russian);
    QFETCH(QString, line);
    Session s;
    s.env.createFile("IMG_7.JPG", "seven");
    s.env.createFile("IMG_8.JPG", "eight");
    // The interrupted step is prepared before the window opens, so the window's first listing
    // already shows the folder in its half-renamed state.
    leaveAKilledStep(s, JournalStep::Kind(kind));
    s.openForRename("jpg", "_", russian ? "\"Language\"=dword:00000001\r\n" : "");
    s.setCommonName(u"Holiday"_s);
    s.rename();

    // The two kinds end with the same folder by different routes. For the link, the recovery
    // removes IMG_7.JPG, so the run meets Holiday_001.jpg in its place and skips it: 1 renamed, 1
    // skipped. For the placeholder, the recovery removes Holiday_001.jpg and the run renames
    // IMG_7.JPG itself: 2 renamed, 0 skipped.
    const bool linked = kind == int(JournalStep::Kind::HardLinkMove);
    const QString seven = linked ? u"Holiday_001.jpg...Holiday_001.jpg - Skip"_s
                                 : u"IMG_7.JPG...Holiday_001.jpg - Ok"_s;
    QCOMPARE(s.window().lines(), (QStringList{line, seven, u"IMG_8.JPG...Holiday_002.jpg - Ok"_s,
                                              russian ? (linked ? u"1 файла(ов) переименовано, 1 пропущено."_s
                                                                : u"2 файла(ов) переименовано, 0 пропущено."_s)
                                                      : (linked ? u"1 file(s) were renamed, 1 skipped."_s
                                                                : u"2 file(s) were renamed, 0 skipped."_s)}));
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"Holiday_001.jpg", "Holiday_002.jpg"}));
    // The contents tell the photo from the empty placeholder, which bore the same name.
    QCOMPARE(s.contents("Holiday_001.jpg"), QByteArray("seven"));
}

// A run that finds another run on its folder waits, saying so in the list, and goes on once
// that run ends; a cancel (the close button, Esc) while it waits ends it without touching
// anything.
void RenameTest::aRunWaitsForAnotherOnTheSameFolder_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("russian");
    QTest::newRow("the other run ends") << u"end"_s << false;
    QTest::newRow("the other run ends, Russian") << u"end"_s << true;
    QTest::newRow("Esc") << u"Esc"_s << false;
    QTest::newRow("the close button") << u"close"_s << false;
}

void RenameTest::aRunWaitsForAnotherOnTheSameFolder()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, russian);
    Session s;
    s.env.createFile("a.jpg", "a");
    s.env.createFile("b.jpg", "b");
    s.openForRename("jpg", "_", russian ? "\"Language\"=dword:00000001\r\n" : "");
    // The window has to be active before the run starts, as one row sends it the Esc key.
    s.form->show();
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    s.setCommonName(u"n"_s);
    // The rival takes the folder after the window was opened, so it is the run that has to wait
    // and not the set-up.
    OtherRun other(s.env.folder());
    QVERIFY(other.holds());
    QStringList shownWhileWaiting;
    // The one line in the list at this moment is the notice about waiting, not an entry's line.
    // The action therefore happens while the run is still held up.
    s.duringTheRun(1, [&] {
        shownWhileWaiting = s.window().lines();
        if (meanwhile == u"end"_s)
            other.end();
        else if (meanwhile == u"Esc"_s)
            QTest::keyClick(s.form.get(), Qt::Key_Escape);
        else
            s.window().button("CloseButton")->click();
    });
    s.rename();

    const QString waiting = russian ? u"Ожидание другого запуска в папке..."_s
                                    : u"Waiting for another run on this folder..."_s;
    QCOMPARE(shownWhileWaiting, QStringList{waiting});
    if (meanwhile == u"end"_s) {
        // The notice stays as the first line once the run goes on, and the entries follow as if
        // there had been no wait.
        QCOMPARE(s.window().lines(), (QStringList{waiting, u"a.jpg...n_001.jpg - Ok"_s, u"b.jpg...n_002.jpg - Ok"_s,
                                                  russian ? u"2 файла(ов) переименовано, 0 пропущено."_s
                                                          : u"2 file(s) were renamed, 0 skipped."_s}));
        QCOMPARE(s.env.entries(), (QList<QByteArray>{"n_001.jpg", "n_002.jpg"}));
    } else {
        // The cancel comes before the run has collected any names, so no Skip lines appear and
        // both counts are 0. The rival still holds the lock at this point; its destructor ends it.
        QCOMPARE(s.window().lines(), (QStringList{waiting, u"0 file(s) were renamed, 0 skipped."_s}));
        QCOMPARE(s.env.entries(), (QList<QByteArray>{"a.jpg", "b.jpg"}));
    }
    QVERIFY(!RenameInProgress);
}

void RenameTest::listFollowsTheRunUnlessTheUserScrollsAway_data()
{
    QTest::addColumn<QString>("userAction"); // what the user does when the log holds 30 lines
    QTest::newRow("nothing") << QString();
    QTest::newRow("Home in the list") << QStringLiteral("Home");
    QTest::newRow("scroll bar to the start") << QStringLiteral("bar");
}

void RenameTest::listFollowsTheRunUnlessTheUserScrollsAway()
{
    QFETCH(QString, userAction);
    Session s;
    for (int i = 0; i < 80; ++i)
        s.env.createFile(QByteArray("f") + QByteArray::number(100 + i) + ".jpg");
    s.openForRename("jpg");
    // The list needs its real size on the screen, because the number of lines in a column and the
    // range of the scroll bar follow from it.
    QVERIFY(s.window().showActive());
    InfoListBox* list = s.window().infoList();
    // Lines fill a column from top to bottom and then start the next one to the right, so
    // following the newest line means scrolling horizontally. The bar's value is the index of the
    // first column in view.
    QScrollBar* bar = list->horizontalScrollBar();
    s.setCommonName(QStringLiteral("n"));

    // What the view shows (its column, and the newest line's column) when the log holds 30
    // and 60 lines, once the list has caught up with them.
    QList<std::pair<int, int>> seen;
    QTimer watcher;
    // An interval of zero makes the timer fire whenever the run lets events through, so the list
    // is looked at as early as possible after it reaches the wanted length.
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, &watcher, [&] {
        const int lines = list->count();
        // The first sample is taken at 30 lines or more and the second at 60 or more; after two
        // the watcher does nothing.
        if (seen.size() >= 2 || lines < 30 * (seen.size() + 1))
            return;
        // The user acts once, at the first sample. The second sample then shows that the view
        // stays where the user put it while the log grows by some 30 lines.
        if (seen.isEmpty() && userAction == QLatin1String("Home"))
            QTest::keyClick(list, Qt::Key_Home);
        else if (seen.isEmpty() && userAction == QLatin1String("bar"))
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
        // The newest line has index lines - 1. With 20 lines to a column, for example, 30 lines
        // give 29 / 20 = 1, the second column.
        const int newest = (lines - 1) / list->linesPerColumn();
        // The list extends its scroll range some time after the line was added, so the sample
        // waits for the range to reach the newest column before it reads the position.
        QVERIFY(QTest::qWaitFor([&] { return bar->maximum() == newest; }));
        seen.append({bar->value(), newest});
    });
    // The watcher starts with the confirmation, because the listing made before it holds 80 lines
    // and would have used up both samples.
    s.dialogs.whileConfirming = [&watcher] { watcher.start(); };
    s.rename();
    watcher.stop();

    QCOMPARE(seen.size(), 2);
    // If 30 lines fitted into one column, the newest column would be 0 and a list that follows
    // could not be told from one that stays.
    QVERIFY(seen.at(0).second > 0);
    for (const auto& [shown, newest] : seen)
        QCOMPARE(shown, userAction.isEmpty() ? newest : 0);
    // With 80 entries the summary is the line with index 80. With 20 lines to a column it would be
    // the first line of column 4. The end of the run brings it into view even in the rows where
    // the user had scrolled away.
    const int rows = list->linesPerColumn();
    QCOMPARE(list->count(), 81);
    QCOMPARE(bar->value(), 80 / rows); // the summary is in view
    QCOMPARE(list->lineAt(QPoint(5, (80 % rows) * list->lineHeight() + 1)), 80);

    // A listing opens on its first column.
    s.window().typeExtension(QStringLiteral("jpg"));
    QCOMPARE(list->count(), 80);
    QTRY_COMPARE(bar->maximum(), 79 / rows);
    QCOMPARE(bar->value(), 0);
}

// The folder has five jpg and four bmp files, so the number in the count line tells which
// extension it was made for.
void RenameTest::countLineDescribesTheExtensionInTheBox_data()
{
    QTest::addColumn<bool>("renameDuringListing");
    QTest::addColumn<QString>("typedDuringRename");
    QTest::addColumn<QString>("countLine");
    QTest::addColumn<QString>("extension");
    QTest::newRow("rename takes over a listing") << true << QString() << "4 files found"
                                                 << "bmp";
    QTest::newRow("extension typed during that rename") << true << "j"
                                                        << "5 files found"
                                                        << "jpg";
    // A rename that interrupts nothing leaves the count line alone, in its old language too.
    QTest::newRow("rename after the listing") << false << QString() << "4 files found"
                                              << "bmp";
}

void RenameTest::countLineDescribesTheExtensionInTheBox()
{
    QFETCH(bool, renameDuringListing);
    QFETCH(QString, typedDuringRename);
    QFETCH(QString, countLine);
    QFETCH(QString, extension);
    Session s;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        s.env.createFile(name);
    s.openForRename("jpg");
    s.setCommonName(QStringLiteral("n"));
    QCOMPARE(s.window().edit(4)->text(), QStringLiteral("5 files found"));
    if (!typedDuringRename.isEmpty()) {
        s.dialogs.whileConfirming = [&s, typedDuringRename] {
            // The typing is delayed past the confirmation, into the run. The run keeps the
            // extension it started with and renames the bmp files, while the box and the count
            // line move on to jpg.
            QTimer::singleShot(0, [&s, typedDuringRename] { s.window().typeExtension(typedDuringRename); });
        };
    }

    QTimer renameSoon;
    renameSoon.setInterval(0);
    connect(&renameSoon, &QTimer::timeout, &renameSoon, [&] {
        // Two lines of the four mean that the listing has begun to show its result and is not
        // complete, which is the moment the rename is to take over.
        if (s.window().infoList()->count() < 2)
            return;
        // The timer is stopped before the call, since the run lets events through and another
        // timeout would start a second rename inside the first.
        renameSoon.stop();
        s.rename();
    });
    if (renameDuringListing)
        renameSoon.start();
    // In the rows with `renameDuringListing` the timer fires while this call is still listing, so
    // the whole rename takes place inside it and is over when it returns.
    s.window().typeExtension(QStringLiteral("b"));
    if (!renameDuringListing) {
        // The panel is clicked when the listing is complete. The count line stays in English
        // afterwards, which shows that neither the click nor the rename rewrites it.
        s.window().clickPanel("RusPanel");
        s.rename();
    }

    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Confirmation), 1);
    // The jpg files keep their names in all rows, including the one that ends with jpg in the box.
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "n_001.bmp", "n_002.bmp",
                                                 "n_003.bmp", "n_004.bmp"}));
    QCOMPARE(s.window().extBox()->currentText(), extension);
    QCOMPARE(s.window().edit(4)->text(), countLine);
}

// A large folder is read in several runs before the listing shows its first line; a rename
// pressed meanwhile must see the folder's matches, not the empty list.
void RenameTest::renamePressedBeforeTheListingsFirstLineRuns()
{
    Session s;
    // One entry more than three full runs, so the folder cannot be read in three.
    const int entries = 3 * MatchingEntryListing::EntriesPerRun + 1;
    for (int i = 0; i < entries; ++i)
        s.env.createFile("p" + QByteArray::number(i) + ".jpg");
    s.openForRename("jpg");
    s.setCommonName(QStringLiteral("n"));
    bool pressed = false;
    // The action is armed for a list that holds nothing yet, which is the time before the first
    // line. It starts the rename from within the listing that `ExtChange` begins.
    s.whenTheListHolds(0, [&] {
        pressed = true;
        s.rename();
    });
    s.form->ExtChange();

    // This shows that the moment came at all; without it the listing could finish first and the
    // later checks would fail for a less obvious reason.
    QVERIFY(pressed);
    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Warning), 0);
    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Confirmation), 1);
    // Every entry has its line, plus the summary. Had the rename worked from the empty list, there
    // would have been a warning and no confirmation.
    QCOMPARE(s.window().infoList()->count(), entries + 1);
    QCOMPARE(s.window().infoList()->line(entries), QStringLiteral("%1 file(s) were renamed, 0 skipped.").arg(entries));
    QCOMPARE(s.window().edit(4)->text(), QStringLiteral("%1 files found").arg(entries));
    const QList<QByteArray> left = s.env.entries();
    QCOMPARE(left.size(), entries);
    QVERIFY(std::all_of(left.begin(), left.end(), [](const QByteArray& name) { return name.startsWith("n_"); }));
}

// Writing to a file or changing its mode leaves the folder's names as they are, so the listing
// still counts. Making, removing, linking or renaming an entry does not, even when the entry has
// another extension. On the simulated network file system the listing is not reused even though
// nothing changed.
void RenameTest::aRenameReadsTheFolderAgainUnlessItIsProvenUnchanged_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArray>("shimModes"); // in force from the window's start
    QTest::addColumn<bool>("listedNamesTaken");
    QTest::newRow("nothing") << QByteArray() << QByteArray() << true;
    QTest::newRow("contents written") << QByteArray("write") << QByteArray() << true;
    QTest::newRow("mode changed") << QByteArray("chmod") << QByteArray() << true;
    QTest::newRow("previewed") << QByteArray("preview") << QByteArray() << true;
    QTest::newRow("listed again from a wider listing") << QByteArray("widen") << QByteArray() << true;
    QTest::newRow("matching entry made") << QByteArray("create IMG_3.JPG") << QByteArray() << false;
    QTest::newRow("other entry made") << QByteArray("create note.txt") << QByteArray() << false;
    QTest::newRow("folder made") << QByteArray("mkdir") << QByteArray() << false;
    QTest::newRow("entry removed") << QByteArray("remove") << QByteArray() << false;
    QTest::newRow("entry renamed") << QByteArray("rename") << QByteArray() << false;
    QTest::newRow("entry saved over") << QByteArray("save over") << QByteArray() << false;
    QTest::newRow("hard link made") << QByteArray("link") << QByteArray() << false;
    QTest::newRow("folder moved away and back") << QByteArray("move folder") << QByteArray() << false;
    QTest::newRow("folder on a network file system") << QByteArray() << QByteArray("no-noreplace") << false;
}

// A rename may number the names the window's listing found instead of reading the folder
// again, only while the kernel vouches that nothing has changed them since before that
// listing read the folder. With the folder's second reading made to fail, a rename that
// renames nothing shows that it read the folder again.
void RenameTest::aRenameReadsTheFolderAgainUnlessItIsProvenUnchanged()
{
    QFETCH(QByteArray, change);
    QFETCH(QByteArray, shimModes);
    QFETCH(bool, listedNamesTaken);
    REQUIRE_FILE_SYSTEM_SHIM();
    Session s;
    s.env.createFile("IMG_1.JPG", "one");
    s.env.createFile("IMG_2.JPG", "two");
    // The mode is held in an optional so that it can cover the opening of the window and be ended
    // at a chosen point before the run.
    std::optional<FileSystemShimMode> startMode;
    if (!shimModes.isEmpty())
        startMode.emplace(shimModes);
    s.openForRename("JPG");
    s.setCommonName(QStringLiteral("n"));
    QCOMPARE(s.window().lines(), (QStringList{u"IMG_1.JPG"_s, u"IMG_2.JPG"_s}));

    const QByteArray folder = QFile::encodeName(s.env.folder());
    const QByteArray one = QFile::encodeName(s.env.path(u"IMG_1.JPG"_s));
    if (change == "write") {
        QFile file(s.env.path(u"IMG_1.JPG"_s));
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("more") == 4);
    } else if (change == "chmod") {
        QCOMPARE(::chmod(one.constData(), 0600), 0);
    } else if (change == "preview") {
        s.form->PreviewRename();
        // Two entries and a summary. A preview renames nothing, so the listing made before it must
        // still be usable by the rename.
        QCOMPARE(s.window().infoList()->count(), 3);
    } else if (change == "widen") {
        // A listing that reads more names, then one of fewer that its read serves.
        s.env.createFile("IMG_3.JPEG", "three");
        // "J*" matches both JPG and JPEG, and listing "JPG" afterwards can be answered from the
        // names already read. The proof of being unchanged has to carry over from that wider read.
        // The new file is made before it, so it does not count as a later change.
        s.window().extBox()->setProgramText(u"J*"_s);
        s.form->ExtChange();
        s.window().extBox()->setProgramText(u"JPG"_s);
        s.form->ExtChange();
        QCOMPARE(s.window().lines(), (QStringList{u"IMG_1.JPG"_s, u"IMG_2.JPG"_s}));
    } else if (change.startsWith("create ")) {
        // "create " has seven characters; the rest of the text is the name to make.
        s.env.createFile(change.mid(7));
    } else if (change == "mkdir") {
        QVERIFY(QDir(s.env.folder()).mkdir(u"sub"_s));
    } else if (change == "remove") {
        QVERIFY(QFile::remove(s.env.path(u"IMG_2.JPG"_s)));
    } else if (change == "rename") {
        QVERIFY(QFile::rename(s.env.path(u"IMG_2.JPG"_s), s.env.path(u"IMG_9.JPG"_s)));
    } else if (change == "save over") {
        // This is how many editors save: a new file is moved over the old one. The name IMG_1.JPG
        // is the same as before but belongs to another inode.
        s.env.createFile("IMG_1.JPG.new", "new one");
        QCOMPARE(::rename(QFile::encodeName(s.env.path(u"IMG_1.JPG.new"_s)).constData(), one.constData()), 0);
    } else if (change == "link") {
        QCOMPARE(::link(one.constData(), QFile::encodeName(s.env.path(u"IMG_5.JPG"_s)).constData()), 0);
    } else if (change == "move folder") {
        const QByteArray away = folder + "-away";
        // The folder ends up under its own path with the same entries, and still the listing is no
        // longer taken as proven.
        QCOMPARE(::rename(folder.constData(), away.constData()), 0);
        QCOMPARE(::rename(away.constData(), folder.constData()), 0);
    }

    // The starting mode ends before the next one begins, so the two are not in force together. The
    // new mode repeats the old refusals and adds the failing folder read.
    startMode.reset();
    {
        const FileSystemShimMode secondReadingFails(shimModes.isEmpty() ? "getdents-eio" : shimModes + ",getdents-eio");
        s.rename();
    }

    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Warning), 0);
    if (listedNamesTaken) {
        QCOMPARE(s.window().lines(), (QStringList{u"IMG_1.JPG...n_001.jpg - Ok"_s, u"IMG_2.JPG...n_002.jpg - Ok"_s,
                                                  u"2 file(s) were renamed, 0 skipped."_s}));
        // In the "write" row four bytes were appended to "one", so the renamed file must hold
        // "onemore": reusing the names does not mean reusing anything about the contents.
        QCOMPARE(s.contents("n_001.jpg"), QByteArray(change == "write" ? "onemore" : "one"));
        QCOMPARE(s.env.entries().contains("IMG_3.JPEG"), change == "widen");
    } else {
        // A read that fails yields no names, so the run ends with 0 and 0 and without a warning.
        // That outcome is the sign that the listing was not used.
        QCOMPARE(s.window().lines(), (QStringList{u"0 file(s) were renamed, 0 skipped."_s}));
        QVERIFY(!s.env.entries().contains("n_001.jpg"));
    }
}

// Names from several runs of a listing, whose order their bytes alone do not tell, taken
// over by the rename: numbered in the order a fresh read gives, each kept with its own
// inode, so that the undo finds every entry.
void RenameTest::aLargeListingsNamesAreNumberedAndUndoneAsAFreshReadWould()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    Session s;
    // Two full runs and seven entries more, so the names come from at least three runs and have to
    // be merged into one order.
    const int entries = 2 * MatchingEntryListing::EntriesPerRun + 7;
    // Capitals, accented and Cyrillic letters, a prefix of another stem and an underscore: mixing
    // these gives names whose displayed order differs from the order of their bytes.
    const QList<QByteArray> stems{"a", "B", "\xC3\xA9", "\xD0\x96", "ab", "A_"};
    QList<QByteArray> made;
    for (int i = 0; i < entries; ++i) {
        // The multiplication scatters the numbers, so files are not created in the order of their
        // names. Every other file has the extension in capitals, which must make no difference to
        // the match.
        const QByteArray name = stems[i % stems.size()] + QByteArray::number(i * 7919 % entries)
                                + (i % 2 ? ".jpg" : ".JPG");
        // Each file holds its own original name, so after the rename the contents say which entry
        // received which number.
        s.env.createFile(name, name);
        made.append(name);
    }
    // A fresh read made before the window opens is the reference for the order; during the rename
    // itself no such read can succeed.
    const EntryNames fresh = listMatchingEntries(s.env.folder(), u"jpg"_s);
    QCOMPARE(static_cast<int>(fresh.size()), entries);
    s.openForRename("jpg");
    s.setCommonName(u"n"_s);
    QCOMPARE(s.window().infoList()->count(), entries);
    {
        const FileSystemShimMode secondReadingFails("getdents-eio");
        s.rename();
    }

    QCOMPARE(s.window().infoList()->count(), entries + 1);
    for (int i = 0; i < entries; ++i) {
        // Padding to three digits does not shorten longer numbers, so this agrees with the run's
        // names beyond 999 as well.
        const QByteArray newName = "n_" + QByteArray::number(i + 1).rightJustified(3, '0') + ".jpg";
        QCOMPARE(s.window().infoList()->line(i), QString::fromUtf8(fresh[static_cast<std::size_t>(i)]) + u"..."_s
                                                     + QString::fromLatin1(newName) + u" - Ok"_s);
        QCOMPARE(s.contents(newName), fresh[static_cast<std::size_t>(i)].toByteArray());
    }

    // The undo runs after the failing mode has ended. It has to give every entry back its exact
    // bytes, including the case of the extension, which the rename had lowered.
    s.form->UndoRename();
    QList<QByteArray> left = s.env.entries();
    std::sort(left.begin(), left.end());
    std::sort(made.begin(), made.end());
    QCOMPARE(left, made);
}

// The renumbering collects as the rename does: the listing's names while the folder is
// unchanged, a fresh read (here made to fail) once anything has changed its names.
void RenameTest::aRenumberingTakesTheListingsNamesOnTheSameTerms()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    // Both cases start from a new session, so the change made in the second cannot come from or
    // affect the first.
    for (const bool changed : {false, true}) {
        Session s;
        s.env.createFile("IMG_1.JPG", "one");
        s.env.createFile("n_002.jpg", "two");
        s.openForRename("jpg");
        s.setCommonName(u"n"_s);
        if (changed)
            s.env.createFile("IMG_0.txt");
        {
            const FileSystemShimMode secondReadingFails("getdents-eio");
            // Directory reads fail during this call, so a renumbering that lists entries as done
            // must have used the names of the window's listing. The added IMG_0.txt does not match
            // "jpg" and still forces a new read, which then finds nothing.
            s.form->RenumberFiles();
        }
        if (changed) {
            QCOMPARE(s.window().lines(), (QStringList{u"0 file(s) were renamed, 0 skipped."_s}));
            QCOMPARE(s.contents("IMG_1.JPG"), QByteArray("one"));
        } else {
            // The series' member first, closing its gap; the new photo after it.
            QCOMPARE(s.window().lines(), (QStringList{u"n_002.jpg...n_001.jpg - Ok"_s, u"IMG_1.JPG...n_002.jpg - Ok"_s,
                                                      u"2 file(s) were renamed, 0 skipped."_s}));
            QCOMPARE(s.contents("n_001.jpg"), QByteArray("two"));
            QCOMPARE(s.contents("n_002.jpg"), QByteArray("one"));
        }
    }
}

// A rename killed after recording its claim of a name but before recording the claim's
// proof leaves an empty file nothing proves is the program's: the next run leaves it, says
// so in the window's language, and numbers it as the folder's entry it now is.
void RenameTest::aClaimWithoutItsProofIsLeftWithALine_data()
{
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("line");
    QTest::newRow("English") << false
                             << u"IMG_7.JPG...Holiday_001.jpg - Left as it is: nothing proves Holiday_001.jpg is the "
                                u"placeholder of an interrupted rename"_s;
    QTest::newRow("Russian") << true
                             << u"IMG_7.JPG...Holiday_001.jpg - Оставлено как есть: ничто не доказывает, что "
                                u"Holiday_001.jpg — заготовка прерванного переименования"_s;
}

void RenameTest::aClaimWithoutItsProofIsLeftWithALine()
{
    QFETCH(bool, russian);
    QFETCH(QString, line);
    Session s;
    s.env.createFile("IMG_7.JPG", "seven");
    s.env.createFile("IMG_8.JPG", "eight");
    // The last argument leaves the proof out: the journal names the step, the empty file exists,
    // and nothing connects the two.
    leaveAKilledStep(s, JournalStep::Kind::PlaceholderMove, false);
    s.openForRename("jpg", "_", russian ? "\"Language\"=dword:00000001\r\n" : "");
    s.setCommonName(u"Holiday"_s);
    s.rename();

    // The empty file keeps its name and is numbered as an ordinary entry. It sorts first and
    // already is Holiday_001.jpg, so it is skipped; IMG_7.JPG gets 002 and IMG_8.JPG 003. The
    // notice comes before the entries and is not counted in the summary.
    QCOMPARE(s.window().lines(),
             (QStringList{line, u"Holiday_001.jpg...Holiday_001.jpg - Skip"_s, u"IMG_7.JPG...Holiday_002.jpg - Ok"_s,
                          u"IMG_8.JPG...Holiday_003.jpg - Ok"_s,
                          russian ? u"2 файла(ов) переименовано, 1 пропущено."_s
                                  : u"2 file(s) were renamed, 1 skipped."_s}));
    QCOMPARE(s.contents("Holiday_001.jpg"), QByteArray());
    QCOMPARE(s.contents("Holiday_002.jpg"), QByteArray("seven"));
}

// Where the file system renames in two steps and their record cannot be written (the state
// folder a symbolic link, full, read-only, or none at all), the run renames nothing: its
// list says so, in the window's language, naming the folder and why, and every entry keeps
// its name.
void RenameTest::noRecordNoTwoSteps_data()
{
    // `why` is a fragment that the reason must contain, not the whole of it. The last two rows
    // expect the system's own wording for a full and for a read-only file system.
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("why");
    QTest::newRow("a symbolic link") << QByteArray("symlink") << false << u"Corvale: "_s;
    QTest::newRow("a symbolic link, Russian") << QByteArray("symlink") << true << u"Corvale: "_s;
    QTest::newRow("HOME unset, XDG_STATE_HOME relative")
        << QByteArray("none") << false << u"HOME is not set and XDG_STATE_HOME is not an absolute path"_s;
    QTest::newRow("HOME unset, XDG_STATE_HOME relative, Russian")
        << QByteArray("none") << true << u"HOME не задан, а XDG_STATE_HOME — не абсолютный путь"_s;
    QTest::newRow("full") << QByteArray("full") << false << u"No space left on device"_s;
    QTest::newRow("read-only") << QByteArray("read-only") << false << u"Read-only file system"_s;
}

void RenameTest::noRecordNoTwoSteps()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    QFETCH(QByteArray, state);
    QFETCH(bool, russian);
    QFETCH(QString, why);
    Session s;
    s.env.createFile("IMG_1.JPG", "one");
    s.env.createFile("IMG_2.JPG", "two");
    const QString stateFolder = QFile::decodeName(qgetenv("XDG_STATE_HOME"));
    QTemporaryDir elsewhere;
    const QByteArray home = qgetenv("HOME");
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    // The guard runs on every way out, a failed check or a skip included, since those return early
    // from the function. The old values are read before it is made. In the rows that mount nothing
    // the unmount simply fails, and its result is ignored.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", home);
        qputenv("XDG_STATE_HOME", stateHome);
        ::umount2(QFile::encodeName(stateFolder).constData(), MNT_DETACH);
    });
    if (state == "symlink") {
        QVERIFY(QFile::link(elsewhere.path(), stateFolder + u"/Corvale"_s));
    } else if (state == "none") {
        qunsetenv("HOME");
        // A relative path does not count as a place for the state, and without HOME there is no
        // default to fall back on.
        qputenv("XDG_STATE_HOME", "relative/state");
    } else {
        // Mounting needs root, so for other users these two rows are skipped while the rows above
        // still run.
        if (::geteuid() != 0)
            QSKIP("mounting a full or read-only state folder needs root");
        const QByteArray options = state == "full" ? "size=64k" : "ro";
        QVERIFY(::mount("tmpfs", QFile::encodeName(stateFolder).constData(), "tmpfs", 0, options.constData()) == 0);
        if (state == "full") {
            // The folder is made while there is still room, so the later failure comes from
            // writing the record and not from creating its folder.
            QVERIFY(QDir(stateFolder).mkdir(u"Corvale"_s));
            QFile filler(stateFolder + u"/Corvale/filler"_s);
            QVERIFY(filler.open(QIODevice::WriteOnly));
            // QFile buffers what it is given, so the flush is needed to make the lack of space
            // show. The loop ends at the first write or flush that fails.
            while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {}
        }
    }
    // Without the rename that refuses an existing target, each rename takes two steps and needs a
    // record first. This is what turns an unwritable state folder into a run that renames nothing.
    const FileSystemShimMode nfs("no-noreplace");
    s.openForRename("jpg", "_", russian ? "\"Language\"=dword:00000001\r\n" : "");
    s.setCommonName(u"Holiday"_s);
    s.rename();

    const QStringList lines = s.window().lines();
    // The notice, two entries and the summary. The notice appears once for the whole run and not
    // again for the second entry.
    QCOMPARE(lines.size(), 4);
    const QString said = russian
                             ? u"Больше ничего не переименовывается в %1: её файловая система переименовывает в два "
                               u"шага, а их невозможно записать ("_s.arg(s.env.folder())
                             : u"Nothing more is renamed in %1: its file system renames in two steps, and they "
                               u"cannot be recorded ("_s.arg(s.env.folder());
    // The expected beginning ends with an opening bracket, after which the reason follows. Testing
    // the start and the fragment separately leaves the rest of the reason free to vary.
    QVERIFY2(lines[0].startsWith(said) && lines[0].contains(why), qPrintable(lines[0]));
    QCOMPARE(lines.mid(1),
             (QStringList{u"IMG_1.JPG...Holiday_001.jpg - Skip"_s, u"IMG_2.JPG...Holiday_002.jpg - Skip"_s,
                          russian ? u"0 файла(ов) переименовано, 2 пропущено."_s
                                  : u"0 file(s) were renamed, 2 skipped."_s}));
    // Neither a new name nor a leftover link or placeholder may be there: the record is tried
    // before the folder is touched.
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"IMG_1.JPG", "IMG_2.JPG"}));
}

QTEST_MAIN(RenameTest)
#include "tst_rename.moc"
