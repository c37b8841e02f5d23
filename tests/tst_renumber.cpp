#include "app/Settings.h"
#include "app/runs/RenameRecord.h"
#include "app/runs/RenameRules.h"
#include "app/runs/TwoStepMoves.h"
#include "platform/DirectoryListing.h"
#include "platform/EntryIdentity.h"
#include "platform/ShownNames.h"
#include "platform/posix/PosixFolder.h"
#include "tests/support/CaseIgnoringMount.h"
#include "tests/support/ContextMenuDriver.h"
#include "tests/support/FileSystemShimMode.h"
#include "tests/support/ReferenceNames.h"
#include "tests/support/WindowSession.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;
using Names = QList<QByteArray>;

namespace {

// A folder in memory: names to entries, renames that never replace, every rename counted
// per entry, and the record of temporary names. `beforeRename` lets a row put something
// there while the moves run.
class FakeFolder final : public MoveFolder {
public:
    // An entry's id is its position in `names`, so a test can look up `from[entry]` and
    // `to[entry]` for it under whatever name it ends up. The names must differ, or two ids would
    // share one key.
    explicit FakeFolder(const Names& names)
    {
        for (qsizetype i = 0; i < names.size(); ++i)
            entries[names[i]] = static_cast<int>(i);
    }
    // Fails when the source is missing or the target exists, which includes renaming an entry to
    // the name it already has. A failed call changes no name and is not counted.
    bool rename(const QByteArray& from, const QByteArray& to) override
    {
        // The hook is taken out before it is called, so it runs once, ahead of the first rename
        // attempted. It has to come before the lookup below, because it may add the very name that
        // this rename wants.
        if (beforeRename)
            std::exchange(beforeRename, nullptr)(*this);
        const auto source = entries.find(from);
        if (source == entries.end() || entries.count(to) != 0)
            return false;
        const int entry = source->second;
        entries.erase(source);
        entries[to] = entry;
        ++renames[entry];
        return true;
    }
    // Records the whole batch or none of it: a refusal leaves `recorded` as it was.
    bool recordTemporaries(const std::vector<TemporaryMove>& moves) override
    {
        if (refuseRecords)
            return false;
        for (const TemporaryMove& move : moves)
            recorded.insert(move.temporary);
        return true;
    }
    void forgetTemporary(const QByteArray& temporary) override { recorded.remove(temporary); }

    std::map<QByteArray, int> entries;
    // Successful renames by entry id, not by name, so that the two steps of a cycle member add up
    // to 2 although its name changes in between.
    QMap<int, int> renames;
    // Temporary names announced and not yet forgotten. It must be empty at the end of a run,
    // cancelled or not.
    QSet<QByteArray> recorded;
    bool refuseRecords = false;
    std::function<void(FakeFolder&)> beforeRename;
};

std::vector<QByteArray> toVector(const Names& names)
{
    return {names.cbegin(), names.cend()};
}

// QByteArray::toUpper changes only the letters a to z, which is enough for the ASCII names in the
// rows: "h1" and "H1" both become "H1".
QByteArray upcased(QByteArrayView name)
{
    return name.toByteArray().toUpper();
}

// Every member under its own name or its target, and never recorded at a temporary name
// it has left.
void verifyEachUnderANameOfItsOwn(const FakeFolder& folder, const Names& from, const Names& to,
                                  const QByteArray& context)
{
    // The equal count shows that nothing was lost or added; the loop then uses each id as an index
    // into `from` and `to`. An outsider with an id beyond those lists must therefore be erased by
    // the caller first. A failed check leaves only this function, so a caller that loops has to
    // ask QTest::currentTestFailed() itself.
    QCOMPARE(static_cast<qsizetype>(folder.entries.size()), from.size());
    for (const auto& [name, entry] : folder.entries) {
        QVERIFY2(name == from[entry] || name == to[entry], (context + ": " + name).constData());
        QVERIFY2(folder.renames.value(entry) <= 2, context.constData());
    }
    QVERIFY2(folder.recorded.isEmpty(), context.constData());
}

// Every entry of a folder by raw name, with its contents ("<folder>" for a folder).
QMap<QByteArray, QByteArray> folderContents(const QString& folder)
{
    // Reads the directory with readdir rather than through QString names, so names that are not
    // valid UTF-8 keep their exact bytes. A folder that cannot be opened gives an empty map.
    QMap<QByteArray, QByteArray> found;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = QFile::encodeName(folder) + '/' + name;
        struct stat info {};
        // Stays as the value when the entry is no folder and cannot be opened, so such an entry
        // still appears in the comparison instead of vanishing from it.
        QByteArray contents("<unreadable>");
        if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
            contents = "<folder>";
        } else if (const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            // One read of at most 256 bytes is enough for the short file names that openWith
            // writes as contents. A failed read returns -1 and is taken as empty contents.
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            contents = QByteArray(buffer, n > 0 ? n : 0);
            ::close(fd);
        }
        found.insert(name, contents);
    }
    ::closedir(dir);
    return found;
}

// A preview's lines as the run's: "will rename" is "Ok", "will skip" is "Skip".
QStringList asRunLines(QStringList preview)
{
    for (QString& line : preview) {
        for (const auto& [previewed, done] : {std::pair{u" - will rename"_s, u" - Ok"_s},
                                             {u" - will skip"_s, u" - Skip"_s},
                                             {u" - будет переименован"_s, u" - Ok"_s},
                                             {u" - будет пропущен"_s, u" - Skip"_s}}) {
            if (line.endsWith(previewed))
                line = line.chopped(previewed.size()) + done;
        }
    }
    return preview;
}

struct Session : WindowSession {
    // Files hold their own names as contents.
    void openWith(const Names& files, const Names& folders, const QByteArray& language, bool separatorOn)
    {
        for (const QByteArray& name : files)
            env.createFile(name, name);
        for (const QByteArray& name : folders)
            env.createFolder(name);
        openForRename("jpg", "_",
                      "\"Language\"=dword:0000000" + language + "\r\n\"SeparatorEnable\"=dword:0000000"
                          + (separatorOn ? "1" : "0") + "\r\n");
        window().separatorCheck()->setChecked(separatorOn);
        form->show();
    }
    // Through the list's menu, as a user starts it.
    MenuSeen renumber() const
    {
        return useContextMenu([this] { openListMenu(window().infoList(), MenuOpening::ShiftF10); },
                              form->Language == InterfaceLanguage::Russian ? u"Перенумеровать без пропусков"_s
                                                                           : u"Renumber without gaps"_s);
    }
    MenuSeen previewRenumbering() const
    {
        return useContextMenu([this] { openListMenu(window().infoList(), MenuOpening::ShiftF10); },
                              form->Language == InterfaceLanguage::Russian ? u"Предпросмотр перенумерации"_s
                                                                           : u"Preview renumbering"_s);
    }
    MenuSeen undo() const
    {
        return useContextMenu([this] { openListMenu(window().infoList(), MenuOpening::ShiftF10); },
                              form->Language == InterfaceLanguage::Russian ? u"Отменить последнее переименование"_s
                                                                           : u"Undo last rename"_s);
    }
};

// "old...new - Ok" split; empty for any other line.
std::pair<QByteArray, QByteArray> renamedIn(const QString& line)
{
    // In "A1.jpg...Holiday_001.jpg - Ok" the dots are at 6 and the size is 29, so the new name
    // starts at 9 and has 29 - 6 - 3 - 5 = 15 bytes, the 5 being " - Ok". The first "..." splits
    // the line, so an old name must not contain one itself.
    const QByteArray bytes = line.toUtf8();
    const qsizetype dots = bytes.indexOf("...");
    if (dots <= 0 || !bytes.endsWith(" - Ok"))
        return {};
    return {bytes.left(dots), bytes.mid(dots + 3, bytes.size() - dots - 3 - 5)};
}

// After a run whose log is `log` (without its summary): every Ok line's entry is under its new
// name with its own contents, every other entry where it was, and nothing else is there.
void verifyFolderFollowsTheLog(const QMap<QByteArray, QByteArray>& before, const QMap<QByteArray, QByteArray>& after,
                               const QStringList& log)
{
    // Done in two passes because one entry's new name may be another's old one. With A1 to H1 and
    // H1 to H3, putting A1's contents under H1 at once would lose them again when H1 is removed as
    // a source. So sources are first taken out and looked up in the untouched `before`, and
    // targets are put in afterwards.
    QMap<QByteArray, QByteArray> expected = before;
    QMap<QByteArray, QByteArray> moved;
    for (const QString& line : log) {
        const auto [from, to] = renamedIn(line);
        if (!from.isEmpty()) {
            // The log shows names as the list shows them.
            for (auto entry = before.cbegin(); entry != before.cend(); ++entry) {
                if (shownName(entry.key()).toUtf8() == from) {
                    moved.insert(to, entry.value());
                    expected.remove(entry.key());
                }
            }
        }
    }
    for (auto it = moved.cbegin(); it != moved.cend(); ++it)
        expected.insert(it.key(), it.value());
    QCOMPARE(after, expected);
}

// Every entry of a folder by inode: its names (more than one is a second name) and contents.
struct Surveyed {
    Names names;
    QByteArray contents;
};
QHash<ino_t, Surveyed> surveyByInode(const QString& folder)
{
    QHash<ino_t, Surveyed> found;
    const QMap<QByteArray, QByteArray> contents = folderContents(folder);
    for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
        struct stat info {};
        if (::lstat((QFile::encodeName(folder) + '/' + it.key()).constData(), &info) != 0)
            continue;
        Surveyed& entry = found[info.st_ino];
        entry.names.append(it.key());
        entry.contents = it.value();
    }
    return found;
}

} // namespace

class RenumberTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The flag is global and outlives a Session. Qt Test calls init and cleanup around each data
    // row, so a row that fails in the middle of a run cannot make the next one start with a rename
    // in progress.
    void init() { RenameInProgress = false; }
    void cleanup() { RenameInProgress = false; }

    void movesEndAtTheirTargetsWithoutOverwriting_data();
    void movesEndAtTheirTargetsWithoutOverwriting();
    void aStopAtAnyPointLeavesEveryEntryUnderANameOfItsOwn_data();
    void aStopAtAnyPointLeavesEveryEntryUnderANameOfItsOwn();
    void aLargePlanFindsEveryHolderByName();
    void temporaryNamesAreHiddenUniqueAndNeverListed();
    void aMemberRobbedOfBothNamesIsNeverLeftHidden_data();
    void aMemberRobbedOfBothNamesIsNeverLeftHidden();
    void aMemberBroughtOutIsKeptForTheUndo_data();
    void aMemberBroughtOutIsKeptForTheUndo();
    void renumberingGivesTheWholeSeriesAsPreviewed_data();
    void renumberingGivesTheWholeSeriesAsPreviewed();
    void aCancelLeavesNoTemporaryName_data();
    void aCancelLeavesNoTemporaryName();
    void answeringNoChangesNothing();
    void refusedAsTheRenameRefuses_data();
    void refusedAsTheRenameRefuses();
    void aFolderThatIgnoresCaseIsRenumberedAsPreviewed();
    void aUsersLookAlikesOfTemporariesAndLinksStay();
    void aMemberRobbedMidRunIsBroughtOutAndUndone_data();
    void aMemberRobbedMidRunIsBroughtOutAndUndone();
    void aMemberRobbedWhileACancelTakesTheCycleBackIsBroughtOut();
};

void RenumberTest::movesEndAtTheirTargetsWithoutOverwriting_data()
{
    QTest::addColumn<Names>("from");
    QTest::addColumn<Names>("to");
    QTest::addColumn<bool>("ignoringCase");
    QTest::addColumn<QByteArray>("outsider"); // appears at the first rename, not a member
    QTest::addColumn<bool>("refuseRecords");
    // Whether TwoStepMoves reports the member at its target. A member whose name already is its
    // target counts as false, since it is not moved.
    QTest::addColumn<QList<bool>>("lands");
    QTest::addColumn<int>("renamedTwice"); // the members of cycles

    using Lands = QList<bool>;
    // Two chains: A1 to H1 to H3 to H5 to H7, and A2 to H2 to H4 to H6. Only H7 and H6 are free at
    // the start, so the moves have to begin at those ends, and one rename per member is enough.
    QTest::newRow("new ones before the series: chains")
        << Names{"A1", "A2", "H1", "H2", "H3", "H4", "H5"} << Names{"H1", "H2", "H3", "H4", "H5", "H6", "H7"} << false
        << QByteArray() << false << Lands{true, true, true, true, true, true, true} << 0;
    // H1 and H2 keep their names and so do not land. H4 takes the free H3, after which H5 can take
    // H4.
    QTest::newRow("a gap closed") << Names{"H1", "H2", "H4", "H5"} << Names{"H1", "H2", "H3", "H4"} << false
                                  << QByteArray() << false << Lands{false, false, true, true} << 0;
    // Neither target is free, so no order of direct renames works. Both members pass through a
    // temporary name, hence 2 members renamed twice.
    QTest::newRow("two trade names") << Names{"b", "a"} << Names{"a", "b"} << false << QByteArray() << false
                                     << Lands{true, true} << 2;
    // c goes to a, a to b and b to c, which closes a ring of three with two renames each. x to y
    // to z ends at a free name and needs one rename each.
    QTest::newRow("a cycle of three beside a chain")
        << Names{"c", "a", "b", "x", "y"} << Names{"a", "b", "c", "y", "z"} << false << QByteArray() << false
        << Lands{true, true, true, true, true} << 3;
    // Without a record of its temporary names the cycle must not start, so b and a stay. The chain
    // needs no temporary name and x still lands.
    QTest::newRow("a cycle whose temporary cannot be recorded")
        << Names{"b", "a", "x"} << Names{"a", "b", "y"} << false << QByteArray() << true << Lands{false, false, true}
        << 0;
    // With case ignored, h1 already holds H1 and is left alone. The fake folder itself compares
    // exact bytes and would allow the rename, so it is the plan that holds it back.
    QTest::newRow("held by itself in another case")
        << Names{"h1", "x"} << Names{"H1", "H2"} << true << QByteArray() << false << Lands{false, true} << 0;
    // H1 is taken by h1 as soon as case is ignored, so h1 must go to H2 before x can have H1,
    // although x comes first in the list.
    QTest::newRow("held in another case by a later member")
        << Names{"x", "h1"} << Names{"H1", "H2"} << true << QByteArray() << false << Lands{true, true} << 0;
    // A1, H1 and H2 form one chain that ends at H3. The outsider occupies H3 before the first
    // rename is looked up, so nobody in the chain can make room, while b goes to H4 independently.
    QTest::newRow("the end of a chain taken meanwhile: the chain stays")
        << Names{"A1", "H1", "H2", "b"} << Names{"H1", "H2", "H3", "H4"} << false << QByteArray("H3") << false
        << Lands{false, false, false, true} << 0;
}

void RenumberTest::movesEndAtTheirTargetsWithoutOverwriting()
{
    QFETCH(Names, from);
    QFETCH(Names, to);
    QFETCH(bool, ignoringCase);
    QFETCH(QByteArray, outsider);
    QFETCH(bool, refuseRecords);
    QFETCH(QList<bool>, lands);
    QFETCH(int, renamedTwice);

    const std::vector<QByteArray> fromNames = toVector(from);
    const std::vector<QByteArray> toNames = toVector(to);
    // The fold goes to the plan only; FakeFolder goes on comparing exact bytes.
    const TwoStepMovePlan plan(fromNames, toNames, ignoringCase ? NameFold(upcased) : NameFold());
    FakeFolder folder(from);
    folder.refuseRecords = refuseRecords;
    // The id 1000 is larger than any position in the rows, so the outsider cannot be mistaken for
    // a member. It is erased again before the ids are used as indexes. emplace would leave an
    // existing entry of that name in place.
    if (!outsider.isEmpty())
        folder.beforeRename = [outsider](FakeFolder& f) { f.entries.emplace(outsider, 1000); };
    TwoStepMoves moves(plan, fromNames, toNames, temporaryNamePrefix(u"jpg"_s), folder);
    QList<bool> landed;
    for (std::size_t i = 0; i < fromNames.size(); ++i) {
        // advance is called for one member until it returns true, and the place is read right
        // then. This also checks that a member is settled by the end of its own turn, not merely
        // at the end of the run.
        while (!moves.advance(i, false)) {}
        landed << (moves.at(i) == TwoStepMoves::At::Target);
    }
    QCOMPARE(landed, lands);
    // A member of a chain moves once, one of a cycle twice; none is ever renamed onto another.
    if (!outsider.isEmpty())
        folder.entries.erase(outsider);
    verifyEachUnderANameOfItsOwn(folder, from, to, QTest::currentDataTag());
    for (const auto& [name, entry] : folder.entries)
        QCOMPARE(name, lands[entry] ? to[entry] : from[entry]);
    // Counts the entries with exactly two successful renames; verifyEachUnderANameOfItsOwn has
    // already ruled out more than two.
    QCOMPARE(static_cast<int>(std::count(folder.renames.cbegin(), folder.renames.cend(), 2)), renamedTwice);
    if (!outsider.isEmpty() || ignoringCase || refuseRecords)
        return;
    // Where nobody else changes the folder, the plan says beforehand who lands.
    for (std::size_t i = 0; i < fromNames.size(); ++i)
        QCOMPARE(plan.lands(i), lands[static_cast<qsizetype>(i)]);
}

void RenumberTest::aStopAtAnyPointLeavesEveryEntryUnderANameOfItsOwn_data()
{
    QTest::addColumn<Names>("from");
    QTest::addColumn<Names>("to");
    QTest::newRow("chains") << Names{"A1", "A2", "H1", "H2", "H3", "H4", "H5"}
                            << Names{"H1", "H2", "H3", "H4", "H5", "H6", "H7"};
    QTest::newRow("a cycle of four") << Names{"d", "a", "b", "c"} << Names{"a", "b", "c", "d"};
    // b and a swap, e to c to d to e is a ring of three, and x to y is a chain of one, so a cancel
    // can fall inside a cycle, between two cycles or before the chain.
    QTest::newRow("two cycles and a chain")
        << Names{"b", "a", "e", "c", "d", "x"} << Names{"a", "b", "c", "d", "e", "y"};
}

// Cancelled after each rename in turn: every entry is under its own name or its target,
// none under a temporary one, none renamed more than twice.
void RenumberTest::aStopAtAnyPointLeavesEveryEntryUnderANameOfItsOwn()
{
    QFETCH(Names, from);
    QFETCH(Names, to);
    const std::vector<QByteArray> fromNames = toVector(from);
    const std::vector<QByteArray> toNames = toVector(to);
    const TwoStepMovePlan plan(fromNames, toNames);
    bool reachedTheEnd = false;
    // The plan is shared by the rounds, while the folder and the moves are built anew, so each
    // round starts from the original names.
    for (int cancelAfter = 0; !reachedTheEnd; ++cancelAfter) {
        FakeFolder folder(from);
        TwoStepMoves moves(plan, fromNames, toNames, temporaryNamePrefix(u"jpg"_s), folder);
        int calls = 0;
        for (std::size_t i = 0; i < fromNames.size(); ++i) {
            // The first `cancelAfter` calls run normally and the later ones are told to cancel;
            // with 0 even the first is. Members after the cancel are still advanced, so that each
            // of them gets settled.
            while (!moves.advance(i, calls++ >= cancelAfter)) {}
        }
        // True when no call was told to cancel. If a full run takes 7 calls, rounds 0 to 6 are
        // cancelled somewhere and round 7 is the first complete one, which ends the loop.
        reachedTheEnd = calls <= cancelAfter;
        verifyEachUnderANameOfItsOwn(folder, from, to, "cancelled after " + QByteArray::number(cancelAfter));
        // A failed check in the helper returns only from the helper. Without this the loop would
        // go on with further rounds after a failure.
        if (QTest::currentTestFailed())
            return;
        if (reachedTheEnd) {
            for (const auto& [name, entry] : folder.entries)
                QCOMPARE(name, to[entry]);
        }
    }
}

// Two members trade names; as the second lands, something outside takes its target (and,
// in one row, the first free visible name too), and its own name is the first's by then.
// It goes on from its hidden temporary name to a visible name of its own, and its record is
// let go; the first lands as planned.
void RenumberTest::aMemberRobbedOfBothNamesIsNeverLeftHidden_data()
{
    QTest::addColumn<Names>("outsiders"); // appear just before the second member lands
    QTest::addColumn<QByteArray>("broughtOutAs");
    QTest::newRow("its target taken") << Names{"b.jpg"} << QByteArray("a (2).jpg");
    QTest::newRow("its target and the first free name taken") << Names{"b.jpg", "a (2).jpg"} << QByteArray("a (3).jpg");
}

void RenumberTest::aMemberRobbedOfBothNamesIsNeverLeftHidden()
{
    QFETCH(Names, outsiders);
    QFETCH(QByteArray, broughtOutAs);
    const Names from{"b.jpg", "a.jpg"};
    const Names to{"a.jpg", "b.jpg"};
    const std::vector<QByteArray> fromNames = toVector(from);
    const std::vector<QByteArray> toNames = toVector(to);
    const TwoStepMovePlan plan(fromNames, toNames);
    FakeFolder folder(from);
    // Both leave, the first lands: the fourth rename is the second's landing.
    int renames = 0;
    std::function<void(FakeFolder&)> watch = [&](FakeFolder& f) {
        if (++renames < 4) {
            f.beforeRename = watch;
            return;
        }
        for (qsizetype k = 0; k < outsiders.size(); ++k)
            f.entries.emplace(outsiders[k], int(1000 + k));
    };
    folder.beforeRename = watch;
    TwoStepMoves moves(plan, fromNames, toNames, temporaryNamePrefix(u"jpg"_s), folder);
    for (std::size_t i = 0; i < fromNames.size(); ++i)
        while (!moves.advance(i, false)) {}
    QCOMPARE(moves.at(0), TwoStepMoves::At::Target);
    QCOMPARE(moves.at(1), TwoStepMoves::At::Elsewhere);
    QCOMPARE(moves.elsewhereName(1), broughtOutAs);
    QCOMPARE(folder.entries.at("a.jpg"), 0);
    QCOMPARE(folder.entries.at(broughtOutAs), 1);
    QVERIFY(folder.recorded.isEmpty());
}

// Many members, read by position, some held in another case, some free, some trading
// names: each member's holder is the one a lookup of every own name finds, the member
// itself where only the case differs.
// The record a renumbering keeps for its undo: a member brought out under a free name of
// its own counts among the moved entries, under that name, as the very entry collected,
// whether the record knows its entries by what the directory read gave or by a look at
// each after its move.
void RenumberTest::aMemberBroughtOutIsKeptForTheUndo_data()
{
    QTest::addColumn<bool>("knownAsCollected");
    QTest::newRow("known as collected") << true;
    QTest::newRow("looked at after the move") << false;
}

void RenumberTest::aMemberBroughtOutIsKeptForTheUndo()
{
    QFETCH(bool, knownAsCollected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"a.jpg", "b.jpg"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const Folder folder = Folder::open(dir.path());
    QVERIFY(folder.isOpen());
    const int fd = fdOf(folder);
    if (knownAsCollected && !directoryReadGivesEntryInodes(folder))
        QSKIP("the directory read of the scratch folder gives no inode numbers");
    const CreationCutoffStart start = startCreationCutoff();
    RenameRecord record(dir.path(), directoryIdentity(folder).value_or(EntryIdentity()), u"a"_s);
    record.setMovedTogether();
    record.setNames(listMatchingEntries(folder, u"jpg"_s, 0, knownAsCollected));
    if (knownAsCollected)
        record.knowEntriesAsCollected(takeCreationCutoff(start));
    QCOMPARE(record.nameCount(), std::size_t(2));
    const QByteArray broughtOutAs = "a (2).jpg";
    for (std::size_t i = 0; i < record.nameCount(); ++i) {
        record.addOutcome(QString(), u"jpg"_s, false);
        if (record.borrowedName(i) != "b.jpg")
            continue;
        QCOMPARE(::renameat(fd, "b.jpg", fd, broughtOutAs.constData()), 0);
        if (knownAsCollected) {
            record.addRenamedElsewhereAsCollected(broughtOutAs);
        } else {
            const std::optional<EntryIdentity> entry = entryIdentity(folder, broughtOutAs);
            QVERIFY(entry);
            record.addRenamedElsewhere(*entry, broughtOutAs);
        }
    }
    QCOMPARE(record.size(), qsizetype(1));
    QCOMPARE(record.oldName(0), QByteArrayView("b.jpg"));
    QCOMPARE(record.newName(0), broughtOutAs);
    const std::optional<EntryIdentity> onDisk = entryIdentity(folder, broughtOutAs);
    QVERIFY(onDisk);
    QCOMPARE(record.identity(0).device, onDisk->device);
    QCOMPARE(record.identity(0).inode, onDisk->inode);
    QCOMPARE(record.cutoff().has_value(), knownAsCollected);
    if (knownAsCollected)
        QVERIFY(createdBeforeOrUnknown(*onDisk, *record.cutoff()));
}

void RenumberTest::aLargePlanFindsEveryHolderByName()
{
    constexpr int count = 20000;
    for (const bool ignoringCase : {false, true}) {
        std::vector<QByteArray> from;
        std::vector<QByteArray> to;
        std::set<QByteArray> targets; // distinct, as a plan's are
        for (int i = 0; i < count; ++i) {
            from.push_back((i % 3 == 0 ? "h" : "H") + QByteArray::number(i));
            // Shifted by one along most of the series, a pair trading names every 1000th,
            // the own name in capitals every 11th, a free name every 7th.
            const int number = i % 11 == 0 ? i : i % 1000 == 1 ? i - 1 : i + 1;
            QByteArray target = i % 7 == 0 ? "Free" + QByteArray::number(i) : "H" + QByteArray::number(number);
            if (!targets.insert(target).second)
                targets.insert(target = "Free" + QByteArray::number(i));
            to.push_back(target);
        }
        int pauses = 0;
        const TwoStepMovePlan plan(
            count, [&from](std::size_t i) { return from[i]; }, [&to](std::size_t i) { return to[i]; },
            ignoringCase ? NameFold(upcased) : NameFold(), {}, [&pauses] { ++pauses; });
        QVERIFY(pauses > 0);
        std::map<QByteArray, std::size_t> byName;
        for (std::size_t j = 0; j < from.size(); ++j)
            byName[ignoringCase ? upcased(from[j]) : from[j]] = j;
        for (std::size_t i = 0; i < to.size(); ++i) {
            const auto found = byName.find(ignoringCase ? upcased(to[i]) : to[i]);
            const std::size_t expected = found == byName.end() || found->second == i ? TwoStepMovePlan::None
                                                                                     : found->second;
            if (plan.holder(i) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 (ignoring case: %2): holder %3, expected %4")
                                     .arg(QString::fromLatin1(to[i]))
                                     .arg(ignoringCase)
                                     .arg(plan.holder(i))
                                     .arg(expected)));
            // A target that is the member's own name spelt otherwise: the folder refuses
            // to take it, as it refuses a rename, so the member stays.
            const bool heldBySelf = found != byName.end() && found->second == i && from[i] != to[i];
            if (heldBySelf)
                QVERIFY(!plan.moves(i) && !plan.lands(i));
        }
    }
}

void RenumberTest::temporaryNamesAreHiddenUniqueAndNeverListed()
{
    // Besides a usual extension this tries the empty one and "varnex-", which repeats the text
    // after the dot in the prefix and so comes closest to making a temporary name look like a
    // listed file.
    for (const QString& extension : {u"jpg"_s, QString(), u"varnex-"_s}) {
        const QByteArray first = temporaryNamePrefix(extension);
        QVERIFY(first.startsWith(".varnex-"));
        QVERIFY(first != temporaryNamePrefix(extension)); // each run its own
        for (const QByteArray& number : {QByteArray("0"), QByteArray("99999")})
            QVERIFY(!nameMatchesExtension(first + number, extension));
    }
}

void RenumberTest::renumberingGivesTheWholeSeriesAsPreviewed_data()
{
    QTest::addColumn<Names>("files");
    QTest::addColumn<Names>("folders");
    QTest::addColumn<bool>("separatorOn");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("log"); // with the summary; empty: as previewed

    Names numbered;
    for (int n = 1; n <= 5; ++n)
        numbered << "Holiday_00" + QByteArray::number(n) + ".jpg";
    // The series keeps its members where they are; the new photos come after them.
    QStringList partly;
    for (int n = 1; n <= 5; ++n)
        partly << u"Holiday_00%1.jpg...Holiday_00%1.jpg - In place"_s.arg(n);
    partly << u"A1.jpg...Holiday_006.jpg - Ok"_s << u"A2.jpg...Holiday_007.jpg - Ok"_s;
    QStringList partlyRussian = partly;
    partlyRussian.replaceInStrings(u" - In place"_s, u" - На месте"_s);
    QTest::newRow("partly numbered") << numbered + Names{"A1.jpg", "A2.jpg"} << Names{} << true << QByteArray("0")
                                     << partly + QStringList{u"2 file(s) were renamed, 0 skipped, 5 in place."_s};
    QTest::newRow("partly numbered, Russian")
        << numbered + Names{"A1.jpg", "A2.jpg"} << Names{} << true << QByteArray("1")
        << partlyRussian + QStringList{u"2 файла(ов) переименовано, 0 пропущено, 5 на месте."_s};
    QTest::newRow("one deleted in the middle")
        << Names{"Holiday_001.jpg", "Holiday_002.jpg", "Holiday_004.jpg", "Holiday_005.jpg"} << Names{} << true
        << QByteArray("0")
        << QStringList{u"Holiday_001.jpg...Holiday_001.jpg - In place"_s,
                       u"Holiday_002.jpg...Holiday_002.jpg - In place"_s, u"Holiday_004.jpg...Holiday_003.jpg - Ok"_s,
                       u"Holiday_005.jpg...Holiday_004.jpg - Ok"_s,
                       u"2 file(s) were renamed, 0 skipped, 2 in place."_s};
    // New photos whose names sort before the series name and after it.
    QTest::newRow("new photos around the series name")
        << Names{"Holiday_001.jpg", "Holiday_002.jpg", "Holiday_003.jpg", "Holiday_005.jpg", "IMG_7.jpg", "DSC_1.jpg"}
        << Names{} << true << QByteArray("0")
        << QStringList{u"Holiday_001.jpg...Holiday_001.jpg - In place"_s,
                       u"Holiday_002.jpg...Holiday_002.jpg - In place"_s,
                       u"Holiday_003.jpg...Holiday_003.jpg - In place"_s,
                       u"Holiday_005.jpg...Holiday_004.jpg - Ok"_s,
                       u"DSC_1.jpg...Holiday_005.jpg - Ok"_s,
                       u"IMG_7.jpg...Holiday_006.jpg - Ok"_s,
                       u"3 file(s) were renamed, 0 skipped, 3 in place."_s};
    QTest::newRow("a folder holding a series name")
        << Names{"a.jpg", "Holiday_001.jpg"} << Names{"Holiday_002.jpg"} << true << QByteArray("0")
        << QStringList{u"Holiday_001.jpg...Holiday_001.jpg - In place"_s,
                       u"Holiday_002.jpg...Holiday_002.jpg - In place"_s, u"a.jpg...Holiday_003.jpg - Ok"_s,
                       u"1 file(s) were renamed, 0 skipped, 2 in place."_s};
    QTest::newRow("separator switched off")
        << Names{"Holiday003.jpg", "Holiday004.jpg", "A.jpg", "Holiday_001.jpg"} << Names{} << false << QByteArray("0")
        << QStringList{u"Holiday003.jpg...Holiday001.jpg - Ok"_s, u"Holiday004.jpg...Holiday002.jpg - Ok"_s,
                       u"A.jpg...Holiday003.jpg - Ok"_s, u"Holiday_001.jpg...Holiday004.jpg - Ok"_s,
                       u"4 file(s) were renamed, 0 skipped."_s};
    QTest::newRow("names that are not UTF-8")
        << Names{"\xff\xfe.jpg", "caf\xe9.jpg", "Holiday_001.jpg", "Holiday_002.jpg"} << Names{} << true
        << QByteArray("0") << QStringList{};
    // 1000 sorts between 100 and 101, so the members' names and numbers no longer run in
    // the same order: chains and cycles.
    Names pastNineHundredNinetyNine{"0.jpg"};
    for (int n = 2; n <= 1001; ++n)
        pastNineHundredNinetyNine << "Holiday_" + FormatFileNumber(n).toLatin1() + ".jpg";
    pastNineHundredNinetyNine.removeAll("Holiday_500.jpg");
    QTest::newRow("numbers past 999") << pastNineHundredNinetyNine << Names{} << true << QByteArray("0")
                                      << QStringList{};
}

// Each checked against the series it must give, against what the preview foresaw, and
// against the undo, which puts the folder back as it was.
void RenumberTest::renumberingGivesTheWholeSeriesAsPreviewed()
{
    QFETCH(Names, files);
    QFETCH(Names, folders);
    QFETCH(bool, separatorOn);
    QFETCH(QByteArray, language);
    QFETCH(QStringList, log);

    Session s;
    s.openWith(files, folders, language, separatorOn);
    s.setCommonName(u"Holiday"_s);
    const QMap<QByteArray, QByteArray> before = folderContents(s.env.folder());
    s.previewRenumbering();
    QStringList previewed = s.window().lines();
    QVERIFY(!previewed.isEmpty());
    const QString previewedSummary = previewed.takeLast();
    QCOMPARE(folderContents(s.env.folder()), before);
    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Confirmation), 0);

    s.renumber();

    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Confirmation), 1);
    QCOMPARE(s.dialogs.last().text, language == "1" ? u"Перенумеровать все jpg-файлы без пропусков?"_s
                                                    : u"Renumber all jpg-files without gaps?"_s);
    QStringList logged = s.window().lines();
    QVERIFY(!logged.isEmpty());
    if (!log.isEmpty())
        QCOMPARE(logged, log);
    const QString summary = logged.takeLast();
    QCOMPARE(logged, asRunLines(previewed));
    const qsizetype total = files.size() + folders.size();
    QCOMPARE(logged.size(), total);
    const qsizetype skipped = logged.filter(QRegularExpression(u" - Skip$"_s)).size();
    const qsizetype inPlace = logged.filter(QRegularExpression(u" - (In place|На месте)$"_s)).size();
    const qsizetype renamed = total - skipped - inPlace;
    const QString inPlaceCount = inPlace == 0
                                     ? QString()
                                     : (language == "1" ? u", %1 на месте"_s : u", %1 in place"_s).arg(inPlace);
    QCOMPARE(previewedSummary,
             language == "1" ? u"Предпросмотр: "_s + QString::number(renamed) + u" файла(ов) будет переименовано, "_s
                                   + QString::number(skipped) + u" пропущено"_s + inPlaceCount + u"."_s
                             : u"Preview: "_s + QString::number(renamed) + u" file(s) will be renamed, "_s
                                   + QString::number(skipped) + u" skipped"_s + inPlaceCount + u"."_s);
    if (log.isEmpty())
        QCOMPARE(summary, QString::number(renamed) + u" file(s) were renamed, "_s + QString::number(skipped)
                              + u" skipped"_s + inPlaceCount + u"."_s);

    // The series, 1 ... N, each under the name its line gives, and nothing else.
    const QMap<QByteArray, QByteArray> after = folderContents(s.env.folder());
    QList<QByteArray> series;
    for (qsizetype n = 1; n <= total; ++n)
        series << "Holiday" + QByteArray(separatorOn ? "_" : "") + FormatFileNumber(static_cast<int>(n)).toLatin1()
                      + ".jpg";
    std::sort(series.begin(), series.end());
    QCOMPARE(after.keys(), series);
    verifyFolderFollowsTheLog(before, after, logged);
    QCOMPARE(storedValue(s.env.storeText(), "Ext"), QByteArray("\"jpg\""));

    const MenuSeen undone = s.undo();
    QVERIFY(undone.shown);
    QCOMPARE(folderContents(s.env.folder()), before);
}

void RenumberTest::aCancelLeavesNoTemporaryName_data()
{
    // The number of lines the list holds when the cancel is given. The folder has 1001 entries, so
    // 1000 leaves just the last one.
    QTest::addColumn<int>("cancelAtLine");
    QTest::addColumn<bool>("withEscape"); // else the close button
    QTest::newRow("before the first entry") << 0 << false;
    QTest::newRow("after one entry, Esc") << 1 << true;
    QTest::newRow("in the middle of the run") << 300 << false;
    QTest::newRow("among the numbers past 999, Esc") << 150 << true;
    QTest::newRow("before the last entry") << 1000 << false;
}

// Cancelled at one of the run's yields: the run ends with its summary, and every entry is
// under its old name or the one its line gives, never a temporary one; the undo then puts
// back what the run did.
void RenumberTest::aCancelLeavesNoTemporaryName()
{
    QFETCH(int, cancelAtLine);
    QFETCH(bool, withEscape);
    Names files{"0.jpg"};
    // Number 500 is present here, so nothing from 101 to 1001 is free. 1000 goes to 101, 101 to
    // 103 and on to 999, which goes to 1001; 1001 goes to 102, and the even numbers lead to 998,
    // which goes back to 1000. That is one cycle of 901 members, so a cancel in it meets entries
    // under temporary names.
    for (int n = 2; n <= 1001; ++n)
        files << "Holiday_" + FormatFileNumber(n).toLatin1() + ".jpg";
    Session s;
    s.openWith(files, {}, "0", true);
    QVERIFY(s.window().showActive());
    s.setCommonName(u"Holiday"_s);
    const QMap<QByteArray, QByteArray> before = folderContents(s.env.folder());
    // RenumberFiles returns only after the run has ended, so the cancel must be arranged
    // beforehand. The hook runs while the question is open and waits there for the list to reach
    // the wanted length.
    s.dialogs.whileConfirming = [&s, cancelAtLine, withEscape] {
        s.whenTheListHolds(cancelAtLine, [&s, withEscape] {
            if (withEscape)
                QTest::keySequence(s.window().infoList(), QKeySequence(Qt::Key_Escape));
            else
                s.window().button("CloseButton")->click();
        });
    };

    s.form->RenumberFiles();

    // The close button pressed during a run must stop the run and leave the form open.
    QVERIFY(s.form->isVisible());
    QStringList logged = s.window().lines();
    // A cancelled run still logs one line for each entry, plus the summary: 1002 lines.
    QCOMPARE(logged.size(), files.size() + 1);
    QVERIFY2(logged.last().endsWith(u" skipped."_s), qPrintable(logged.last()));
    logged.removeLast();
    // Entries after the cancel may have landed already with a chain that an earlier one waited for.
    if (cancelAtLine == 0)
        QCOMPARE(logged.filter(u" - Skip"_s).size(), logged.size());
    verifyFolderFollowsTheLog(before, folderContents(s.env.folder()), logged);

    // Removed before the undo, so that a confirmation shown there could not arm a second cancel.
    s.dialogs.whileConfirming = nullptr;
    s.undo();
    QCOMPARE(folderContents(s.env.folder()), before);
}

void RenumberTest::answeringNoChangesNothing()
{
    Session s;
    s.openWith({"b.jpg", "Holiday_001.jpg"}, {}, "0", true);
    s.setCommonName(u"Holiday"_s);
    // Both states are taken after the common name is set, so the change made by typing it is not
    // counted against the refused run.
    const QByteArray storeBefore = s.env.storeText();
    const QStringList linesBefore = s.window().lines();
    // The answer is set in advance because renumber() returns only once the question has been
    // dealt with.
    s.dialogs.answerNextConfirmation(false);

    s.renumber();

    QCOMPARE(s.window().lines(), linesBefore);
    QCOMPARE(s.env.storeText(), storeBefore);
    // Capital letters sort before small ones, which puts Holiday_001.jpg first.
    QCOMPARE(s.env.entries(), (Names{"Holiday_001.jpg", "b.jpg"}));
}

void RenumberTest::refusedAsTheRenameRefuses_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("warning");
    // The object name of the control that must have the focus after the warning, the one whose
    // value was refused.
    QTest::addColumn<QString>("focus");
    QTest::newRow("extension 'EXE'") << u"EXE"_s << u"_"_s << false << QByteArray("0") << u"Invalid mask!"_s
                                     << u"ExtBox"_s;
    QTest::newRow("separator *") << u"jpg"_s << u"*"_s << false << QByteArray("0") << u"Invalid separator!"_s
                                 << u"Edit3"_s;
    QTest::newRow("nothing listed") << u"txt"_s << u"_"_s << false << QByteArray("0")
                                    << u"txt-file(s) in selected folder not found!"_s << u"ExtBox"_s;
    QTest::newRow("folder gone") << u"jpg"_s << u"_"_s << true << QByteArray("0") << u"Folder not found!"_s
                                 << u"Edit1"_s;
    QTest::newRow("Russian: extension 'exe'")
        << u"exe"_s << u"_"_s << false << QByteArray("1") << u"Недопустимая маска файлов!"_s << u"ExtBox"_s;
    QTest::newRow("Russian: folder gone")
        << u"jpg"_s << u"_"_s << true << QByteArray("1") << u"Каталог задан неверно!"_s << u"Edit1"_s;
}

// The rename's checks, in its order, with its warnings and focus: nothing asked, saved or
// renamed.
void RenumberTest::refusedAsTheRenameRefuses()
{
    QFETCH(QString, ext);
    QFETCH(QString, separator);
    QFETCH(bool, folderGone);
    QFETCH(QByteArray, language);
    QFETCH(QString, warning);
    QFETCH(QString, focus);
    Session s;
    s.openWith({"a.jpg", "Holiday_002.jpg"}, {}, language, true);
    if (ext == u"txt"_s)
        s.window().typeExtension(ext);
    else
        s.window().extBox()->setProgramText(ext);
    s.window().edit(3)->setText(separator);
    // Points the global folder path at a name that this test never creates. It is changed after
    // the session is open, as if the folder had vanished in the meantime.
    if (folderGone)
        Dir = s.env.path(u"gone"_s);
    // Starts the focus on the folder field, so the rows that expect ExtBox or Edit3 show that the
    // refusal moved it.
    s.window().edit(1)->setFocus();
    const QByteArray storeBefore = s.env.storeText();
    const QStringList linesBefore = s.window().lines();
    // Drops anything shown while the fields were being filled in, so the count of 1 below covers
    // only what RenumberFiles shows.
    s.dialogs.clear();

    s.form->RenumberFiles();

    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Warning);
    QCOMPARE(s.dialogs.last().title, language == "1" ? u"Предупреждение"_s : u"Warning"_s);
    QCOMPARE(s.dialogs.last().text, warning);
    QCOMPARE(s.env.storeText(), storeBefore);
    QCOMPARE(s.env.entries(), (Names{"Holiday_002.jpg", "a.jpg"}));
    QCOMPARE(s.window().lines(), linesBefore);
    QWidget* focused = s.window().designedControl(s.form->focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), focus);
}

// Where one entry answers to every case form of its name, a member holding another's
// target in another case still makes room for it, and one whose own name is its target in
// another case keeps it, as the rename would.
void RenumberTest::aFolderThatIgnoresCaseIsRenumberedAsPreviewed()
{
    Session s;
    const CaseIgnoringMount mount(s.env.folder());
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    s.openWith({"a.jpg", "holiday_001.jpg", "holiday_003.jpg"}, {}, "0", true);
    s.setCommonName(u"Holiday"_s);
    s.previewRenumbering();
    const QStringList previewed = asRunLines(s.window().lines());

    s.renumber();

    const QStringList log{u"a.jpg...Holiday_001.jpg - Ok"_s, u"holiday_001.jpg...Holiday_002.jpg - Ok"_s,
                          u"holiday_003.jpg...Holiday_003.jpg - Skip"_s, u"2 file(s) were renamed, 1 skipped."_s};
    QCOMPARE(s.window().lines(), log);
    QCOMPARE(previewed.mid(0, 3), log.mid(0, 3));
    const QMap<QByteArray, QByteArray> after = folderContents(s.env.folder());
    // The folder shows every name in small letters.
    QCOMPARE(after.keys(), (Names{"holiday_001.jpg", "holiday_002.jpg", "holiday_003.jpg"}));
    QCOMPARE(after.values(), (Names{"a.jpg", "holiday_001.jpg", "holiday_003.jpg"}));
    s.undo();
    QCOMPARE(folderContents(s.env.folder()).values(),
             (QList<QByteArray>{"a.jpg", "holiday_001.jpg", "holiday_003.jpg"}));
}

// Names shaped like the renumbering's temporaries, a hard link to a member and a file no one
// may read belong to the user: neither the renumbering nor the look for interrupted runs
// before it touches them, and the log speaks only of the series.
void RenumberTest::aUsersLookAlikesOfTemporariesAndLinksStay()
{
    Session s;
    const Names mine{".varnex-0-0", ".varnex-1f3k9-2", ".varnex-x-"};
    for (const QByteArray& name : mine)
        s.env.createFile(name, "the user's " + name);
    const QByteArray folder = QFile::encodeName(s.env.folder());
    s.openWith({"Holiday_001.jpg", "Holiday_002.jpg", "A1.jpg"}, {}, "0", true);
    QVERIFY(::link((folder + "/A1.jpg").constData(), (folder + "/backup.bin").constData()) == 0);
    QVERIFY(::chmod((folder + "/.varnex-x-").constData(), 0) == 0);
    s.setCommonName(u"Holiday"_s);

    for (int run = 0; run < 2; ++run) {
        s.renumber();
        const QStringList logged = s.window().lines();
        QVERIFY2(logged.filter(u"interrupted"_s).isEmpty(), qPrintable(logged.join(u'\n')));
        QCOMPARE(logged.size(), 4);
    }
    const QMap<QByteArray, QByteArray> after = folderContents(s.env.folder());
    for (const QByteArray& name : mine)
        QCOMPARE(after.value(name), "the user's " + name);
    QCOMPARE(after.value("Holiday_001.jpg"), QByteArray("Holiday_001.jpg"));
    QCOMPARE(after.value("Holiday_003.jpg"), QByteArray("A1.jpg"));
    struct stat link {};
    struct stat member {};
    QVERIFY(::stat((folder + "/backup.bin").constData(), &link) == 0);
    QVERIFY(::stat((folder + "/Holiday_003.jpg").constData(), &member) == 0);
    QCOMPARE(link.st_ino, member.st_ino);
    QCOMPARE(link.st_nlink, nlink_t(2));
    QCOMPARE(after.size(), qsizetype(mine.size() + 4));
}

// Holiday_001 ... Holiday_1000 on a folder that ignores case and lists every name in small
// letters: none is under a name of the series "Holiday" as typed, so they are numbered in
// the folder's order, where 1000 sorts between 100 and 101, and 101 ... 1000 trade names
// (equal but for case) in one cycle through temporary names. Just before Holiday_500 lands
// on Holiday_501, another program creates that name and holiday_500 (2); its own name is the
// one landed before it by then. It goes on to Holiday_500 (3), its line says so, and the
// undo, once the other program's file is out of the way, takes every entry back. In both
// methods this file system takes (it refuses a rename that never replaces), and by the
// record the program kept when it ended.
void RenumberTest::aMemberRobbedMidRunIsBroughtOutAndUndone_data()
{
    QTest::addColumn<QByteArray>("refusals");
    QTest::addColumn<bool>("restartBeforeUndo");
    QTest::newRow("hard link") << QByteArray() << false;
    QTest::newRow("hard link, undone after a restart") << QByteArray() << true;
    QTest::newRow("placeholder") << QByteArray("no-noreplace,no-links,") << false;
    QTest::newRow("placeholder, undone after a restart") << QByteArray("no-noreplace,no-links,") << true;
}

void RenumberTest::aMemberRobbedMidRunIsBroughtOutAndUndone()
{
    QFETCH(QByteArray, refusals);
    QFETCH(bool, restartBeforeUndo);
    REQUIRE_FILE_SYSTEM_SHIM();
    Session s;
    const CaseIgnoringMount mount(s.env.folder());
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    Names files;
    for (int n = 1; n <= 1000; ++n)
        files << "Holiday_" + FormatFileNumber(n).toLatin1() + ".jpg";
    s.openWith(files, {}, "0", true);
    s.setCommonName(u"Holiday"_s);
    const QString folder = s.env.folder();
    const QMap<QByteArray, QByteArray> before = folderContents(folder);
    QCOMPARE(before.firstKey(), QByteArray("holiday_001.jpg"));
    const QHash<ino_t, Surveyed> entriesBefore = surveyByInode(folder);
    {
        const FileSystemShimMode outsider(refusals + "occupy=Holiday_501.jpg/holiday_500 (2).jpg");
        s.renumber();
    }

    const QHash<ino_t, Surveyed> after = surveyByInode(folder);
    QCOMPARE(after.size(), entriesBefore.size() + 2);
    QHash<QByteArray, QByteArray> whereNow; // an entry's name before the run: its name now
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        QCOMPARE(it->names.size(), 1);
        const QByteArray name = it->names.first();
        QVERIFY2(!name.startsWith(".varnex-"), name.constData());
        if (!entriesBefore.contains(it.key())) {
            QVERIFY2(name == "holiday_501.jpg" || name == "holiday_500 (2).jpg", name.constData());
            QCOMPARE(it->contents, QByteArray("another program"));
            continue;
        }
        QCOMPARE(it->contents, entriesBefore.value(it.key()).contents);
        whereNow.insert(entriesBefore.value(it.key()).names.first(), name);
    }
    QCOMPARE(whereNow.value("holiday_500.jpg"), QByteArray("holiday_500 (3).jpg"));
    QCOMPARE(whereNow.value("holiday_1000.jpg"), QByteArray("holiday_101.jpg"));
    QCOMPARE(whereNow.value("holiday_999.jpg"), QByteArray("holiday_1000.jpg"));

    // One line per entry, naming where it is now (the folder shows that name in small
    // letters), and a summary that counts them.
    QStringList logged = s.window().lines();
    QCOMPARE(logged.size(), files.size() + 1);
    const QString summary = logged.takeLast();
    int renamed = 0;
    int skipped = 0;
    QSet<QByteArray> named;
    for (const QString& line : std::as_const(logged)) {
        static const QRegularExpression shape(u"^(.+)\\.\\.\\.(.+) - (Ok|Skip)$"_s);
        const QRegularExpressionMatch parts = shape.match(line);
        QVERIFY2(parts.hasMatch(), qPrintable(line));
        const QByteArray from = parts.captured(1).toUtf8();
        QVERIFY2(!named.contains(from), qPrintable(line));
        named.insert(from);
        QVERIFY2(whereNow.value(from) == parts.captured(2).toLower().toUtf8(),
                 qPrintable(line + u" but it is at "_s + QString::fromUtf8(whereNow.value(from))));
        (parts.captured(3) == u"Ok"_s ? renamed : skipped) += 1;
    }
    QCOMPARE(named.size(), files.size());
    QVERIFY2(logged.contains(u"holiday_500.jpg...holiday_500 (3).jpg - Skip"_s),
             qPrintable(logged.filter(u"_500"_s).join(u'\n')));
    QCOMPARE(renamed, 899);
    QCOMPARE(summary,
             QString::number(renamed) + u" file(s) were renamed, "_s + QString::number(skipped) + u" skipped."_s);

    // The other program's Holiday_501 holds the name its member goes back to: it is moved away.
    QVERIFY(QFile::rename(s.env.path(u"holiday_501.jpg"_s), s.env.path(u"elsewhere.bin"_s)));
    const FileSystemShimMode sameFileSystem(refusals);
    if (restartBeforeUndo) {
        s.form.reset();
        s.start();
        s.form->show();
    }
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    // The one brought out is among those the undo takes back.
    QCOMPARE(s.dialogs.last().text, u"Undo the renaming of "_s + QString::number(renamed + 1) + u" file(s)?"_s);
    QMap<QByteArray, QByteArray> undone = folderContents(folder);
    QCOMPARE(undone.take("holiday_500 (2).jpg"), QByteArray("another program"));
    QCOMPARE(undone.take("elsewhere.bin"), QByteArray("another program"));
    QCOMPARE(undone, before);
    QVERIFY2(s.window().lines().filter(u"Skip"_s).isEmpty(),
             qPrintable(s.window().lines().filter(u"Skip"_s).join(u'\n')));
}

// On the same folder, cancelled while the cycle leaves, once holiday_700 has left: the
// members come back, but another program has just created holiday_700, so that one goes on
// to Holiday_700 (2) and its line says so; the undo takes it back.
void RenumberTest::aMemberRobbedWhileACancelTakesTheCycleBackIsBroughtOut()
{
    REQUIRE_FILE_SYSTEM_SHIM();
    Session s;
    const CaseIgnoringMount mount(s.env.folder());
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    Names files;
    for (int n = 1; n <= 1000; ++n)
        files << "Holiday_" + FormatFileNumber(n).toLatin1() + ".jpg";
    s.openWith(files, {}, "0", true);
    QVERIFY(s.window().showActive());
    s.setCommonName(u"Holiday"_s);
    const QString folder = s.env.folder();
    const QMap<QByteArray, QByteArray> before = folderContents(folder);
    QTimer cancelOnceItLeft;
    cancelOnceItLeft.setInterval(0);
    QObject::connect(&cancelOnceItLeft, &QTimer::timeout, [&] {
        if (QFile::exists(s.env.path(u"holiday_700.jpg"_s)))
            return;
        cancelOnceItLeft.stop();
        s.window().button("CloseButton")->click();
    });
    s.dialogs.whileConfirming = [&cancelOnceItLeft] { cancelOnceItLeft.start(); };
    {
        // Its way back is to its own name as the folder lists it.
        const FileSystemShimMode outsider("occupy=holiday_700.jpg");
        s.renumber();
    }
    s.dialogs.whileConfirming = nullptr;

    QMap<QByteArray, QByteArray> after = folderContents(folder);
    QCOMPARE(after.take("holiday_700.jpg"), QByteArray("another program"));
    QCOMPARE(after.take("holiday_700 (2).jpg"), QByteArray("Holiday_700.jpg"));
    QMap<QByteArray, QByteArray> othersBefore = before;
    othersBefore.remove("holiday_700.jpg");
    QCOMPARE(after, othersBefore);
    QStringList logged = s.window().lines();
    QCOMPARE(logged.size(), files.size() + 1);
    QCOMPARE(logged.takeLast(), u"0 file(s) were renamed, 1000 skipped."_s);
    QVERIFY2(logged.contains(u"holiday_700.jpg...holiday_700 (2).jpg - Skip"_s),
             qPrintable(logged.filter(u"700"_s).join(u'\n')));
    for (const QString& line : std::as_const(logged)) {
        if (!line.startsWith(u"holiday_700.jpg"_s))
            QVERIFY2(line.endsWith(u" - Skip"_s) && !line.contains(u" ("_s), qPrintable(line));
    }

    QVERIFY(QFile::rename(s.env.path(u"holiday_700.jpg"_s), s.env.path(u"elsewhere.bin"_s)));
    s.dialogs.clear();
    QVERIFY(s.undo().shown);
    QCOMPARE(s.dialogs.last().text, u"Undo the renaming of 1 file(s)?"_s);
    QMap<QByteArray, QByteArray> undone = folderContents(folder);
    QCOMPARE(undone.take("elsewhere.bin"), QByteArray("another program"));
    QCOMPARE(undone, before);
}

QTEST_MAIN(RenumberTest)
#include "tst_renumber.moc"
