#include "ScriptedDialogs.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "WindowProbe.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QClipboard>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<TForm1> openOn(const TestEnvironment& env, ScriptedDialogs& dialogs, const QByteArray& extraValues = {})
{
    env.writeStoreForFolder(extraValues);
    return std::make_unique<TForm1>(&dialogs);
}

} // namespace

class ListingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsEveryMatchingEntryWithACountLine_data();
    void listsEveryMatchingEntryWithACountLine();
    void listsHiddenEntriesFoldersAndUndecodableNames();
    void ordersNamesWithoutRegardToCase();
    void missingFolderListsNothing();
    void programmaticTextDoesNotRelistButTypingDoes();
    void typingCompletesFromTheItems();
    void choosingAnItemRelists();
    void extensionBoxInputs_data();
    void extensionBoxInputs();
};

void ListingTest::listsEveryMatchingEntryWithACountLine_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("countLine");
    QTest::newRow("English") << QByteArray("0") << QStringLiteral("3 files found");
    QTest::newRow("Russian") << QByteArray("1") << QStringLiteral("3 файлов найдено");
}

void ListingTest::listsEveryMatchingEntryWithACountLine()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, countLine);
    TestEnvironment env;
    env.createFile("a.jpg");
    env.createFile("b.JPG");
    env.createFolder("c.jpg");
    env.createFile("d.jpeg");
    env.createFile("e.jpg.txt");
    env.createFile("jpg");
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs, "\"Ext\"=\"Jpg\"\r\n\"Language\"=dword:0000000" + language + "\r\n");
    WindowProbe window{*form};
    QCOMPARE(window.lines(), (QStringList{"a.jpg", "b.JPG", "c.jpg"}));
    QCOMPARE(window.edit(4)->text(), countLine);
    QVERIFY(dialogs.shown.isEmpty());
}

void ListingTest::listsHiddenEntriesFoldersAndUndecodableNames()
{
    TestEnvironment env;
    env.createFile(".hidden.txt");
    env.createFolder("folder.txt");
    env.createFile("caf\xe9.txt");
    QVERIFY(::symlink("nowhere", QFile::encodeName(env.path("link.txt")).constData()) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(env.path("pipe.txt")).constData(), 0600) == 0);
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs, "\"Ext\"=\"txt\"\r\n");
    WindowProbe window{*form};
    QCOMPARE(window.lines(), (QStringList{".hidden.txt", QStringLiteral("caf\uFFFD.txt"), "folder.txt", "link.txt",
                                          "pipe.txt"}));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("5 files found"));
}

void ListingTest::ordersNamesWithoutRegardToCase()
{
    TestEnvironment env;
    for (const char* name : {"b.jpg", "C.jpg", "A.jpg", "a_2.jpg", "a1.jpg"})
        env.createFile(name);
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs);
    QCOMPARE(WindowProbe{*form}.lines(), (QStringList{"A.jpg", "a1.jpg", "a_2.jpg", "b.jpg", "C.jpg"}));
}

void ListingTest::missingFolderListsNothing()
{
    TestEnvironment env;
    env.writeStoreValues("\"Dir\"=\"" + QFile::encodeName(env.path("gone")) + "\"\r\n");
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    QCOMPARE(window.edit(1)->text(), env.path("gone"));
    QCOMPARE(window.infoList()->count(), 0);
    QCOMPARE(window.edit(4)->text(), QStringLiteral("0 files found"));
    QVERIFY(dialogs.shown.isEmpty());
}

void ListingTest::programmaticTextDoesNotRelistButTypingDoes()
{
    TestEnvironment env;
    env.createFile("one.jpg");
    env.createFile("two.bmp");
    env.createFile("three.bmp");
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs);
    WindowProbe window{*form};
    QCOMPARE(window.lines(), QStringList{"one.jpg"});

    window.extBox()->setProgramText(QStringLiteral("bmp"));
    QCOMPARE(window.lines(), QStringList{"one.jpg"});
    QCOMPARE(window.edit(4)->text(), QStringLiteral("1 files found"));

    window.typeExtension(QStringLiteral("bmp"));
    QCOMPARE(window.lines(), (QStringList{"three.bmp", "two.bmp"}));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("2 files found"));

    QTest::keyClick(window.extBox(), Qt::Key_Backspace);
    QCOMPARE(window.extBox()->currentText(), QStringLiteral("bm"));
    QCOMPARE(window.infoList()->count(), 0);
    QCOMPARE(window.edit(4)->text(), QStringLiteral("0 files found"));
}

void ListingTest::typingCompletesFromTheItems()
{
    TestEnvironment env;
    env.createFile("song.mp3");
    env.createFile("m.m");
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs);
    WindowProbe window{*form};
    QLineEdit* edit = window.extBox()->lineEdit();

    window.typeExtension(QStringLiteral("m"));
    QCOMPARE(edit->text(), QStringLiteral("mp3"));
    QCOMPARE(edit->selectedText(), QStringLiteral("p3"));
    QCOMPARE(window.lines(), QStringList{"song.mp3"});

    window.typeExtension(QStringLiteral("MP"));
    QCOMPARE(edit->text(), QStringLiteral("MP3"));
    QCOMPARE(edit->selectedText(), QStringLiteral("3"));

    window.typeExtension(QStringLiteral("q"));
    QCOMPARE(edit->text(), QStringLiteral("q"));
    QCOMPARE(window.infoList()->count(), 0);
}

void ListingTest::choosingAnItemRelists()
{
    TestEnvironment env;
    env.createFile("pic.jpg");
    env.createFile("pic.bmp");
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs);
    WindowProbe window{*form};
    QCOMPARE(window.lines(), QStringList{"pic.jpg"});

    window.extBox()->setFocus();
    QTest::keyClick(window.extBox(), Qt::Key_Down);
    QCOMPARE(window.extBox()->currentText(), QStringLiteral("Bmp"));
    QCOMPARE(window.lines(), QStringList{"pic.bmp"});
    QCOMPARE(Ext, QStringLiteral("Jpg"));
}

namespace {

// One step of what a user (or the program) does to ExtBox: "type:<text>", "key:<name>",
// "select:<start>,<length>", "clipboard:<text>", "program:<text>", "mouse:<item>",
// "popup:<item>" (chosen in the open list with the keyboard), "focusout".
void perform(const WindowProbe& window, const QString& step)
{
    ExtComboBox* box = window.extBox();
    QLineEdit* edit = box->lineEdit();
    const QString verb = step.section(QLatin1Char(':'), 0, 0);
    const QString argument = step.section(QLatin1Char(':'), 1);
    const auto itemRow = [box](const QString& text) { return box->findText(text); };
    if (verb == QLatin1String("type")) {
        QTest::keyClicks(box, argument);
    } else if (verb == QLatin1String("key")) {
        static const QHash<QString, QKeyCombination> keys{
            {QStringLiteral("Backspace"), Qt::Key_Backspace},
            {QStringLiteral("Delete"), Qt::Key_Delete},
            {QStringLiteral("Home"), Qt::Key_Home},
            {QStringLiteral("Down"), Qt::Key_Down},
            {QStringLiteral("Enter"), Qt::Key_Return},
            {QStringLiteral("SelectAll"), Qt::ControlModifier | Qt::Key_A},
            {QStringLiteral("Paste"), Qt::ControlModifier | Qt::Key_V},
            {QStringLiteral("Cut"), Qt::ControlModifier | Qt::Key_X},
            {QStringLiteral("Undo"), Qt::ControlModifier | Qt::Key_Z},
            {QStringLiteral("Redo"), Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z},
        };
        QVERIFY2(keys.contains(argument), qPrintable(argument));
        const QKeyCombination key = keys.value(argument);
        QTest::keyClick(box, key.key(), key.keyboardModifiers());
    } else if (verb == QLatin1String("select")) {
        edit->setSelection(argument.section(QLatin1Char(','), 0, 0).toInt(), argument.section(QLatin1Char(','), 1).toInt());
    } else if (verb == QLatin1String("clipboard")) {
        QApplication::clipboard()->setText(argument);
    } else if (verb == QLatin1String("program")) {
        box->setProgramText(argument);
    } else if (verb == QLatin1String("mouse")) {
        box->showPopup();
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        const QPoint point = list->visualRect(box->model()->index(itemRow(argument), 0)).center();
        QTest::mouseMove(list->viewport(), point);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
        QTRY_VERIFY(!list->isVisible());
    } else if (verb == QLatin1String("popup")) {
        box->showPopup();
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        while (list->currentIndex().row() < itemRow(argument))
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
    } else if (verb == QLatin1String("focusout")) {
        window.edit(2)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!box->hasFocus());
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

} // namespace

void ListingTest::extensionBoxInputs_data()
{
    QTest::addColumn<QByteArray>("storedExt");
    QTest::addColumn<QStringList>("before");      // steps whose changes are not counted
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<int>("runs");                 // how many times ExtChange runs
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");

    const QStringList all{QStringLiteral("key:SelectAll")};
    QTest::newRow("typed, completing") << QByteArray("Jpg") << all << QStringList{"type:b"} << 1 << "bmp" << "mp";
    QTest::newRow("typed, not completing") << QByteArray("Jpg") << all << QStringList{"type:q"} << 1 << "q" << "";
    QTest::newRow("typed, completing to the selected item")
        << QByteArray("Jpg") << (all + QStringList{"type:b"}) << QStringList{"type:m"} << 0 << "bmp" << "p";
    QTest::newRow("Backspace") << QByteArray("Jpg") << (all + QStringList{"type:b"}) << QStringList{"key:Backspace"}
                               << 1 << "b" << "";
    QTest::newRow("Delete") << QByteArray("Jpg") << QStringList{"key:Home"} << QStringList{"key:Delete"} << 1 << "pg"
                            << "";
    QTest::newRow("paste") << QByteArray("Jpg") << (all + QStringList{"clipboard:b"}) << QStringList{"key:Paste"} << 1
                           << "b" << "";
    QTest::newRow("cut") << QByteArray("Jpg") << QStringList{"program:Mp3", "select:1,2"} << QStringList{"key:Cut"} << 1
                         << "M" << "";
    QTest::newRow("undo") << QByteArray("Jpg") << QStringList{"program:g", "key:SelectAll", "type:x"}
                          << QStringList{"key:Undo"} << 1 << "g" << "g";
    QTest::newRow("redo") << QByteArray("Jpg") << QStringList{"program:x", "key:SelectAll", "clipboard:m", "key:Paste", "key:Undo"}
                          << QStringList{"key:Redo"} << 1 << "m" << "";
    QTest::newRow("item chosen with the mouse") << QByteArray("Jpg") << QStringList() << QStringList{"mouse:Gif"} << 1
                                                << "Gif" << "";
    QTest::newRow("next item with the keyboard") << QByteArray("Jpg") << QStringList() << QStringList{"key:Down"} << 1
                                                 << "Bmp" << "";
    QTest::newRow("item chosen in the list with the keyboard")
        << QByteArray("Jpg") << QStringList() << QStringList{"popup:Ico"} << 1 << "Ico" << "";
    QTest::newRow("focus out") << QByteArray("Bmp") << QStringList() << QStringList{"focusout"} << 0 << "Bmp" << "";
    QTest::newRow("Enter") << QByteArray("Bmp") << QStringList() << QStringList{"key:Enter"} << 0 << "Bmp" << "";
    QTest::newRow("text set by the program") << QByteArray("Jpg") << QStringList() << QStringList{"program:Gif"} << 0
                                             << "Gif" << "";
}

void ListingTest::extensionBoxInputs()
{
    QFETCH(QByteArray, storedExt);
    QFETCH(QStringList, before);
    QFETCH(QStringList, input);
    QFETCH(int, runs);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    TestEnvironment env;
    env.createFile("a.bmp");
    ScriptedDialogs dialogs;
    auto form = openOn(env, dialogs, "\"Ext\"=\"" + storedExt + "\"\r\n");
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    WindowProbe window{*form};
    window.extBox()->setFocus();
    QTRY_VERIFY(window.extBox()->hasFocus());
    for (const QString& step : before)
        perform(window, step);

    QSignalSpy changes(window.extBox(), &ExtComboBox::textChangedByUser);
    window.edit(4)->clear();
    for (const QString& step : input)
        perform(window, step);

    QCOMPARE(changes.count(), runs);
    QCOMPARE(!window.edit(4)->text().isEmpty(), runs > 0);   // the listing ran
    QCOMPARE(window.extBox()->currentText(), text);
    QCOMPARE(window.extBox()->lineEdit()->selectedText(), selected);
    QVERIFY(dialogs.shown.isEmpty());
}

QTEST_MAIN(ListingTest)
#include "tst_listing.moc"
