/*
 * Tests the preview of a rename: it must foretell, line by line, what the rename then does, and
 * change nothing itself. Most tests open a Session on a scratch folder, run the preview, and
 * compare the window's list with fixed lines or with the log of a real rename. plannedLog gives a
 * forecast straight from the planner without the window, and asRenameLog turns preview lines into
 * the wording of the log, so the three can be compared as plain lists. Several tests mount file
 * systems or set folder flags and skip where that is not possible.
 */
#include "app/Settings.h"
#include "app/runs/RenameRules.h"
#include "app/runs/SeriesPlan.h"
#include "platform/DirectoryListing.h"
#include "platform/Folder.h"
#include "platform/FolderNameRules.h"
#include "platform/ShownNames.h"
#include "tests/support/CaseIgnoringMount.h"
#include "tests/support/ContextMenuDriver.h"
#include "tests/support/WindowSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Sets or clears the folder's immutable flag (chattr +i / -i).
bool setImmutable(const QByteArray& folder, bool immutable)
{
    // Opened as a folder only, since the flag is set through a descriptor. Any failure on the way,
    // such as a file system without the flag or missing rights, ends in false.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The flags are read first so that just the one bit changes. If reading fails, the write below
    // is not tried, as it would start from zero and clear the other flags.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Adds to WindowSession what these tests share: calling the preview, and filling the folder before
// the window opens.
struct Session : WindowSession {
    void preview() const { form->PreviewRename(); }
    // Opens the window on `entries` (see create) with the name, separator and extension given.
    void openOn(const QList<QByteArray>& entries, const QString& commonName, const QString& separator, bool separatorOn,
                const QString& ext, const QByteArray& language = "0")
    {
        // The entries are made before the window opens, so that its first listing already holds
        // them.
        for (const QByteArray& entry : entries)
            create(entry);
        // The language is the last digit of the stored value: "1" gives dword:00000001, which is
        // Russian, and "0" English.
        openForRename(ext.toUtf8(), separator.toUtf8(), "\"Language\"=dword:0000000" + language + "\r\n");
        window().separatorCheck()->setChecked(separatorOn);
        setCommonName(commonName);
    }
    // An entry of the table: "name" a file, "name/" a folder, "name>target" a symbolic link.
    void create(const QByteArray& entry) const
    {
        // The trailing slash is looked at first, then the arrow. An arrow at position 0 would
        // leave the link without a name and is treated as part of a file name.
        if (entry.endsWith('/')) {
            env.createFolder(entry.chopped(1));
        } else if (const qsizetype arrow = entry.indexOf('>'); arrow > 0) {
            const QByteArray link = QFile::encodeName(env.folder()) + '/' + entry.left(arrow);
            // symlink() does not ask whether the target exists, which is how "H_004.jpg>nowhere"
            // makes a dangling link.
            QVERIFY(::symlink(entry.mid(arrow + 1).constData(), link.constData()) == 0);
        } else {
            env.createFile(entry, entry);
        }
    }
};

// Entries named by count: "f0000.txt", "f0001.txt", ...
QList<QByteArray> numberedFiles(int count)
{
    // Padding to four digits keeps the order by name the same as the order by number, up to 10000
    // files.
    QList<QByteArray> names;
    for (int i = 0; i < count; ++i)
        names << "f" + QByteArray::number(i).rightJustified(4, '0') + ".txt";
    return names;
}

// The rename's log lines (summary left out) as the planner foresees them for the folder as
// it stands.
QStringList plannedLog(const QString& folder, const QString& commonName, const QString& separatorInUse,
                       const QString& boxText)
{
    // The box is taken as typed, "Jpg" for instance, and brought to lower case for the listing and
    // the new names.
    const QString ext = lowerAsciiLetters(boxText);
    const Folder handle = Folder::open(folder);
    const EntryNames names = listMatchingEntries(handle, ext);
    // Views into `names`, which must therefore outlive them.
    const std::vector<QByteArrayView> existing(names.begin(), names.end());
    SeriesPlan plan(commonName, separatorInUse, ext, folderNameRules(handle, existing), names.size());
    // All existing names are held before the first step is asked for. Otherwise a new name that
    // belongs to an entry further down would look free.
    for (QByteArrayView name : names)
        plan.hold(name);
    QStringList lines;
    for (QByteArrayView name : names) {
        // Asked for in the order of the listing, since each answer depends on the steps before it:
        // an entry that is renamed frees its old name for those after it.
        const PlannedStep step = plan.next(name);
        lines << renameLogLine(shownName(name), shownName(step.newBytes), step.renames);
    }
    return lines;
}

// The preview's lines as the rename's log would read: "will rename" is "Ok", "will skip" is
// "Skip", in either language; the summary left out.
QStringList asRenameLog(QStringList preview)
{
    // The summary is the last line. An empty list is let through as it is.
    if (!preview.isEmpty())
        preview.removeLast();
    for (QString& line : preview) {
        // Lines ending in "may skip" match none of the four and stay as they are, since no single
        // outcome can be given for them.
        for (const auto& [will, did] : {std::pair{u" - will rename"_s, u" - Ok"_s},
                                        {u" - will skip"_s, u" - Skip"_s},
                                        {u" - будет переименован"_s, u" - Ok"_s},
                                        {u" - будет пропущен"_s, u" - Skip"_s}})
            if (line.endsWith(will)) {
                // "a.jpg...H_001.jpg - will rename" becomes "a.jpg...H_001.jpg - Ok". The line no
                // longer has its old ending, so the search stops here.
                line = line.chopped(will.size()) + did;
                break;
            }
    }
    return preview;
}

// Seven files, listed as A1, A2, Holiday_001 to Holiday_005. They are given the numbers 1 to 7 in
// that order, and a skipped entry still uses up its number. The numbers 1 to 5 are taken when
// their turn comes, 6 and 7 are free: two renamed, five skipped.
const QList<QByteArray> PartlyNumbered{"Holiday_001.jpg", "Holiday_002.jpg", "Holiday_003.jpg", "Holiday_004.jpg",
                                       "Holiday_005.jpg", "A1.jpg",          "A2.jpg"};

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. The flag is a global, so a row that stopped in the
    // middle of a run must not leave it set for the next one.
    void init() { RenameInProgress = false; }

    void folderRulesFollowTheFileSystem();
    void holderCountsGoPastAByte();
    void previewMatchesTheRenameThatFollows_data();
    void previewMatchesTheRenameThatFollows();
    void previewSaysWhatWillHappenAndChangesNothing_data();
    void previewSaysWhatWillHappenAndChangesNothing();
    void refusalsWarnAsTheRenameDoes_data();
    void refusalsWarnAsTheRenameDoes();
    void previewGivesWay_data();
    void previewGivesWay();
    void previewTakesOverAListing();
    void previewAfterAListingSeesTheFolderAsItIsNow_data();
    void previewAfterAListingSeesTheFolderAsItIsNow();
    void menuRunsThePreview();
    void predictionHoldsWhereTheFileSystemDecides_data();
    void predictionHoldsWhereTheFileSystemDecides();
};

void PreviewTest::folderRulesFollowTheFileSystem()
{
    TestEnvironment env;
    // One file with letters of both cases, in an ordinary scratch folder, where names are compared
    // exactly.
    env.createFile("Ab.txt");
    {
        const Folder handle = Folder::open(env.folder());
        const FolderNameRules rules = folderNameRules(handle, {QByteArrayView("Ab.txt")});
        QCOMPARE(rules.comparison, NameComparison::Exact);
        QCOMPARE(rules.longestNameBytes, qsizetype(255));
    }
    // A second name of one file that differs only in case proves nothing.
    QVERIFY(::link(QFile::encodeName(env.path(u"Ab.txt"_s)).constData(),
                   QFile::encodeName(env.path(u"AB.TXT"_s)).constData())
            == 0);
    {
        // Both spellings now lead to the same file, so a check that only looked up the other case
        // and compared the file's identity would take this folder for one that ignores case.
        const Folder handle = Folder::open(env.folder());
        QCOMPARE(folderNameRules(handle, {QByteArrayView("Ab.txt")}).comparison, NameComparison::Exact);
    }

    TestEnvironment mounted;
    // Declared after the environment whose folder it covers, so it is taken away before that
    // folder is.
    const CaseIgnoringMount mount(mounted.folder());
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    mounted.createFile("Ab.txt");
    mounted.createFile("1.txt");
    // Opened after mounting, so that the handle refers to the mounted file system and not to the
    // folder beneath it.
    const Folder handle = Folder::open(mounted.folder());
    // The file was created as "Ab.txt" and is passed in lower case, beside a second name that
    // exists as given.
    QCOMPARE(folderNameRules(handle, {QByteArrayView("1.txt"), QByteArrayView("ab.txt")}).comparison,
             NameComparison::IgnoringCase);
}

void PreviewTest::previewMatchesTheRenameThatFollows_data()
{
    QTest::addColumn<bool>("ignoringCase"); // on a folder that ignores case
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("separatorOn");
    QTest::addColumn<QString>("ext"); // as typed in the box

    const QList<QByteArray>& partlyNumbered = PartlyNumbered;
    QTest::newRow("partly numbered") << false << partlyNumbered << u"Holiday"_s << u"_"_s << true << u"Jpg"_s;
    // What a second run meets: 0.jpg is to be H_001, H_001 to be H_002 and H_002 to be H_003, all
    // taken; only H_003 finds its new name, H_004, free.
    QTest::newRow("second run in a row") << false << QList<QByteArray>{"0.jpg", "H_001.jpg", "H_002.jpg", "H_003.jpg"}
                                         << u"H"_s << u"_"_s << true << u"jpg"_s;
    // A name is taken whatever kind of entry holds it: b.jpg is to become H_002.jpg, which is a
    // folder. The link holds H_004.jpg although its target does not exist.
    QTest::newRow("held by a folder and by a dangling link")
        << false << QList<QByteArray>{"a.jpg", "b.jpg", "c.jpg", "H_002.jpg/", "H_004.jpg>nowhere"} << u"H"_s << u"_"_s
        << true << u"JPG"_s;
    // H_002 becomes H_001 and frees its name, so H_005, the second in the list, can become H_002,
    // and z.jpg becomes H_003. A plan that only looked at the folder before the run would foresee
    // a skip.
    QTest::newRow("freed earlier in the run")
        << false << QList<QByteArray>{"H_002.jpg", "z.jpg", "H_005.jpg"} << u"H"_s << u"_"_s << true << u"jpg"_s;
    // Here h_002.jpg does not hold H_002.jpg, so it can be given that name.
    QTest::newRow("already named so, other cases are other names")
        << false << QList<QByteArray>{"H_001.jpg", "h_002.jpg", "x.JPG"} << u"H"_s << u"_"_s << true << u"jpg"_s;
    // The box holds "_" but is switched off, so the names are of the form H001.jpg: a.jpg meets
    // the existing H001.jpg, and H_002.jpg stands in nobody's way.
    QTest::newRow("separator off") << false << QList<QByteArray>{"a.jpg", "H001.jpg", "H_002.jpg"} << u"H"_s << u"_"_s
                                   << false << u"jpg"_s;
    QTest::newRow("separator on but empty")
        << false << QList<QByteArray>{"a.jpg", "H002.jpg", "H_001.jpg"} << u"H"_s << QString() << true << u"jpg"_s;
    // These bytes do not form valid UTF-8, so a plan made on decoded text could not find the files
    // again; names have to be handled as bytes and decoded for display alone.
    QTest::newRow("not UTF-8") << false << QList<QByteArray>{"\xff\xfe.jpg", "H_001.jpg", "\xd0.jpg"} << u"H"_s
                               << u"_"_s << true << u"jpg"_s;
    QTest::newRow("Cyrillic") << false << QList<QByteArray>{"Жук_002.txt", "жук_001.txt", "b.txt"} << u"Жук"_s << u"_"_s
                              << true << u"txt"_s;
    // 247 + "_001.jpg" is 255 bytes, the longest name ext4 takes.
    QTest::newRow("name of 255 bytes") << false << QList<QByteArray>{"a.jpg", "b.jpg"} << QString(247, u'x') << u"_"_s
                                       << true << u"jpg"_s;
    // The thousandth name is one byte longer than the limit: skipped, on any file system.
    QTest::newRow("name of 256 bytes at the thousandth")
        << false << numberedFiles(1001) << QString(247, u'x') << u"_"_s << true << u"txt"_s;
    // The thousand f-files are given n_001.txt to n_1000.txt, the number growing to four digits at
    // the end. n_1000.TXT does not hold the last of them, being another name here. n_0999.txt is
    // then to become n_1001.txt, which is taken.
    QList<QByteArray> pastThreeDigits = numberedFiles(1000);
    pastThreeDigits << "n_1001.txt"
                    << "n_0999.txt"
                    << "n_1000.TXT";
    QTest::newRow("past 999") << false << pastThreeDigits << u"n"_s << u"_"_s << true << u"txt"_s;
    // The folder is read, and the plan made, a run of entries at a time.
    QList<QByteArray> severalRuns = numberedFiles(MatchingEntryListing::EntriesPerRun + 4);
    severalRuns << "n_4100.txt"
                << "n_0002.txt";
    QTest::newRow("read in several runs") << false << severalRuns << u"n"_s << u"_"_s << true << u"txt"_s;

    QTest::newRow("ignoring case: partly numbered")
        << true << partlyNumbered << u"Holiday"_s << u"_"_s << true << u"Jpg"_s;
    // b.jpg is to become H_002.jpg, which H_002.JPG holds on such a folder, while on one that
    // tells cases apart the name would be free.
    QTest::newRow("ignoring case: held under another case")
        << true << QList<QByteArray>{"a.jpg", "H_002.JPG", "H_003.jpg/", "b.jpg"} << u"H"_s << u"_"_s << true
        << u"jpg"_s;
    QTest::newRow("ignoring case: Cyrillic")
        << true << QList<QByteArray>{"ЖУК_002.TXT", "b.txt", "жук_003.txt"} << u"Жук"_s << u"_"_s << true << u"txt"_s;
    // Each "ж" takes two bytes: 123 of them and the "x" are 247 bytes in 124 characters. With
    // "_1000.txt" the thousandth name has 256 bytes, so a limit counted in characters would let it
    // pass.
    QTest::newRow("ignoring case: over 255 bytes at the thousandth in fewer characters")
        << true << numberedFiles(1000) << QString(123, u'ж') + u'x' << u"_"_s << true << u"txt"_s;
    QTest::newRow("ignoring case: separator off")
        << true << QList<QByteArray>{"A.jpg", "h002.jpg", "H_001.jpg"} << u"H"_s << u"_"_s << false << u"jpg"_s;
}

// The rename that follows writes "Ok" exactly where the planner said it would rename, with
// the same new names; and in both languages each line of the preview says the same of its
// entry, so that the rename needs no second look.
void PreviewTest::previewMatchesTheRenameThatFollows()
{
    QFETCH(bool, ignoringCase);
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QString, commonName);
    QFETCH(QString, separator);
    QFETCH(bool, separatorOn);
    QFETCH(QString, ext);
    Session s;
    // Declared after the session, so the mount is removed before the session's folder.
    std::unique_ptr<CaseIgnoringMount> mount;
    if (ignoringCase) {
        // Mounted before openOn, since files made earlier would lie hidden under the mount.
        mount = std::make_unique<CaseIgnoringMount>(s.env.folder());
        if (!mount->whyNot().isEmpty())
            QSKIP(qPrintable(mount->whyNot()));
    }
    s.openOn(entries, commonName, separator, separatorOn, ext);
    // Worked out before the window acts, from the folder as the preview will find it. A separator
    // that is switched off counts as empty.
    const QStringList planned = plannedLog(Dir, commonName, separatorOn ? separator : QString(), ext);

    s.preview();
    const QStringList english = s.window().lines();
    // Only the language changes between the two previews. As neither may touch the folder, both
    // must foretell the same rename, which comes last.
    s.window().clickPanel("RusPanel");
    s.preview();
    const QStringList russian = s.window().lines();
    s.rename();

    QStringList logged = s.window().lines();
    QVERIFY(!logged.isEmpty());
    logged.removeLast();
    // The plan is compared first: if it differs, the planner is wrong; if only the lines below
    // fail, the fault lies in what the window made of the plan.
    QCOMPARE(planned, logged);
    QCOMPARE(asRenameLog(english), logged);
    QCOMPARE(asRenameLog(russian), logged);
    // Counted from the rename's own log, so the two summaries are checked against what really
    // happened and not against the preview's lines.
    const auto renamed = static_cast<qint32>(logged.filter(u" - Ok"_s).size());
    const qint32 skipped = static_cast<qint32>(logged.size()) - renamed;
    QCOMPARE(english.last(), u"Preview: %1 file(s) will be renamed, %2 skipped."_s.arg(renamed).arg(skipped));
    QCOMPARE(russian.last(),
             u"Предпросмотр: %1 файла(ов) будет переименовано, %2 пропущено."_s.arg(renamed).arg(skipped));
}

void PreviewTest::previewSaysWhatWillHappenAndChangesNothing_data()
{
    // Both rows describe the same run over PartlyNumbered; only the wording differs.
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("English") << QByteArray("0")
                             << QStringList{u"A1.jpg...Holiday_001.jpg - will skip"_s,
                                            u"A2.jpg...Holiday_002.jpg - will skip"_s,
                                            u"Holiday_001.jpg...Holiday_003.jpg - will skip"_s,
                                            u"Holiday_002.jpg...Holiday_004.jpg - will skip"_s,
                                            u"Holiday_003.jpg...Holiday_005.jpg - will skip"_s,
                                            u"Holiday_004.jpg...Holiday_006.jpg - will rename"_s,
                                            u"Holiday_005.jpg...Holiday_007.jpg - will rename"_s,
                                            u"Preview: 2 file(s) will be renamed, 5 skipped."_s};
    QTest::newRow("Russian") << QByteArray("1")
                             << QStringList{u"A1.jpg...Holiday_001.jpg - будет пропущен"_s,
                                            u"A2.jpg...Holiday_002.jpg - будет пропущен"_s,
                                            u"Holiday_001.jpg...Holiday_003.jpg - будет пропущен"_s,
                                            u"Holiday_002.jpg...Holiday_004.jpg - будет пропущен"_s,
                                            u"Holiday_003.jpg...Holiday_005.jpg - будет пропущен"_s,
                                            u"Holiday_004.jpg...Holiday_006.jpg - будет переименован"_s,
                                            u"Holiday_005.jpg...Holiday_007.jpg - будет переименован"_s,
                                            u"Предпросмотр: 2 файла(ов) будет переименовано, 5 пропущено."_s};
}

// No box, no save, no change to the folder, the count line or the settings in memory.
void PreviewTest::previewSaysWhatWillHappenAndChangesNothing()
{
    QFETCH(QByteArray, language);
    QFETCH(QStringList, lines);
    Session s;
    s.openOn(PartlyNumbered, u"Holiday"_s, u"-"_s, true, u"JPG"_s, language);
    // The box now says "_" while the setting in memory is still "-". The expected names use "_",
    // so the preview has to read the box, and the check of Separator below shows that it did not
    // store what it read.
    s.window().edit(3)->setText(u"_"_s);
    // State taken just before the preview, to be compared with the same state after it.
    const QList<QByteArray> entriesBefore = s.env.entries();
    const QByteArray storedBefore = s.env.storeText();
    const QString countLine = s.window().edit(4)->text();

    s.preview();

    QCOMPARE(s.window().lines(), lines);
    QVERIFY(s.dialogs.shown.isEmpty());
    QCOMPARE(s.env.entries(), entriesBefore);
    QCOMPARE(s.env.storeText(), storedBefore);
    QCOMPARE(s.window().edit(4)->text(), countLine);
    // The extension keeps the case it was typed in, although the new names end in lower-case
    // "jpg".
    QCOMPARE(Ext, u"JPG"_s);
    QCOMPARE(Separator, u"-"_s);
    // Switching the language saves, and only then does "_" reach the store. So the preview left
    // saving as it was, neither doing it early nor preventing it.
    s.window().clickPanel(language == "1" ? "EngPanel" : "RusPanel"); // saves
    QCOMPARE(storedValue(s.env.storeText(), "Ext"), QByteArray("\"JPG\""));
    QCOMPARE(storedValue(s.env.storeText(), "Separator"), QByteArray("\"_\""));
}

void PreviewTest::refusalsWarnAsTheRenameDoes_data()
{
    // Each row has one thing wrong. The last two columns give the text of the warning and the
    // control that must have the focus afterwards, so the user lands where the mistake is.
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<QString>("folder"); // relative to the scratch folder, or absolute
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("focus");
    QTest::newRow("missing folder") << QByteArray("0") << u"jpg"_s << u"_"_s << u"H"_s << u"gone"_s
                                    << u"Folder not found!"_s << u"Edit1"_s;
    // The root folder exists but is refused with the same words as a missing one.
    QTest::newRow("root folder") << QByteArray("0") << u"jpg"_s << u"_"_s << u"H"_s << u"/"_s << u"Folder not found!"_s
                                 << u"Edit1"_s;
    QTest::newRow("refused extension") << QByteArray("0") << u"EXE"_s << u"_"_s << u"H"_s << QString()
                                       << u"Invalid mask!"_s << u"ExtBox"_s;
    QTest::newRow("refused separator") << QByteArray("0") << u"jpg"_s << u"*"_s << u"H"_s << QString()
                                       << u"Invalid separator!"_s << u"Edit3"_s;
    QTest::newRow("name leaving the folder")
        << QByteArray("0") << u"jpg"_s << u"_"_s << u"../H"_s << QString() << u"Invalid name!"_s << u"Edit2"_s;
    QTest::newRow("nothing listed") << QByteArray("0") << u"txt"_s << u"_"_s << u"H"_s << QString()
                                    << u"txt-file(s) in selected folder not found!"_s << u"ExtBox"_s;
    // 248 characters and "_001.jpg" make 256 bytes, one too many already for the first name. The
    // whole run is refused, unlike the rows where only the thousandth name is too long and is
    // skipped.
    QTest::newRow("name of 256 bytes") << QByteArray("0") << u"jpg"_s << u"_"_s << QString(248, u'x') << QString()
                                       << u"Invalid name: the new names would be longer than 255 bytes!"_s
                                       << u"Edit2"_s;
    // 124 letters of two bytes are 248 bytes, so the limit is passed with only 132 characters in
    // the name.
    QTest::newRow("over 255 bytes in fewer characters")
        << QByteArray("1") << u"jpg"_s << u"_"_s << QString(124, u'ж') << QString()
        << u"Недопустимое имя группы файлов: новые имена длиннее 255 байт!"_s << u"Edit2"_s;
    // The warning spells the character as an escape, since it could not be seen in the message.
    QTest::newRow("name holding a zero-width space")
        << QByteArray("0") << u"jpg"_s << u"_"_s << u"H\u200B"_s << QString()
        << u"Invalid name: it holds a character that cannot be seen or that moves text (\\u200B)!"_s << u"Edit2"_s;
    QTest::newRow("Russian: missing folder")
        << QByteArray("1") << u"jpg"_s << u"_"_s << u"H"_s << u"gone"_s << u"Каталог задан неверно!"_s << u"Edit1"_s;
    QTest::newRow("Russian: refused extension") << QByteArray("1") << u"exe"_s << u"_"_s << u"H"_s << QString()
                                                << u"Недопустимая маска файлов!"_s << u"ExtBox"_s;
    QTest::newRow("Russian: nothing listed") << QByteArray("1") << u"txt"_s << u"_"_s << u"H"_s << QString()
                                             << u"txt-файлы в выбранном каталоге не найдены!"_s << u"ExtBox"_s;
}

void PreviewTest::refusalsWarnAsTheRenameDoes()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, ext);
    QFETCH(QString, separator);
    QFETCH(QString, commonName);
    QFETCH(QString, folder);
    QFETCH(QString, warning);
    QFETCH(QString, focus);
    Session s;
    // Always opened with "jpg", so that a.jpg is listed and there is something in the list that
    // the refused preview could wrongly clear.
    s.openOn({"a.jpg"}, commonName, separator, true, u"jpg"_s, language);
    // Only "txt" is typed, as a user would do it; the other values are put into the box by the
    // program. Both happen before the state of the list is noted below.
    if (ext == u"txt"_s)
        s.window().typeExtension(ext);
    else
        s.window().extBox()->setProgramText(ext);
    // Sets the global folder directly, without the window taking part. An empty column leaves the
    // session's own folder in place.
    if (!folder.isEmpty())
        Dir = folder.startsWith(QLatin1Char('/')) ? folder : s.env.path(folder);
    // A known starting point: in the rows that expect another control, it must be the warning that
    // moved the focus.
    s.window().edit(1)->setFocus();
    const QStringList listBefore = s.window().lines();
    const QByteArray storedBefore = s.env.storeText();

    s.preview();

    // Exactly one box, so a refusal must also end the preview and not run into the next check.
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Warning);
    QCOMPARE(s.dialogs.last().title, language == "1" ? u"Предупреждение"_s : u"Warning"_s);
    QCOMPARE(s.dialogs.last().text, warning);
    QCOMPARE(s.window().designedControl(s.form->focusWidget())->objectName(), focus);
    QCOMPARE(s.window().lines(), listBefore);
    QCOMPARE(s.env.storeText(), storedBefore);
    QCOMPARE(s.env.entries(), QList<QByteArray>{"a.jpg"});
}

void PreviewTest::previewGivesWay_data()
{
    // The columns give what interrupts the preview and what the list and the count line must show
    // once both have ended.
    QTest::addColumn<QString>("interruption");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("countLine");
    QTest::newRow("typing in the extension box")
        << u"typing"_s << QStringList{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s} << u"3 files found"_s;
    QTest::newRow("a rename") << u"rename"_s
                              << QStringList{u"a.jpg...N_001.jpg - Ok"_s, u"b.jpg...N_002.jpg - Ok"_s,
                                             u"c.jpg...N_003.jpg - Ok"_s, u"3 file(s) were renamed, 0 skipped."_s}
                              << u"3 files found"_s;
    QTest::newRow("an undo") << u"undo"_s
                             << QStringList{u"H_003.jpg...c.jpg - Ok"_s, u"H_002.jpg...b.jpg - Ok"_s,
                                            u"H_001.jpg...a.jpg - Ok"_s, u"3 file(s) were renamed, 0 skipped."_s}
                             << u"3 files found"_s;
    QTest::newRow("another preview") << u"preview"_s
                                     << QStringList{u"a.jpg...N_001.jpg - will rename"_s,
                                                    u"b.jpg...N_002.jpg - will rename"_s,
                                                    u"c.jpg...N_003.jpg - will rename"_s,
                                                    u"Preview: 3 file(s) will be renamed, 0 skipped."_s}
                                     << u"3 files found"_s;
}

// Whatever takes the list over while a preview is writing it ends the preview there: its
// lines stop, and the list shows only what took it over.
void PreviewTest::previewGivesWay()
{
    QFETCH(QString, interruption);
    QFETCH(QStringList, lines);
    QFETCH(QString, countLine);
    Session s;
    s.openOn({"a.jpg", "b.jpg", "c.jpg"}, u"H"_s, u"_"_s, true, u"jpg"_s);
    // An undo needs a finished rename. Typing the extension again then lists the folder afresh, so
    // the preview starts from H_001 to H_003.
    if (interruption == u"undo"_s) {
        s.rename();
        s.window().typeExtension(u"jpg"_s);
    }
    // Another name than the one used before, so lines of the preview and of a new rename (N_...)
    // can be told from those of the undo (H_...).
    s.setCommonName(u"N"_s);
    bool interrupted = false;
    // Called when the list holds one line, which is in the middle of the preview started below, so
    // the interruption runs nested inside it. It has to be set up before that call.
    s.whenTheListHolds(1, [&] {
        interrupted = true;
        if (interruption == u"typing"_s)
            s.window().typeExtension(u"jpg"_s);
        else if (interruption == u"rename"_s)
            s.rename();
        else if (interruption == u"undo"_s)
            s.form->UndoRename();
        else
            s.preview();
    });

    s.preview();

    // Without this, a callback that was never reached would let some rows pass for the wrong
    // reason.
    QVERIFY(interrupted);
    QCOMPARE(s.window().lines(), lines);
    QCOMPARE(s.window().edit(4)->text(), countLine);
}

// A listing cut short by a preview never writes its count line: the preview, which has just
// counted the same entries, writes it; and the rename that follows does what it foretold.
void PreviewTest::previewTakesOverAListing()
{
    Session s;
    s.openOn(PartlyNumbered, u"Holiday"_s, u"_"_s, true, u"jpg"_s);
    // Empties the list with an extension that no file has, so the listing of "jpg" below starts
    // from nothing and the count line shows a value that must change.
    s.window().typeExtension(u"bmp"_s);
    QCOMPARE(s.window().edit(4)->text(), u"0 files found"_s);
    bool tookOver = false;
    // Cuts in after two of the seven lines, before the listing has reached its end.
    s.whenTheListHolds(2, [&] {
        tookOver = true;
        s.preview();
    });
    s.window().typeExtension(u"jpg"_s);

    QVERIFY(tookOver);
    // Seven, though the listing itself got no further than its second line.
    QCOMPARE(s.window().edit(4)->text(), u"7 files found"_s);
    const QStringList preview = s.window().lines();
    QCOMPARE(preview.last(), u"Preview: 2 file(s) will be renamed, 5 skipped."_s);
    s.rename();
    QStringList logged = s.window().lines();
    logged.removeLast();
    QCOMPARE(asRenameLog(preview), logged);
}

// The preview may go by the window's listing instead of reading the folder, but only while
// the folder is unchanged since: whatever changed its names after the listing shows.
void PreviewTest::previewAfterAListingSeesTheFolderAsItIsNow_data()
{
    // At most one column is filled in a row; an empty one means that this change is not made.
    QTest::addColumn<QByteArray>("made");    // a file made after the listing
    QTest::addColumn<QByteArray>("removed"); // a listed file removed after it
    QTest::addColumn<QByteArray>("renamed"); // a listed file given another name after it
    QTest::newRow("unchanged") << QByteArray() << QByteArray() << QByteArray();
    // 0.jpg takes the number 1 and moves all others on by one, so Holiday_003 is now to become
    // Holiday_006, which is free: three files are renamed instead of two.
    QTest::newRow("one made that sorts first") << QByteArray("0.jpg") << QByteArray() << QByteArray();
    // The gap lets A2.jpg become Holiday_002.jpg, which a preview going by the old listing would
    // call taken.
    QTest::newRow("one removed") << QByteArray() << QByteArray("Holiday_002.jpg") << QByteArray();
    QTest::newRow("one renamed away") << QByteArray() << QByteArray() << QByteArray("A1.jpg");
}

void PreviewTest::previewAfterAListingSeesTheFolderAsItIsNow()
{
    QFETCH(QByteArray, made);
    QFETCH(QByteArray, removed);
    QFETCH(QByteArray, renamed);
    Session s;
    s.openOn(PartlyNumbered, u"Holiday"_s, u"_"_s, true, u"jpg"_s);
    // The listing must be complete before the folder changes, or the preview would have no
    // finished listing to go by.
    QCOMPARE(s.window().edit(4)->text(), u"7 files found"_s);
    const QByteArray folder = QFile::encodeName(s.env.folder());
    // These changes go past the window, as another program would make them.
    if (!made.isEmpty())
        s.env.createFile(made, made);
    if (!removed.isEmpty())
        QVERIFY(::unlink((folder + '/' + removed).constData()) == 0);
    // With ".old" at its end the file no longer matches the extension, so for the preview it is
    // gone from the list.
    if (!renamed.isEmpty())
        QVERIFY(::rename((folder + '/' + renamed).constData(), (folder + '/' + renamed + ".old").constData()) == 0);
    // Read from the folder after the change, so it is the forecast a fresh look must give.
    const QStringList planned = plannedLog(Dir, u"Holiday"_s, u"_"_s, u"jpg"_s);

    s.preview();

    QCOMPARE(asRenameLog(s.window().lines()), planned);
}

void PreviewTest::menuRunsThePreview()
{
    Session s;
    s.openOn({"b.jpg", "H_001.jpg"}, u"H"_s, u"_"_s, true, u"jpg"_s, "1");
    // The window must be active for the list to get the keyboard focus, which the Menu key needs.
    QVERIFY(s.window().showActive());
    s.window().infoList()->setFocus();
    // Picks the item by its Russian text, as the session was opened in that language.
    const MenuSeen seen = useContextMenu([&] { openListMenu(s.window().infoList(), MenuOpening::MenuKey); },
                                         u"Предпросмотр переименования"_s);
    QVERIFY(seen.shown);
    // b.jpg is listed first and meets the existing H_001.jpg; H_001.jpg then moves on to the free
    // H_002.jpg.
    QCOMPARE(s.window().lines(),
             (QStringList{u"b.jpg...H_001.jpg - будет пропущен"_s, u"H_001.jpg...H_002.jpg - будет переименован"_s,
                          u"Предпросмотр: 1 файла(ов) будет переименовано, 1 пропущено."_s}));
}

void PreviewTest::predictionHoldsWhereTheFileSystemDecides_data()
{
    // Selects the preparation in the test below. Each name must match one of the strings compared
    // there, as an unknown one would leave an ordinary folder.
    QTest::addColumn<QString>("folder"); // what the folder is
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QString>("commonName");
    // "will" stands for an outcome that must come true, "may skip" for one that only the attempt
    // decides.
    QTest::addColumn<QStringList>("preview"); // the preview's lines, summary left out
    QTest::addColumn<bool>("renumbering");    // Renumber without gaps, else the rename

    // The new names are free, so a plan made from names alone would promise two renames.
    QTest::newRow("read-only bind mount")
        << u"read-only bind mount"_s << QList<QByteArray>{"a.jpg", "b.jpg"} << u"H"_s
        << QStringList{u"a.jpg...H_001.jpg - will skip"_s, u"b.jpg...H_002.jpg - will skip"_s} << false;
    // Only the entry that carries a mount is stuck; its neighbour in the same folder can still be
    // renamed.
    QTest::newRow("an entry that is a mount point")
        << u"mount point"_s << QList<QByteArray>{"a.jpg/", "b.jpg"} << u"H"_s
        << QStringList{u"a.jpg...H_001.jpg - will skip"_s, u"b.jpg...H_002.jpg - will rename"_s} << false;
    // The colon is ordinary for Linux but refused under this mount option.
    QTest::newRow("names ntfs-3g's windows_names refuses")
        << u"ntfs windows_names"_s << QList<QByteArray>{"a.jpg", "b.jpg"} << u"a:b"_s
        << QStringList{u"a.jpg...a:b_001.jpg - may skip"_s, u"b.jpg...a:b_002.jpg - may skip"_s} << false;
    // The mount shows the name in lower case ending in "σ", while the wanted name ends in "ς".
    // Whether the two are one name is settled by the file system's own table, so the preview does
    // not commit itself.
    QTest::newRow("NTFS: final sigma") << u"ntfs"_s << QList<QByteArray>{"ΔΙΑΚΟΠΈΣ_001.jpg"} << u"Διακοπές"_s
                                       << QStringList{u"διακοπέσ_001.jpg...Διακοπές_001.jpg - may skip"_s} << false;
    QTest::newRow("NTFS: titlecase digraph")
        << u"ntfs"_s << QList<QByteArray>{"a.jpg", "ǆx_002.jpg"} << u"ǅx"_s
        << QStringList{u"a.jpg...ǅx_001.jpg - will rename"_s, u"ǆx_002.jpg...ǅx_002.jpg - may skip"_s} << false;
    // Both files get a second hard link, so a file having two names must not be mistaken for two
    // spellings of one name. H_001 is still held and H_002 still free.
    QTest::newRow("NTFS: every entry has two names")
        << u"ntfs two links"_s << QList<QByteArray>{"a.jpg", "H_001.JPG"} << u"H"_s
        << QStringList{u"a.jpg...H_001.jpg - will skip"_s, u"h_001.jpg...H_002.jpg - will rename"_s} << false;
    QTest::newRow("a folder that may not be written")
        << u"immutable"_s << QList<QByteArray>{"a.jpg", "b.jpg"} << u"H"_s
        << QStringList{u"a.jpg...H_001.jpg - will skip"_s, u"b.jpg...H_002.jpg - will skip"_s} << false;
    // The same preparations once more for renumbering, which has a preview of its own. In the
    // mount point row the forecast for b.jpg differs from the one for the rename: "may skip" in
    // place of "will rename".
    QTest::newRow("renumbering: a folder that may not be written")
        << u"immutable"_s << QList<QByteArray>{"a.jpg", "b.jpg"} << u"H"_s
        << QStringList{u"a.jpg...H_001.jpg - will skip"_s, u"b.jpg...H_002.jpg - will skip"_s} << true;
    QTest::newRow("renumbering: read-only bind mount")
        << u"read-only bind mount"_s << QList<QByteArray>{"a.jpg", "b.jpg"} << u"H"_s
        << QStringList{u"a.jpg...H_001.jpg - will skip"_s, u"b.jpg...H_002.jpg - will skip"_s} << true;
    QTest::newRow("renumbering: an entry that is a mount point")
        << u"mount point"_s << QList<QByteArray>{"a.jpg/", "b.jpg"} << u"H"_s
        << QStringList{u"a.jpg...H_001.jpg - will skip"_s, u"b.jpg...H_002.jpg - may skip"_s} << true;
    QTest::newRow("renumbering: names ntfs-3g's windows_names refuses")
        << u"ntfs windows_names"_s << QList<QByteArray>{"a.jpg", "b.jpg"} << u"a:b"_s
        << QStringList{u"a.jpg...a:b_001.jpg - may skip"_s, u"b.jpg...a:b_002.jpg - may skip"_s} << true;
}

// Where the file system alone decides, the preview says what the rename that follows does,
// or, where only trying tells, that it may skip.
void PreviewTest::predictionHoldsWhereTheFileSystemDecides()
{
    QFETCH(QString, folder);
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QString, commonName);
    QFETCH(QStringList, preview);
    QFETCH(bool, renumbering);
    if (::geteuid() != 0)
        QSKIP("mounting needs root");
    Session s;
    std::unique_ptr<CaseIgnoringMount> ntfs;
    if (folder.startsWith(u"ntfs"_s)) {
        // Mounted before any entry is made, so that the files lie on the NTFS volume. Only one of
        // the row names asks for windows_names; the other ones mount without options.
        ntfs = std::make_unique<CaseIgnoringMount>(s.env.folder(),
                                                   folder == u"ntfs windows_names"_s ? u"windows_names"_s : QString());
        if (!ntfs->whyNot().isEmpty())
            QSKIP(qPrintable(ntfs->whyNot()));
    }
    for (const QByteArray& entry : entries)
        s.create(entry);
    // Filled as mounts succeed and read by the guard below, so it has to be declared before it.
    QList<QByteArray> mounted;
    // Guards run however the test ends, also when a check returns early, and in reverse order: the
    // flag is cleared first, then the mounts go, then the NTFS volume and the session. Otherwise
    // the scratch folder could not be removed.
    const auto unmountAll = qScopeGuard([&] {
        // MNT_DETACH takes the mount out of the tree at once, even if something still has a file
        // open in it.
        for (const QByteArray& on : mounted)
            ::umount2(on.constData(), MNT_DETACH);
    });
    const QByteArray here = QFile::encodeName(s.env.folder());
    const auto writableAgain = qScopeGuard([&] {
        if (folder == u"immutable"_s)
            setImmutable(here, false);
    });
    if (folder == u"read-only bind mount"_s) {
        // Two calls are needed, because Linux ignores the read-only flag while a bind mount is
        // being made; it takes effect with the remount. The mount is noted in between, so it is
        // undone even if the second call fails.
        QVERIFY(::mount(here.constData(), here.constData(), nullptr, MS_BIND, nullptr) == 0);
        mounted << here;
        QVERIFY(::mount(nullptr, here.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
    } else if (folder == u"mount point"_s) {
        // a.jpg is a folder in this row, so it can carry a small tmpfs.
        const QByteArray point = here + "/a.jpg";
        QVERIFY(::mount("tmpfs", point.constData(), "tmpfs", 0, "size=1m") == 0);
        mounted << point;
    } else if (folder == u"immutable"_s) {
        // No entry of an immutable folder can be renamed, whoever asks: it stands for a folder
        // its user may not write, which root, running this suite, always may.
        if (!setImmutable(here, true))
            QSKIP("the scratch folder's file system has no immutable flag");
    } else if (folder == u"ntfs two links"_s) {
        // The added names end in ".link" and so do not match the extension.
        for (const QByteArray& entry : entries)
            QVERIFY(::link((here + '/' + entry).constData(), (here + '/' + entry + ".link").constData()) == 0);
    }
    // Opened only now, so the window lists the folder as it was prepared.
    s.openForRename("jpg", "_");
    s.setCommonName(commonName);

    if (renumbering)
        s.form->PreviewRenumbering();
    else
        s.preview();
    QStringList previewed = s.window().lines();
    QVERIFY(!previewed.isEmpty());
    const QString summary = previewed.takeLast();
    QCOMPARE(previewed, preview);
    // Counts in the expected lines, so that the summary is checked against the table and not
    // against the output it belongs to.
    const auto counted = [&](const QString& status) { return preview.filter(status).size(); };
    const qsizetype maySkip = counted(u" - may skip"_s);
    // The third number appears only when it is not zero: "Preview: 1 file(s) will be renamed, 1
    // skipped." but "Preview: 0 file(s) will be renamed, 0 skipped, 2 may be skipped."
    QCOMPARE(summary, u"Preview: %1 file(s) will be renamed, %2 skipped%3."_s.arg(counted(u" - will rename"_s))
                          .arg(counted(u" - will skip"_s))
                          .arg(maySkip ? u", %1 may be skipped"_s.arg(maySkip) : QString()));
    // The real run must be of the same kind as the preview above, as the two plan differently.
    if (renumbering)
        s.form->RenumberFiles();
    else
        s.rename();
    QStringList logged = s.window().lines();
    QVERIFY(!logged.isEmpty());
    logged.removeLast();
    QCOMPARE(logged.size(), previewed.size());
    for (qsizetype i = 0; i < logged.size(); ++i) {
        const QString& line = previewed[i];
        // Either outcome is accepted here, but the old and the new name must still be those
        // foretold.
        if (line.endsWith(u" - may skip"_s)) {
            const QString names = line.chopped(int(std::strlen(" - may skip")));
            QVERIFY2(logged[i] == names + u" - Ok"_s || logged[i] == names + u" - Skip"_s, qPrintable(logged[i]));
        } else {
            // asRenameLog drops the last line as the summary, so an empty one is added for it to
            // drop.
            QCOMPARE(logged[i], asRenameLog({line, QString()}).constFirst());
        }
    }
}

// A name held by more entries than a byte counts (case variants that a folder ignoring case
// may take for one name): counted on, and freed one by one.
void PreviewTest::holderCountsGoPastAByte()
{
    // Room for three names, numbered 0 to 2. The first is left unused to show that the others do
    // not spill into it.
    HolderCounts counts(3);
    // 300 is past the 255 a byte can hold; a counter that wrapped round would stand at 44 and
    // reach zero long before the last holder is gone.
    for (int i = 0; i < 300; ++i)
        counts.add(1);
    counts.add(2);
    QVERIFY(!counts.any(0));
    for (int i = 0; i < 299; ++i)
        counts.remove(1);
    // 299 of 300 removed: one holder is left, and the name must still count as taken.
    QVERIFY(counts.any(1));
    counts.remove(1);
    QVERIFY(!counts.any(1));
    // Freeing one name leaves the count of the next untouched.
    QVERIFY(counts.any(2));
    counts.remove(2);
    QVERIFY(!counts.any(2));
}

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
