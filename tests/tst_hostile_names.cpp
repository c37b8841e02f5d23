/*
 * Runs the main window over a scratch folder of files with awkward byte names and compares both
 * the folder and the lines shown with what is expected. Qt Test calls each slot once for each row
 * its matching _data function adds, so a row is the place to add a case. A test makes its entries
 * first, opens the window on them through RenameSession, renames, then reads the log and the
 * entries on disk. Expected old names are written out by hand in the rows, so that an error in the
 * escaping cannot also alter the expectation. Sessions are local to a test or loop pass.
 */
#include "app/Settings.h"
#include "platform/ShownNames.h"
#include "platform/Utf8Text.h"
#include "tests/support/WindowSession.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSet>
#include <QTest>
#include <QTextLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

// Names are bytes: a rename must reach each entry by its real name, whatever that name
// holds, log it in a readable form, and touch nothing else in the folder.
class HostileNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every row, not just once per slot, so a flag left set by a row
    // that ended early cannot carry over into the next one.
    void init() { RenameInProgress = false; }

    void entryIsRenamedOrSkippedByItsBytes_data();
    void entryIsRenamedOrSkippedByItsBytes();
    void namesThatLookAlikeAreEachRenamed();
    void hostileNameShowsTheSameEscapedEverywhere_data();
    void hostileNameShowsTheSameEscapedEverywhere();
    void logLineReadsOldNameNewNameStatus_data();
    void logLineReadsOldNameNewNameStatus();
    void nameOrSeparatorNamingAPathMovesNothing_data();
    void nameOrSeparatorNamingAPathMovesNothing();
    void hostileFolderNameShowsEscapedInTheFolderLine_data();
    void hostileFolderNameShowsEscapedInTheFolderLine();
    void lookAlikeNamesShowApart_data();
    void lookAlikeNamesShowApart();
    void commonNameThatHidesOrOverrunsIsRefused_data();
    void commonNameThatHidesOrOverrunsIsRefused();
};

namespace {

// Finding these bytes under the new name shows that the file itself was moved, not that an empty
// one appeared in its place.
const QByteArray Contents = "the picture itself\n";

// The main window on the scratch folder with the given common name and separator (switched
// on), showing the entries that end in ".jpg".
struct RenameSession : WindowSession {
    // The common name goes in after the window is open, because choosing a folder presets that
    // field from the folder's name and the text given here has to be the one left standing.
    void openForSeries(const QString& commonName, const QString& separator)
    {
        openForRename("jpg", separator.toUtf8());
        setCommonName(commonName);
        window().separatorCheck()->setChecked(true);
    }
    // The lines come back whole: one for each entry handled, then the summary last. Callers that
    // want only the entries take the first line or drop the last.
    QStringList renameAndReadLog()
    {
        rename();
        return window().lines();
    }
};

// Entries every case shares with the entry under test; none of them may change.
void createBystanders(const TestEnvironment& env)
{
    // Each bystander would be caught by a different mistake: notes.txt by ignoring the extension,
    // album by treating a folder as a file, and inside.jpg by descending into subfolders, since
    // its name does end in ".jpg".
    env.createFile("notes.txt", "not a picture");
    env.createFolder("album");
    QFile inside(env.path(QStringLiteral("album/inside.jpg")));
    // "in a subfolder" is 14 bytes, so a short write fails here too. The macro returns from this
    // helper only, which is why callers ask currentTestFailed() before they go on.
    QVERIFY(inside.open(QIODevice::WriteOnly) && inside.write("in a subfolder") == 14);
}

} // namespace

void HostileNamesTest::entryIsRenamedOrSkippedByItsBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown"); // how the log shows the old name
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<bool>("renamed");

    const QString holiday = QStringLiteral("Holiday");
    // The rows write escapes with a doubled backslash: "\\x0A" in the source is the four visible
    // characters \x0A in the log, while "\n" in the name is the one real byte.
    const auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };

    QTest::newRow("newline") << QByteArray("line\nbreak.jpg") << text("line\\x0Abreak.jpg") << holiday << true;
    QTest::newRow("carriage return") << QByteArray("cr\r.jpg") << text("cr\\x0D.jpg") << holiday << true;
    QTest::newRow("tab") << QByteArray("tab\there.jpg") << text("tab\\x09here.jpg") << holiday << true;
    QTest::newRow("terminal escape") << QByteArray("\x1b[31mred\x1b[0m.jpg") << text("\\x1B[31mred\\x1B[0m.jpg")
                                     << holiday << true;
    QTest::newRow("bell, backspace, delete")
        << QByteArray("\a\b\x7f.jpg") << text("\\x07\\x08\\x7F.jpg") << holiday << true;
    QTest::newRow("C1 control NEL") << QByteArray("nel\xc2\x85.jpg") << text("nel\\u0085.jpg") << holiday << true;
    QTest::newRow("byte 0xff") << QByteArray("bad\xff.jpg") << text("bad\\xFF.jpg") << holiday << true;
    // E9 announces a three-byte sequence, but the "." after it cannot continue one. Only the E9 is
    // escaped, and the extension stays readable.
    QTest::newRow("Latin-1 e acute") << QByteArray("caf\xe9.jpg") << text("caf\\xE9.jpg") << holiday << true;
    // A lax decoder would read C0 AF as "/". It is not valid UTF-8, so each byte shows by itself
    // and no slash appears in the log.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf.jpg") << text("\\xC0\\xAF.jpg") << holiday << true;
    // These three bytes would encode U+D800, half of a surrogate pair, which UTF-8 does not allow.
    // They show as three bytes rather than as one code point.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80.jpg") << text("\\xED\\xA0\\x80.jpg") << holiday
                                       << true;
    QTest::newRow("leading dash") << QByteArray("-rf.jpg") << text("-rf.jpg") << holiday << true;
    QTest::newRow("leading double dash") << QByteArray("--help.jpg") << text("--help.jpg") << holiday << true;
    QTest::newRow("leading dot") << QByteArray(".hidden.jpg") << text(".hidden.jpg") << holiday << true;
    QTest::newRow("only the extension") << QByteArray(".jpg") << text(".jpg") << holiday << true;
    // This backslash stays single because "\b" does not spell one of the log's escapes. The name
    // a\xFF.jpg in namesThatLookAlikeAreEachRenamed does spell one, and there the backslash is
    // doubled.
    QTest::newRow("backslash") << QByteArray("a\\b.jpg") << text("a\\b.jpg") << holiday << true;
    QTest::newRow("right-to-left override")
        << QByteArray("photo\xe2\x80\xaegpj.jpg") << text("photo\\u202Egpj.jpg") << holiday << true;
    // Visible right-to-left text is kept as it is but wrapped in U+2068 and U+2069, the isolate
    // marks, so that its direction does not spread to the dots and the new name after it.
    QTest::newRow("Hebrew") << QByteArray("\xd7\xa9.jpg") << text("\xe2\x81\xa8\xd7\xa9.jpg\xe2\x81\xa9") << holiday
                            << true;
    QTest::newRow("only spaces before the extension")
        << QByteArray("   .jpg") << QStringLiteral("\\u0020\\u0020\\u0020.jpg") << holiday << true;
    // 251 letters and the 4 bytes of ".jpg" make 255, the longest single name that common Linux
    // file systems take. The old name may reach the limit, and in the row after next the new one
    // does.
    const QByteArray longest = QByteArray(251, 'a') + ".jpg";
    QTest::newRow("255-byte name") << longest << QString::fromLatin1(longest) << holiday << true;
    // "_001.jpg" is 8 bytes.
    QTest::newRow("new name of 255 bytes")
        << QByteArray("short.jpg") << text("short.jpg") << QString(247, QLatin1Char('x')) << true;
    // The only picture in the folder gets number 001, so its new name equals the old one. The
    // entry must be counted as skipped and stay where it is.
    QTest::newRow("already its new name")
        << QByteArray("Holiday_001.jpg") << text("Holiday_001.jpg") << holiday << false;
}

void HostileNamesTest::entryIsRenamedOrSkippedByItsBytes()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QFETCH(QString, commonName);
    QFETCH(bool, renamed);

    RenameSession s;
    createBystanders(s.env);
    // A failed check inside createBystanders ends that function but not this one. Without this
    // return the test would go on with a folder that is not set up.
    if (QTest::currentTestFailed())
        return;
    s.env.createFile(name, Contents);
    // Taken once the entry under test exists, so that the list expected later differs from it by
    // exactly one name.
    const QList<QByteArray> before = s.env.entries();

    s.openForSeries(commonName, QStringLiteral("_"));
    const QString newName = commonName + QStringLiteral("_001.jpg");
    const QStringList log = s.renameAndReadLog();

    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Warning), 0);
    // The new name is shown as any other: a NUL typed into it, as its escape.
    const QString shownNewName = QString(newName).replace(QChar(0), QStringLiteral("\\x00"));
    // For the newline row the first line is "line\x0Abreak.jpg...Holiday_001.jpg - Ok", followed
    // by the summary. Comparing the whole list also fails on a line too many, such as one for a
    // bystander.
    const QStringList expectedLog{shown + QStringLiteral("...") + shownNewName
                                      + (renamed ? QStringLiteral(" - Ok") : QStringLiteral(" - Skip")),
                                  renamed ? QStringLiteral("1 file(s) were renamed, 0 skipped.")
                                          : QStringLiteral("0 file(s) were renamed, 1 skipped.")};
    QCOMPARE(log, expectedLog);

    QList<QByteArray> expected = before;
    // One name is swapped and the rest of the snapshot kept, so the comparison covers every
    // bystander as well. The lists are compared in order, and the new name seldom belongs where
    // the old one stood, hence the sort.
    if (renamed) {
        expected.removeOne(name);
        expected.append(newName.toUtf8());
        std::sort(expected.begin(), expected.end());
    }
    QCOMPARE(s.env.entries(), expected);
    QCOMPARE(s.env.contents(renamed ? newName.toUtf8() : name), Contents);
    QCOMPARE(s.env.contents("notes.txt"), QByteArray("not a picture"));
    QCOMPARE(s.env.contents("album/inside.jpg"), QByteArray("in a subfolder"));
}

// Names that differ only in bytes that are not UTF-8, or that spell such bytes, each show as
// what they hold, and each is its own entry and is renamed as such.
void HostileNamesTest::namesThatLookAlikeAreEachRenamed()
{
    RenameSession s;
    // Decoded carelessly, the first three would all read "a", U+FFFD, ".jpg", though only the
    // third really holds that character. The fourth spells out in plain letters the escape that
    // the first is shown with.
    const QList<QByteArray> names{"a\xff.jpg", "a\xfe.jpg", "a\xef\xbf\xbd.jpg", "a\\xFF.jpg"};
    for (const QByteArray& name : names)
        s.env.createFile(name, "contents of " + name);

    s.openForSeries(QStringLiteral("Holiday"), QStringLiteral("_"));
    const QStringList log = s.renameAndReadLog();

    // The numbers follow the names' byte order: after the "a" come 5C, EF, FE and FF. The file
    // whose name holds a real backslash is therefore first, and the one with byte FF last.
    QCOMPARE(log, QStringList({QStringLiteral("a\\\\xFF.jpg...Holiday_001.jpg - Ok"),
                               QStringLiteral("a\uFFFD.jpg...Holiday_002.jpg - Ok"),
                               QStringLiteral("a\\xFE.jpg...Holiday_003.jpg - Ok"),
                               QStringLiteral("a\\xFF.jpg...Holiday_004.jpg - Ok"),
                               QStringLiteral("4 file(s) were renamed, 0 skipped.")}));
    QCOMPARE(s.env.entries(),
             QList<QByteArray>({"Holiday_001.jpg", "Holiday_002.jpg", "Holiday_003.jpg", "Holiday_004.jpg"}));
    // Every file holds its own old name as contents. Four new names alone would not show that no
    // file replaced another; four different contents do. Sorting both lists leaves out which
    // number each file got.
    QList<QByteArray> contents;
    for (const QByteArray& name : s.env.entries())
        contents.append(s.env.contents(name));
    std::sort(contents.begin(), contents.end());
    QList<QByteArray> expected;
    for (const QByteArray& name : names)
        expected.append("contents of " + name);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(contents, expected);
}

void HostileNamesTest::hostileNameShowsTheSameEscapedEverywhere_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shownLine");
    QTest::newRow("a fake log line, summary and command")
        << QByteArray("a.jpg...Holiday_001.jpg - Ok\n3 file(s) were renamed, 0 skipped.\nrm -rf ~ #.jpg")
        << QStringLiteral("a.jpg\\u002E\\u002E\\u002EHoliday_001.jpg - Ok\\x0A3 file(s) were renamed, 0 skipped."
                          "\\x0Arm -rf ~ #.jpg...Holiday_001.jpg - Ok");
    QTest::newRow("terminal title and clear screen")
        << QByteArray("\x1b]0;owned\x07\x1b[2J.jpg")
        << QStringLiteral("\\x1B]0;owned\\x07\\x1B[2J.jpg...Holiday_001.jpg - Ok");
    // The literal is split because a hex escape takes in every hex digit that follows: "\xbfa"
    // would be read as one escape instead of the byte BF and the letter a. The same split recurs
    // wherever a, b, c or d comes next.
    QTest::newRow("leading U+FEFF") << QByteArray("\xef\xbb\xbf"
                                                  "a.jpg")
                                    << QStringLiteral("\\uFEFFa.jpg...Holiday_001.jpg - Ok");
    // The accent is a separate combining character, U+0301, after a plain e. Shown raw, the name
    // would look the same as one holding the single character U+00E9.
    QTest::newRow("NFD e acute") << QByteArray("cafe\xcc\x81.jpg")
                                 << QStringLiteral("cafe\\u0301.jpg...Holiday_001.jpg - Ok");
    QTest::newRow("next line and line separator") << QByteArray("a\xc2\x85"
                                                                "b\xe2\x80\xa8"
                                                                "c.jpg")
                                                  << QStringLiteral("a\\u0085b\\u2028c.jpg...Holiday_001.jpg - Ok");
}

// The list, its tooltip, Copy line, Copy all and the screen reader all get the one line, in
// which nothing breaks the line or reaches a terminal raw.
void HostileNamesTest::hostileNameShowsTheSameEscapedEverywhere()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shownLine);
    RenameSession s;
    s.env.createFile(name, Contents);
    s.openForSeries(QStringLiteral("Holiday"), QStringLiteral("_"));
    const QStringList log = s.renameAndReadLog();
    const QStringList expected{shownLine, QStringLiteral("1 file(s) were renamed, 0 skipped.")};
    QCOMPARE(log, expected);
    QCOMPARE(s.env.entries(), QList<QByteArray>({"Holiday_001.jpg"}));

    InfoListBox* list = s.window().infoList();
    QVERIFY(s.window().showActive());
    const QPoint onFirstLine(5, list->lineHeight() / 2);
    // The hover is sent straight to the viewport, so the real pointer's position does not matter.
    // sendEvent returns once the event is handled, and the tooltip can be read on the next step.
    QMouseEvent move(QEvent::MouseMove, onFirstLine, list->viewport()->mapToGlobal(onFirstLine), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QCOMPARE(list->toolTip(), shownLine);

    // CopyLine takes the list's current line, so the click has to come before it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onFirstLine);
    QCOMPARE(list->currentLine(), 0);
    s.form->CopyLine();
    QCOMPARE(QGuiApplication::clipboard()->text(), shownLine);
    s.form->CopyAll();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected.join(QLatin1Char('\n')));

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(list);
    QVERIFY(reader);
    // The accessible children are the list's lines: the log line and the summary make two.
    QCOMPARE(reader->childCount(), 2);
    QCOMPARE(reader->child(0)->text(QAccessible::Name), shownLine);
}

void HostileNamesTest::lookAlikeNamesShowApart_data()
{
    QTest::addColumn<QList<QByteArray>>("names"); // that would look the same, shown as they decode
    // A braced list cannot follow the << operator directly. The lambda's parameter type turns it
    // into the QList that the column holds.
    const auto row = [](const char* what, const QList<QByteArray>& names) { QTest::newRow(what) << names; };
    row("byte order mark and zero-width space", {"a.jpg",
                                                 "\xef\xbb\xbf"
                                                 "a.jpg",
                                                 "a\xe2\x80\x8b.jpg"});
    // The same word with U+00E9 and with e followed by U+0301. The next two rows do this for a
    // Cyrillic letter, and for a Hangul syllable against its three separate letters.
    row("NFC and NFD", {"caf\xc3\xa9.jpg", "cafe\xcc\x81.jpg"});
    row("NFC and NFD Cyrillic", {"\xd0\xb9.jpg", "\xd0\xb8\xcc\x86.jpg"});
    row("NFC and NFD Hangul", {"\xed\x95\x9c.jpg", "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab.jpg"});
    // U+212B normalises to U+00C5, so text that has been put through NFC could no longer tell
    // these two files apart.
    row("Angstrom sign and A with ring", {"\xe2\x84\xab.jpg", "\xc3\x85.jpg"});
    row("soft hyphen, word joiner, zero-width joiner", {"ab.jpg",
                                                        "a\xc2\xad"
                                                        "b.jpg",
                                                        "a\xe2\x81\xa0"
                                                        "b.jpg",
                                                        "a\xe2\x80\x8d"
                                                        "b.jpg"});
    // The tag character is U+E0041, beyond 16 bits, so it takes two units in a QString. A check
    // that looked at single units alone would not see the code point.
    row("variation selector and tag character", {"a.jpg", "a\xef\xb8\x8f.jpg", "a\xf3\xa0\x81\x81.jpg"});
    row("spaces", {"a b.jpg",
                   "a\xc2\xa0"
                   "b.jpg",
                   "a\xe2\x80\x82"
                   "b.jpg",
                   "a\xe3\x80\x80"
                   "b.jpg"});
    row("a space at the start", {"a.jpg", " a.jpg"});
    row("a name spelling a log line", {"a.jpg...b.jpg - Ok.jpg", "a.jpg"});
}

// However alike they look as text, the names show apart in the listing and in the rename's
// log (and so in its tooltip, copies and accessible text, which show the same lines), and no
// line holds a character that cannot be seen; the first "..." of a log line ends the old name.
void HostileNamesTest::lookAlikeNamesShowApart()
{
    QFETCH(QList<QByteArray>, names);
    RenameSession s;
    for (const QByteArray& name : names)
        s.env.createFile(name, Contents);
    s.openForSeries(QStringLiteral("Holiday"), QStringLiteral("_"));
    // It serves both the listing and the log. The set drops duplicates, so two names shown alike
    // make it smaller than the list. A check that fails in here leaves the lambda only; the
    // failure is recorded and the test runs on.
    const auto checkApartAndVisible = [&](const QStringList& lines) {
        QCOMPARE(lines.size(), names.size());
        QCOMPARE(QSet<QString>(lines.begin(), lines.end()).size(), names.size());
        for (const QString& line : lines) {
            // The plain space is the one space character allowed through. A no-break or
            // ideographic space would look like it and hide the difference between two names.
            for (const QChar c : line)
                QVERIFY2(!hidesOrMovesText(c.unicode())
                             && (c == QLatin1Char(' ') || c.category() != QChar::Separator_Space),
                         qPrintable(line));
        }
    };
    checkApartAndVisible(s.window().lines());
    QStringList log = s.renameAndReadLog();
    // The summary belongs to no entry and would upset the count of one line per name.
    log.removeLast();
    checkApartAndVisible(log);
    // Whole log lines differ anyway through their numbers, _001, _002 and so on, even if two old
    // names were shown alike. The old names are therefore cut out and compared by themselves.
    QStringList oldNames;
    for (const QString& line : std::as_const(log))
        oldNames << line.left(line.indexOf(QStringLiteral("...")));
    QCOMPARE(QSet<QString>(oldNames.begin(), oldNames.end()).size(), names.size());
    for (const QString& line : std::as_const(log))
        QVERIFY2(line.mid(line.indexOf(QStringLiteral("...")) + 3).startsWith(QStringLiteral("Holiday_")),
                 qPrintable(line));
}

void HostileNamesTest::logLineReadsOldNameNewNameStatus_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("commonName");
    QTest::newRow("right-to-left override") << QByteArray("report\xe2\x80\xae.jpg") << QStringLiteral("Holiday");
    // U+2069 closes an isolate. Left raw in the name, it would end the one wrapped around the
    // name, and the override after it would then act on the rest of the line.
    QTest::newRow("pop isolate, then override") << QByteArray("a\xe2\x81\xa9\xe2\x80\xae"
                                                              "b.jpg")
                                                << QStringLiteral("Holiday");
    QTest::newRow("Hebrew old name") << QByteArray("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 1.jpg")
                                     << QStringLiteral("Holiday");
    QTest::newRow("Arabic new name") << QByteArray("IMG_7.jpg") << QStringLiteral("عطلة");
    QTest::newRow("Hebrew both") << QByteArray("\xd7\xa9 2.jpg") << QStringLiteral("חופשה");
}

// Laid out left to right or right to left, as the list may be, the old name, the dots, the
// new name and the status each keep to a place of their own: no name runs into the rest of
// the line or turns it around.
void HostileNamesTest::logLineReadsOldNameNewNameStatus()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, commonName);
    RenameSession s;
    s.env.createFile(name, Contents);
    s.openForSeries(commonName, QStringLiteral("_"));
    // value(0) gives an empty string when the log is empty, so the next check fails with a message
    // where an index would be out of range.
    const QString line = s.renameAndReadLog().value(0);
    QVERIFY2(line.endsWith(QStringLiteral(" - Ok")), qPrintable(line));
    // The search runs backwards from a point inside the new name, past the 5 characters of " -
    // Ok", to the dots before it. In the first row the old name shows as 16 characters and the
    // line as 39, so it starts at 26 and finds the dots at 16.
    const qsizetype dots = line.lastIndexOf(QStringLiteral("..."), line.size() - 5 - 1 - commonName.size());
    QVERIFY(dots > 0);
    // The logical ranges of old name, dots, new name and status.
    const QList<std::pair<qsizetype, qsizetype>> parts{
        {0, dots}, {dots, dots + 3}, {dots + 3, line.size() - 5}, {line.size() - 5, line.size()}};

    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QTextLayout layout(line, s.window().infoList()->font());
        QTextOption option;
        // This sets the base direction of the whole line, as a list laid out that way would. The
        // text and its logical ranges are the same in both passes; only the positions on screen
        // change.
        option.setTextDirection(direction);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        layout.endLayout();
        // Where each part's characters lie on screen.
        QList<std::pair<qreal, qreal>> spans;
        for (const auto& [begin, end] : parts) {
            // The limits start the wrong way round and far out, so the first character measured
            // sets both.
            qreal low = 1e9;
            qreal high = -1e9;
            for (qsizetype i = begin; i < end; ++i) {
                if (line.at(i).category() == QChar::Other_Format)
                    continue; // the isolation marks take no room
                // The mean of a character's two edges is its middle whichever way it runs. In
                // right-to-left text the edge after it lies to the left, and comparing edges
                // directly would swap low and high.
                const qreal middle = (textLine.cursorToX(int(i)) + textLine.cursorToX(int(i + 1))) / 2;
                low = std::min(low, middle);
                high = std::max(high, middle);
            }
            spans.append({low, high});
        }
        // Left to right, the parts follow one another; right to left, where a run of
        // left-to-right text keeps its own order, they at least never run into one another.
        bool inOrder = true;
        // Every pair of the four parts is compared, not just neighbours. Spans 0-50 and 60-70 pass
        // both tests; with the same two swapped, inOrder fails and apart still holds.
        bool apart = true;
        for (qsizetype i = 0; i < spans.size(); ++i) {
            for (qsizetype j = i + 1; j < spans.size(); ++j) {
                inOrder = inOrder && spans[i].second < spans[j].first;
                apart = apart && (spans[i].second < spans[j].first || spans[j].second < spans[i].first);
            }
        }
        QVERIFY2(direction == Qt::LeftToRight ? inOrder : apart,
                 qPrintable(QStringLiteral("laid out %1, the parts of \"%2\" are mixed")
                                .arg(direction == Qt::LeftToRight ? u"left to right"_s : u"right to left"_s, line)));
    }
}

void HostileNamesTest::nameOrSeparatorNamingAPathMovesNothing_data()
{
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<QString>("separator");

    // With the separator and number added this would be ../escaped_001.jpg, the path looked for at
    // the end of the test.
    QTest::newRow("name leads to the parent") << QStringLiteral("../escaped") << QStringLiteral("_");
    QTest::newRow("name leads into a subfolder") << QStringLiteral("album/moved") << QStringLiteral("_");
    QTest::newRow("name is an absolute path") << QStringLiteral("/tmp/moved") << QStringLiteral("_");
    // Here the name is harmless and the separator does the damage: album, "/" and 001.jpg would
    // make a path into the bystander folder that exists.
    QTest::newRow("separator is a slash") << QStringLiteral("album") << QStringLiteral("/");
}

// Whatever is typed, a rename keeps every entry in its folder.
void HostileNamesTest::nameOrSeparatorNamingAPathMovesNothing()
{
    QFETCH(QString, commonName);
    QFETCH(QString, separator);

    RenameSession s;
    createBystanders(s.env);
    if (QTest::currentTestFailed())
        return;
    s.env.createFile("IMG_1.jpg", Contents);
    const QList<QByteArray> before = s.env.entries();
    // A picture moved into album would appear in this listing, even under a name that starts with
    // a dot.
    const QStringList albumBefore =
        QDir(s.env.path(QStringLiteral("album"))).entryList(QDir::AllEntries | QDir::Hidden);

    s.openForSeries(commonName, separator);
    s.renameAndReadLog();

    QCOMPARE(s.env.entries(), before);
    QCOMPARE(s.env.contents("IMG_1.jpg"), Contents);
    QCOMPARE(QDir(s.env.path(QStringLiteral("album"))).entryList(QDir::AllEntries | QDir::Hidden), albumBefore);
    QVERIFY(!QFile::exists(s.env.folder() + QStringLiteral("/../escaped_001.jpg")));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/moved_001.jpg")));
}

void HostileNamesTest::hostileFolderNameShowsEscapedInTheFolderLine_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("commonName");
    QTest::newRow("right-to-left override") << QByteArray("ab\xe2\x80\xae"
                                                          "dc")
                                            << QStringLiteral("ab\\u202Edc") << QStringLiteral("abdc");
    // Only the control bytes are dropped from the common name. The printable rest of the sequence,
    // "[2J", is allowed in a name and stays.
    QTest::newRow("line feed and escape")
        << QByteArray("two\nlines\x1b[2J") << QStringLiteral("two\\x0Alines\\x1B[2J") << QStringLiteral("twolines[2J");
    QTest::newRow("colour, line break and override")
        << QByteArray("H\x1b[31mred\nline\xe2\x80\xae") << QStringLiteral("H\\x1B[31mred\\x0Aline\\u202E")
        << QStringLiteral("H[31mredline");
    QTest::newRow("zero-width space and a byte that is not UTF-8")
        << QByteArray("caf\xe9\xe2\x80\x8b") << QStringLiteral("caf\\xE9\\u200B") << QStringLiteral("caf");
    QTest::newRow("nothing but invisible characters")
        << QByteArray("\xe2\x80\x8b\xc2\xad") << QStringLiteral("\\u200B\\u00AD") << QString();
    QTest::newRow("plain") << QByteArray("Holiday 2024") << QStringLiteral("Holiday 2024")
                           << QStringLiteral("Holiday 2024");
}

// The read-only folder line must not turn around or break what it shows, whether the folder
// was just chosen or comes from the store at start-up; the common name it presets is the
// folder's name without what no new name may hold.
void HostileNamesTest::hostileFolderNameShowsEscapedInTheFolderLine()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shownName);
    QFETCH(QString, commonName);
    RenameSession s;
    s.env.createFolder(name);
    s.env.createFile(name + "/a.jpg");
    // The chosen folder is passed on as a QString, but one row's name has a byte that is not
    // UTF-8. The text must still lead back to those exact bytes, or the folder would not be found
    // and a.jpg not listed.
    const QString folder = s.env.path(losslessText(name));
    s.open();
    // The answer is queued before the click, since the click is what asks for the folder.
    s.dialogs.answerNextFolderChoice(folder);
    s.window().button("FolderButton")->click();
    const QString expected = s.env.path(shownName);
    QCOMPARE(s.window().edit(1)->text(), expected);
    QCOMPARE(s.window().edit(2)->text(), commonName);
    QCOMPARE(s.window().lines(), QStringList{QStringLiteral("a.jpg")});

    // The second start has no folder choice queued, so what it shows comes from the store. The
    // checks are the same as before, as both ways in must agree.
    s.start();
    QCOMPARE(s.window().edit(1)->text(), expected);
    QCOMPARE(s.window().edit(2)->text(), commonName);
    QCOMPARE(s.window().lines(), QStringList{QStringLiteral("a.jpg")});
}

void HostileNamesTest::commonNameThatHidesOrOverrunsIsRefused_data()
{
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("russian");
    // Gives the English text first and the Russian second, both with the same escape, in the order
    // that row unpacks them.
    const auto hidden = [](const char* shown) {
        return QStringList{
            QStringLiteral("Invalid name: it holds a character that cannot be seen or that moves text (%1)!")
                .arg(QLatin1String(shown)),
            QStringLiteral("Недопустимое имя группы файлов: в нём невидимый или управляющий символ (%1)!")
                .arg(QLatin1String(shown))};
    };
    const QStringList tooLong{QStringLiteral("Invalid name: the new names would be longer than 255 bytes!"),
                              QStringLiteral("Недопустимое имя группы файлов: новые имена длиннее 255 байт!")};
    const auto row = [](const char* name, const QString& commonName, const QStringList& warning) {
        QTest::newRow(name) << commonName << warning[0] << warning[1];
    };
    // A NUL would cut the new name short where the file system reads it.
    row("NUL", QStringLiteral("Holi") + QChar(0) + QStringLiteral("day"), hidden("\\x00"));
    row("escape", QStringLiteral("H\x1b[31mred"), hidden("\\x1B"));
    row("line feed", QStringLiteral("two\nlines"), hidden("\\x0A"));
    row("C1 control", QStringLiteral("a\u0085"), hidden("\\u0085"));
    row("right-to-left override", QStringLiteral("photo\u202Egpj"), hidden("\\u202E"));
    row("left-to-right mark", QStringLiteral("a\u200E"), hidden("\\u200E"));
    row("zero-width space", QStringLiteral("a\u200B"), hidden("\\u200B"));
    row("zero-width joiner", QStringLiteral("a\u200Db"), hidden("\\u200D"));
    row("word joiner", QStringLiteral("a\u2060b"), hidden("\\u2060"));
    row("leading U+FEFF", QStringLiteral("\uFEFFHoliday"), hidden("\\uFEFF"));
    row("soft hyphen", QStringLiteral("Holi\u00ADday"), hidden("\\u00AD"));
    row("variation selector", QStringLiteral("a\uFE0F"), hidden("\\uFE0F"));
    // A code point beyond 16 bits is refused as a whole and shown with eight digits, not as two
    // surrogates of four each.
    row("tag character", QStringLiteral("a") + QString::fromUcs4(U"\U000E0041"), hidden("\\U000E0041"));
    row("line separator", QStringLiteral("a\u2028b"), hidden("\\u2028"));
    // U+3164 counts as a letter in Unicode yet draws as a blank, so a check by category alone
    // would let it pass.
    row("Hangul filler", QStringLiteral("a\u3164"), hidden("\\u3164"));
    // "_001.jpg" is 8 bytes.
    row("new names of 256 bytes", QString(248, QLatin1Char('x')), tooLong);
    // Each U+0416 takes two bytes in UTF-8: 124 of them make 248, and "_001.jpg" brings the name
    // to 256. It has only 132 characters, so the limit must be counted in bytes.
    row("new names of 256 bytes in 132 characters", QString(124, QChar(0x0416)), tooLong);
}

// Refused as a path separator is: the warning in the language in force, the focus on Edit2,
// and nothing renamed or stored.
void HostileNamesTest::commonNameThatHidesOrOverrunsIsRefused()
{
    QFETCH(QString, commonName);
    QFETCH(QString, english);
    QFETCH(QString, russian);
    for (const char* language : {"EngPanel", "RusPanel"}) {
        RenameSession s;
        s.env.createFile("short.jpg", Contents);
        s.openForSeries(commonName, QStringLiteral("_"));
        s.window().clickPanel(language);
        // The focus starts on another field, so finding it on edit(2) afterwards shows that the
        // refusal moved it there.
        s.window().edit(1)->setFocus();
        // Read after the language click and the rest of the setting up, so that whatever those
        // steps store is not taken for a change made by the refused rename.
        const QByteArray stored = s.env.storeText();
        const QStringList lines = s.window().lines();
        s.rename();
        QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Warning), 1);
        QCOMPARE(s.dialogs.last().text, qstrcmp(language, "EngPanel") == 0 ? english : russian);
        // The refusal comes before the user is asked to confirm anything.
        QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Confirmation), 0);
        QCOMPARE(s.window().designedControl(s.form->focusWidget()), s.window().edit(2));
        QCOMPARE(s.window().lines(), lines);
        QCOMPARE(s.env.entries(), QList<QByteArray>({"short.jpg"}));
        QCOMPARE(s.env.storeText(), stored);
    }
}

// The macro supplies main() with the application object the widgets need. The moc output is
// included below it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(HostileNamesTest)
#include "tst_hostile_names.moc"
