#include "app/PreviewTableModel.h"
#include "app/PreviewWindow.h"
#include "app/Settings.h"
#include "platform/DirectoryListing.h"
#include "tests/support/CaseIgnoringMount.h"
#include "tests/support/ContextMenuDriver.h"
#include "tests/support/WindowSession.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

struct Session : WindowSession {
    void openOn(const QList<QByteArray>& names, const QByteArray& language = "0")
    {
        for (const QByteArray& name : names)
            env.createFile(name, name);
        openForRename("jpg", "_", "\"Language\"=dword:0000000" + language + "\r\n");
        setCommonName(u"H"_s);
    }
    PreviewWindow* preview() const { return form->previewWindow(); }
    // Waits until the table is the preview of what the window shows now.
    [[nodiscard]] bool settled() const
    {
        return QTest::qWaitFor([this] { return preview() && preview()->settled(); }, 20000);
    }
    // The table's rows as the list would write them: "old...new - will rename".
    QStringList rows() const
    {
        const PreviewTableModel* model = preview()->model();
        QStringList lines;
        for (int row = 0; row < model->rowCount(); ++row)
            lines << model->cellText(row, 0) + u"..."_s + model->cellText(row, 1) + u" - "_s + model->cellText(row, 2);
        return lines;
    }
    QString summary() const { return preview()->findChild<QLabel*>(u"PreviewSummary"_s)->text(); }
    template <typename T> T* control(const char* name) const
    {
        return preview()->findChild<T*>(QString::fromLatin1(name));
    }
};

// The list's preview lines without their summary.
QStringList entryLines(QStringList lines)
{
    if (!lines.isEmpty())
        lines.removeLast();
    return lines;
}

// Rows as the rename's log reads them: "will rename" is "Ok", "will skip" is "Skip".
QStringList asRenameLog(QStringList rows)
{
    for (QString& row : rows) {
        row.replace(u" - will rename"_s, u" - Ok"_s);
        row.replace(u" - will skip"_s, u" - Skip"_s);
    }
    return rows;
}

const QList<QByteArray> PartlyNumbered{"H_001.jpg", "H_002.jpg", "H_003.jpg", "a1.jpg", "a2.jpg", "b.jpg"};

} // namespace

class PreviewWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { RenameInProgress = false; }

    void opensBesideTheListAndRunsTheRename();
    void followsTypingAndTheFolder_data();
    void followsTypingAndTheFolder();
    void typingNeverLeavesAStaleRow();
    void filterShowsOnlySkippedRows_data();
    void filterShowsOnlySkippedRows();
    void refusalIsSaidInTheWindow();
    void renumberingRunsFromTheWindow();
    void speaksBothLanguagesAndReadsCells();
    void remembersItsSize();
    void menuOpensIt();
    void opensOverASizeItCannotRead();
    void saysWhatOnlyTryingTells();
    void followsAFolderThatIsNotUtf8();
};

// Shift+F2 opens the window; the list keeps its preview lines; the rows say what the lines
// say; the window's button runs the rename through its confirmation, which does as shown.
void PreviewWindowTest::opensBesideTheListAndRunsTheRename()
{
    Session s;
    s.openOn(PartlyNumbered);
    QVERIFY(s.window().showActive());
    QTest::keyClick(s.form.get(), Qt::Key_F2, Qt::ShiftModifier);
    QVERIFY(s.preview());
    QVERIFY(s.preview()->isVisible());
    QVERIFY(!s.preview()->isModal());
    QVERIFY(s.settled());
    const QStringList rows = s.rows();
    QCOMPARE(rows, entryLines(s.window().lines()));
    QCOMPARE(s.summary(), s.window().lines().last());
    QCOMPARE(rows.size(), PartlyNumbered.size());

    s.dialogs.answerNextConfirmation(false);
    s.control<QPushButton>("PreviewRunButton")->click();
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Confirmation);
    QCOMPARE(s.dialogs.last().text, u"Are you want to rename all jpg-files?"_s);
    QCOMPARE(s.env.entries().size(), PartlyNumbered.size());
    QVERIFY(s.env.entries().contains("b.jpg"));

    s.control<QPushButton>("PreviewRunButton")->click();
    QCOMPARE(entryLines(s.window().lines()), asRenameLog(rows));
    // The folder changed under the window: it now says what a second run would do.
    s.form->PreviewRename();
    QTRY_COMPARE_WITH_TIMEOUT(s.rows(), entryLines(s.window().lines()), 10000);
    QVERIFY(s.rows() != rows);

    s.control<QPushButton>("PreviewCloseButton")->click();
    QVERIFY(!s.preview()->isVisible());
    QVERIFY(s.window().showActive());
    QTest::keyClick(s.form.get(), Qt::Key_F2, Qt::ShiftModifier);
    QVERIFY(s.preview()->isVisible());
    // It belongs to the main window, so never keeps the program running on its own, and
    // closes with it.
    QVERIFY(s.preview()->windowHandle());
    QCOMPARE(s.preview()->windowHandle()->transientParent(), s.form->windowHandle());
    s.form->close();
    QVERIFY(!s.preview()->isVisible());
}

void PreviewWindowTest::followsTypingAndTheFolder_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("common name") << u"name"_s;
    QTest::newRow("separator") << u"separator"_s;
    QTest::newRow("separator switch") << u"switch"_s;
    QTest::newRow("extension") << u"extension"_s;
    QTest::newRow("entry added") << u"added"_s;
    QTest::newRow("entry renamed by another program") << u"renamed"_s;
    QTest::newRow("other folder") << u"folder"_s;
}

// After each change the table, once settled, is what a fresh preview shows, and the rename
// that follows does what its rows said.
void PreviewWindowTest::followsTypingAndTheFolder()
{
    QFETCH(QString, change);
    Session s;
    s.openOn(PartlyNumbered);
    s.env.createFile("x.png");
    s.env.createFolder("other");
    s.env.createFile("other/c.jpg");
    QVERIFY(s.window().showActive());
    s.form->PreviewRename();
    QVERIFY(s.settled());
    const QStringList before = s.rows();

    if (change == u"name"_s) {
        s.window().edit(2)->setFocus();
        s.window().edit(2)->selectAll();
        QTest::keyClicks(s.window().edit(2), u"Trip"_s);
    } else if (change == u"separator"_s) {
        s.window().edit(3)->setFocus();
        s.window().edit(3)->selectAll();
        QTest::keyClicks(s.window().edit(3), u"-"_s);
    } else if (change == u"switch"_s) {
        s.window().separatorCheck()->click();
    } else if (change == u"extension"_s) {
        s.window().typeExtension(u"png"_s);
    } else if (change == u"added"_s) {
        s.env.createFile("H_004.jpg");
    } else if (change == u"renamed"_s) {
        QVERIFY(QFile::rename(s.env.path(u"H_002.jpg"_s), s.env.path(u"c.jpg"_s)));
    } else {
        s.dialogs.answerNextFolderChoice(s.env.path(u"other"_s));
        s.window().button("FolderButton")->click();
    }
    // The kernel tells of a change in the folder a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(s.rows() != before, 10000);
    QVERIFY(s.settled());
    const QStringList after = s.rows();

    s.form->PreviewRename();
    QCOMPARE(after, entryLines(s.window().lines()));
    s.rename();
    QCOMPARE(entryLines(s.window().lines()), asRenameLog(after));
}

// Keys typed while a preview of several runs of entries is being worked out each supersede
// it: once settled, every row is of the last text, and the rows are whole.
void PreviewWindowTest::typingNeverLeavesAStaleRow()
{
    Session s;
    const int count = MatchingEntryListing::EntriesPerRun * 3 + 7;
    for (int i = 0; i < count; ++i)
        s.env.createFile("f" + QByteArray::number(i) + ".jpg");
    s.openForRename("jpg", "_");
    QVERIFY(s.window().showActive());
    s.form->PreviewRename();
    s.window().edit(2)->setFocus();
    s.window().edit(2)->selectAll();
    for (const QString& key : {u"A"_s, u"B"_s, u"C"_s, u"D"_s}) {
        QTest::keyClicks(s.window().edit(2), key);
        QCoreApplication::processEvents();
    }
    QVERIFY(s.settled());
    const PreviewTableModel* model = s.preview()->model();
    QCOMPARE(model->rowCount(), count);
    for (int row = 0; row < model->rowCount(); ++row)
        QVERIFY2(model->cellText(row, 1).startsWith(u"ABCD_"_s), qPrintable(model->cellText(row, 1)));
    QCOMPARE(s.summary(), u"Preview: %1 file(s) will be renamed, 0 skipped."_s.arg(count));
}

void PreviewWindowTest::filterShowsOnlySkippedRows_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::newRow("skipped rows together") << PartlyNumbered;
    // a.jpg and H_001.jpg find their new names taken; H_005.jpg keeps its own.
    QTest::newRow("skipped rows apart") << QList<QByteArray>{"H_001.jpg", "a.jpg", "H_003.jpg", "c.jpg", "H_005.jpg"};
}

void PreviewWindowTest::filterShowsOnlySkippedRows()
{
    QFETCH(QList<QByteArray>, names);
    Session s;
    s.openOn(names);
    s.form->PreviewRename();
    QVERIFY(s.settled());
    const QStringList all = s.rows();
    auto* filter = s.control<QCheckBox>("PreviewOnlySkipped");
    filter->click();
    QCOMPARE(s.rows(), all.filter(u" - will skip"_s));
    QVERIFY(!s.rows().isEmpty());
    // The filter holds while the table follows the window.
    s.setCommonName(u"Z"_s);
    QVERIFY(s.settled());
    QCOMPARE(s.rows(), QStringList());
    filter->click();
    QCOMPARE(s.rows().size(), all.size());
}

void PreviewWindowTest::refusalIsSaidInTheWindow()
{
    Session s;
    s.openOn(PartlyNumbered);
    s.form->PreviewRename();
    QVERIFY(s.settled());
    s.window().edit(3)->setText(u"*"_s);
    QCOMPARE(s.summary(), u"Invalid separator!"_s);
    QCOMPARE(s.rows(), QStringList());
    QVERIFY(s.dialogs.shown.isEmpty()); // typing is never interrupted by a box
    s.window().edit(3)->setText(u"_"_s);
    QVERIFY(s.settled());
    QCOMPARE(s.rows().size(), PartlyNumbered.size());
}

// Ctrl+Shift+F2 shows the renumbering; the window's button runs it, through its question.
void PreviewWindowTest::renumberingRunsFromTheWindow()
{
    Session s;
    s.openOn({"H_002.jpg", "H_005.jpg", "b.jpg"});
    QVERIFY(s.window().showActive());
    QTest::keyClick(s.form.get(), Qt::Key_F2, Qt::ShiftModifier | Qt::ControlModifier);
    QVERIFY(s.settled());
    const QStringList rows = s.rows();
    QCOMPARE(rows, entryLines(s.window().lines()));
    auto* run = s.control<QPushButton>("PreviewRunButton");
    QCOMPARE(run->text(), u"Renumber"_s);
    run->click();
    QCOMPARE(s.dialogs.last().text, u"Renumber all jpg-files without gaps?"_s);
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"H_001.jpg", "H_002.jpg", "H_003.jpg"}));
}

void PreviewWindowTest::speaksBothLanguagesAndReadsCells()
{
    Session s;
    s.openOn({"a.jpg", "H_001.jpg"}, "1");
    s.form->PreviewRename();
    QVERIFY(s.settled());
    QTableView* table = s.preview()->table();
    const QAbstractItemModel* model = table->model();
    QCOMPARE(s.preview()->windowTitle(), u"Предпросмотр"_s);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), u"Старое имя"_s);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), u"Новое имя"_s);
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), u"Результат"_s);
    QCOMPARE(s.rows(),
             (QStringList{u"a.jpg...H_001.jpg - будет пропущен"_s, u"H_001.jpg...H_002.jpg - будет переименован"_s}));
    QCOMPARE(s.summary(), u"Предпросмотр: 1 файла(ов) будет переименовано, 1 пропущено."_s);

    s.window().clickPanel("EngPanel");
    QCOMPARE(s.preview()->windowTitle(), u"Preview"_s);
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), u"Result"_s);
    QCOMPARE(s.rows(), (QStringList{u"a.jpg...H_001.jpg - will skip"_s, u"H_001.jpg...H_002.jpg - will rename"_s}));
    QCOMPARE(s.control<QCheckBox>("PreviewOnlySkipped")->text(), u"Only skipped"_s);

    // A screen reader meets each row as its three cells, under the columns' names.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(table);
    QVERIFY(reader && reader->tableInterface());
    QCOMPARE(reader->tableInterface()->rowCount(), 2);
    QCOMPARE(reader->tableInterface()->columnCount(), 3);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            QAccessibleInterface* cell = reader->tableInterface()->cellAt(row, column);
            QVERIFY(cell);
            QCOMPARE(cell->text(QAccessible::Name), s.preview()->model()->cellText(row, column));
        }
    QCOMPARE(reader->tableInterface()->columnDescription(1), u"New name"_s);
}

// Resizable; the size it was closed at is kept in the store and taken at the next start.
void PreviewWindowTest::remembersItsSize()
{
    Session s;
    s.openOn({"a.jpg"});
    s.form->PreviewRename();
    QVERIFY(s.preview()->minimumSize() != s.preview()->maximumSize());
    s.preview()->resize(700, 333);
    s.preview()->close();
    QCOMPARE(storedValue(s.env.storeText(), "PreviewWidth"), QByteArray("dword:000002bc"));
    QCOMPARE(storedValue(s.env.storeText(), "PreviewHeight"), QByteArray("dword:0000014d"));
    s.form.reset();
    s.start();
    s.form->PreviewRename();
    QCOMPARE(s.preview()->size(), QSize(700, 333));
    QTest::keyClick(s.preview(), Qt::Key_Escape);
    QVERIFY(!s.preview()->isVisible());
    // The designed values are as they were.
    QCOMPARE(storedValue(s.env.storeText(), "Ext"), QByteArray("\"jpg\""));
}

void PreviewWindowTest::menuOpensIt()
{
    Session s;
    s.openOn({"b.jpg"});
    QVERIFY(s.window().showActive());
    s.window().infoList()->setFocus();
    const MenuSeen seen = useContextMenu([&] { openListMenu(s.window().infoList(), MenuOpening::MenuKey); },
                                         u"Preview renumbering"_s);
    QVERIFY(seen.shown);
    QVERIFY(s.preview() && s.preview()->isVisible());
    QCOMPARE(s.preview()->kind(), PreviewRequest::Kind::Renumbering);
    QVERIFY(s.settled());
    QCOMPARE(s.rows(), QStringList{u"b.jpg...H_001.jpg - will rename"_s});
}

void PreviewWindowTest::opensOverASizeItCannotRead()
{
    Session s;
    s.env.createFile("a.jpg");
    s.openForRename("jpg", "_", "\"PreviewWidth\"=\"wide\"\r\n\"PreviewHeight\"=dword:00000001\r\n");
    s.setCommonName(u"H"_s);
    s.form->PreviewRename();
    QVERIFY(s.preview() && s.preview()->isVisible());
    QVERIFY(s.dialogs.shown.isEmpty());
    QVERIFY(s.settled());
    QCOMPARE(s.rows(), QStringList{u"a.jpg...H_001.jpg - will rename"_s});
}

// A name NTFS may refuse, depending on how it was mounted, is neither promised nor given up:
// its row says so, the counts say so, and the filter keeps it.
void PreviewWindowTest::saysWhatOnlyTryingTells()
{
    Session s;
    const CaseIgnoringMount mount(s.env.folder(), u"windows_names"_s);
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    s.openOn({"a.jpg", "b.jpg", "h_001.jpg"});
    s.form->PreviewRename();
    QVERIFY(s.settled());
    QCOMPARE(s.rows(), (QStringList{u"a.jpg...H_001.jpg - will skip"_s, u"b.jpg...H_002.jpg - will rename"_s,
                                    u"h_001.jpg...H_003.jpg - will rename"_s}));
    s.window().edit(3)->setText(u":"_s);
    QVERIFY(s.settled());
    QCOMPARE(s.rows(), (QStringList{u"a.jpg...H:001.jpg - may skip"_s, u"b.jpg...H:002.jpg - may skip"_s,
                                    u"h_001.jpg...H:003.jpg - may skip"_s}));
    QCOMPARE(s.summary(), u"Preview: 0 file(s) will be renamed, 0 skipped, 3 may be skipped."_s);
    s.control<QCheckBox>("PreviewOnlySkipped")->click();
    QCOMPARE(s.rows().size(), 3);
    s.window().clickPanel("RusPanel");
    QCOMPARE(s.summary(), u"Предпросмотр: 0 файла(ов) будет переименовано, 0 пропущено, 3 может быть пропущено."_s);
    QVERIFY(s.rows().first().endsWith(u" - может быть пропущен"_s));
}

// The folder followed is the folder shown, by its bytes: not the one its name decodes to.
void PreviewWindowTest::followsAFolderThatIsNotUtf8()
{
    Session s;
    s.env.createFolder("caf\xe9");
    s.env.createFolder("caf\xef\xbf\xbd");
    s.env.createFile("caf\xe9/a.jpg");
    QByteArray hex;
    for (const char byte : QFile::encodeName(s.env.folder()) + "/caf\xe9" + '\0')
        hex += (hex.isEmpty() ? "" : ",") + QByteArray(1, byte).toHex();
    s.env.writeStoreValues("\"Dir\"=hex(1):" + hex + "\r\n\"Ext\"=\"jpg\"\r\n\"Separator\"=\"_\"\r\n");
    s.start();
    s.setCommonName(u"H"_s);
    s.form->PreviewRename();
    QVERIFY(s.settled());
    QCOMPARE(s.rows(), QStringList{u"a.jpg...H_001.jpg - will rename"_s});

    s.env.createFile("caf\xe9/b.jpg");
    QTRY_COMPARE_WITH_TIMEOUT(s.rows().size(), 2, 10000);
    QVERIFY(s.settled());
    QCOMPARE(s.rows(), (QStringList{u"a.jpg...H_001.jpg - will rename"_s, u"b.jpg...H_002.jpg - will rename"_s}));
}

QTEST_MAIN(PreviewWindowTest)
#include "tst_previewwindow.moc"
