#include "ContextMenuDriver.h"
#include "DirectoryListing.h"
#include "Settings.h"
#include "TwoStepMoves.h"
#include "WindowSession.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;
using Names = QList<QByteArray>;

namespace {

// A folder in memory: names to entries, renames that never replace, every rename counted
// per entry, and the record of temporary names. `beforeRename` lets a row put something
// there while the moves run.
class FakeFolder final : public MoveFolder {
public:
    explicit FakeFolder(const Names& names)
    {
        for (qsizetype i = 0; i < names.size(); ++i)
            entries[names[i]] = static_cast<int>(i);
    }
    bool rename(const QByteArray& from, const QByteArray& to) override
    {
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
    bool recordTemporary(const QByteArray&, const QByteArray& temporary, const QByteArray&) override
    {
        if (refuseRecords)
            return false;
        recorded.insert(temporary);
        return true;
    }
    void forgetTemporary(const QByteArray& temporary) override { recorded.remove(temporary); }

    std::map<QByteArray, int> entries;
    QMap<int, int> renames;
    QSet<QByteArray> recorded;
    bool refuseRecords = false;
    std::function<void(FakeFolder&)> beforeRename;
};

std::vector<QByteArray> toVector(const Names& names)
{
    return {names.cbegin(), names.cend()};
}

QByteArray upcased(QByteArrayView name)
{
    return name.toByteArray().toUpper();
}

// Every member under its own name or its target, and never recorded at a temporary name
// it has left.
void verifyEachUnderANameOfItsOwn(const FakeFolder& folder, const Names& from, const Names& to,
                                  const QByteArray& context)
{
    QCOMPARE(static_cast<qsizetype>(folder.entries.size()), from.size());
    for (const auto& [name, entry] : folder.entries) {
        QVERIFY2(name == from[entry] || name == to[entry], (context + ": " + name).constData());
        QVERIFY2(folder.renames.value(entry) <= 2, context.constData());
    }
    QVERIFY2(folder.recorded.isEmpty(), context.constData());
}

} // namespace

class RenumberTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { RenameInProgress = false; }
    void cleanup() { RenameInProgress = false; }

    void movesEndAtTheirTargetsWithoutOverwriting_data();
    void movesEndAtTheirTargetsWithoutOverwriting();
    void aStopAtAnyPointLeavesEveryEntryUnderANameOfItsOwn_data();
    void aStopAtAnyPointLeavesEveryEntryUnderANameOfItsOwn();
    void temporaryNamesAreHiddenUniqueAndNeverListed();
};

void RenumberTest::movesEndAtTheirTargetsWithoutOverwriting_data()
{
    QTest::addColumn<Names>("from");
    QTest::addColumn<Names>("to");
    QTest::addColumn<bool>("ignoringCase");
    QTest::addColumn<QByteArray>("outsider"); // appears at the first rename, not a member
    QTest::addColumn<bool>("refuseRecords");
    QTest::addColumn<QList<bool>>("lands");
    QTest::addColumn<int>("renamedTwice");

    using Lands = QList<bool>;
    QTest::newRow("new ones before the series: chains")
        << Names{"A1", "A2", "H1", "H2", "H3", "H4", "H5"} << Names{"H1", "H2", "H3", "H4", "H5", "H6", "H7"} << false
        << QByteArray() << false << Lands{true, true, true, true, true, true, true} << 0;
    QTest::newRow("a gap closed") << Names{"H1", "H2", "H4", "H5"} << Names{"H1", "H2", "H3", "H4"} << false
                                  << QByteArray() << false << Lands{false, false, true, true} << 0;
    QTest::newRow("two trade names") << Names{"b", "a"} << Names{"a", "b"} << false << QByteArray() << false
                                     << Lands{true, true} << 1;
    QTest::newRow("a cycle of three beside a chain")
        << Names{"c", "a", "b", "x", "y"} << Names{"a", "b", "c", "y", "z"} << false << QByteArray() << false
        << Lands{true, true, true, true, true} << 1;
    QTest::newRow("a cycle whose temporary cannot be recorded")
        << Names{"b", "a", "x"} << Names{"a", "b", "y"} << false << QByteArray() << true << Lands{false, false, true}
        << 0;
    QTest::newRow("held by itself in another case")
        << Names{"h1", "x"} << Names{"H1", "H2"} << true << QByteArray() << false << Lands{false, true} << 0;
    QTest::newRow("held in another case by a later member")
        << Names{"x", "h1"} << Names{"H1", "H2"} << true << QByteArray() << false << Lands{true, true} << 0;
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
    const TwoStepMovePlan plan(fromNames, toNames, ignoringCase ? NameFold(upcased) : NameFold());
    FakeFolder folder(from);
    folder.refuseRecords = refuseRecords;
    if (!outsider.isEmpty())
        folder.beforeRename = [outsider](FakeFolder& f) { f.entries.emplace(outsider, 1000); };
    TwoStepMoves moves(plan, fromNames, toNames, temporaryNamePrefix(u"jpg"_s), folder);
    QList<bool> landed;
    for (std::size_t i = 0; i < fromNames.size(); ++i) {
        while (!moves.advance(i, false)) {}
        landed << (moves.at(i) == TwoStepMoves::At::Target);
    }
    QCOMPARE(landed, lands);
    // A member moves once, the one that opens a cycle twice; none is ever renamed onto another.
    if (!outsider.isEmpty())
        folder.entries.erase(outsider);
    verifyEachUnderANameOfItsOwn(folder, from, to, QTest::currentDataTag());
    for (const auto& [name, entry] : folder.entries)
        QCOMPARE(name, lands[entry] ? to[entry] : from[entry]);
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
    for (int cancelAfter = 0; !reachedTheEnd; ++cancelAfter) {
        FakeFolder folder(from);
        TwoStepMoves moves(plan, fromNames, toNames, temporaryNamePrefix(u"jpg"_s), folder);
        int calls = 0;
        for (std::size_t i = 0; i < fromNames.size(); ++i) {
            while (!moves.advance(i, calls++ >= cancelAfter)) {}
        }
        reachedTheEnd = calls <= cancelAfter;
        verifyEachUnderANameOfItsOwn(folder, from, to, "cancelled after " + QByteArray::number(cancelAfter));
        if (QTest::currentTestFailed())
            return;
        if (reachedTheEnd) {
            for (const auto& [name, entry] : folder.entries)
                QCOMPARE(name, to[entry]);
        }
    }
}

void RenumberTest::temporaryNamesAreHiddenUniqueAndNeverListed()
{
    for (const QString& extension : {u"jpg"_s, QString(), u"varnex-"_s}) {
        const QByteArray first = temporaryNamePrefix(extension);
        QVERIFY(first.startsWith(".varnex-"));
        QVERIFY(first != temporaryNamePrefix(extension)); // each run its own
        for (const QByteArray& number : {QByteArray("0"), QByteArray("99999")})
            QVERIFY(!nameMatchesExtension(first + number, extension));
    }
}

QTEST_MAIN(RenumberTest)
#include "tst_renumber.moc"
