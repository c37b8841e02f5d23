/*
 * Checks what a screen reader learns about the main window, its list and the about box, by asking
 * Qt's accessibility interfaces and by recording the events Qt would pass to the platform.
 * initTestCase switches accessibility on once and routes the events to `record`, which appends
 * them to the one list behind told(). That list is emptied before each test, and again within a
 * test just before the step whose events are counted. Presses go through the action interface and
 * take effect on a later turn of the event loop.
 */
#include "BuildInfo.h"
#include "app/Settings.h"
#include "app/Unit2.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/UrlRecorder.h"
#include "tests/support/WindowSession.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

using namespace Qt::StringLiterals;

namespace {

// What a screen reader would be told, recorded as Qt hands it to the platform bridge.
struct Told {
    QAccessible::Event type;
    // Serves only to compare addresses: the object may be gone by the time the entry is read.
    QObject* object;
    // The index of the child the event is about, which for a list is the line counted from 0.
    int child;
    int change; // the table change type, or -1
    // First and last row are both included, and both are -1 for events other than table changes.
    int firstRow;
    int lastRow;
};

// One list for the whole run, made on first use. The reference lets `record` append to it and the
// tests clear it.
QList<Told>& told()
{
    static QList<Told> events;
    return events;
}

// Called for every accessibility event in the process. It copies the values, because the event
// lives only as long as the call.
void record(QAccessibleEvent* event)
{
    Told entry{event->type(), event->object(), event->child(), -1, -1, -1};
    if (event->type() == QAccessible::TableModelChanged) {
        // Qt uses this event class for the TableModelChanged type, so the type check above makes
        // the cast valid.
        const auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
        entry.change = change->modelChangeType();
        entry.firstRow = change->firstRow();
        entry.lastRow = change->lastRow();
    }
    told().append(entry);
}

// Filters by object and type and keeps the order in which the events came. The result is a copy
// that later events do not change, so a test that waits must ask again.
QList<Told> toldAbout(const QObject* object, QAccessible::Event type)
{
    QList<Told> found;
    for (const Told& entry : told())
        if (entry.object == object && entry.type == type)
            found.append(entry);
    return found;
}

// The interface belongs to Qt's cache and must not be deleted by the caller. An object without one
// ends the run, so callers need no null check.
QAccessibleInterface* reader(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

QString spokenName(QAccessibleInterface* iface)
{
    return iface->text(QAccessible::Name);
}

// Every interface below `parent`, each checked to know its place among its parent's children.
QList<QAccessibleInterface*> readerTree(QAccessibleInterface* parent)
{
    // Depth first: a child is followed by everything below it before its next sibling comes.
    QList<QAccessibleInterface*> found;
    for (int i = 0; i < parent->childCount(); ++i) {
        // A reader walks the tree in both directions, so the step down, the step up and the index
        // must agree. One mismatch ends the run with the name of the parent.
        QAccessibleInterface* child = parent->child(i);
        if (!child || child->parent() != parent || parent->indexOfChild(child) != i)
            qFatal("child %d of %s is out of place", i, qPrintable(parent->text(QAccessible::Name)));
        found << child << readerTree(child);
    }
    return found;
}

// Keeps the order and gives one entry for each interface, so that a test can ask whether a given
// widget is in the tree.
QList<QObject*> objectsOf(const QList<QAccessibleInterface*>& interfaces)
{
    QList<QObject*> objects;
    for (QAccessibleInterface* iface : interfaces)
        objects << iface->object();
    return objects;
}

// Takes the direct children only, in index order, which for the list are its lines from top to
// bottom.
QStringList childTexts(QAccessibleInterface* list)
{
    QStringList texts;
    for (int i = 0; i < list->childCount(); ++i)
        texts << list->child(i)->text(QAccessible::Name);
    return texts;
}

// A reader's press is answered first and carried out from the event loop.
void press(QAccessibleInterface* iface)
{
    // A failure here is recorded but returns from this helper only; the calling test goes on.
    QVERIFY(iface->actionInterface());
    // A reader offers only the actions an element names, so the press must be listed and not
    // merely work.
    QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Runs the queued handler, so that callers can check its effect straight after the press.
    QCoreApplication::processEvents();
}

} // namespace

// initTestCase runs once before all tests, init and cleanup around each test and each data row.
// The recorded events and RenameInProgress are global and would otherwise carry over from one test
// to the next.
class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    // Also runs after a failed test, so that a rename broken off halfway does not look as if it
    // were still running.
    void cleanup() { RenameInProgress = false; }

    void controlsAreNamedInTheCurrentLanguage_data();
    void controlsAreNamedInTheCurrentLanguage();
    void languagePanelsArePushButtonsThatSwitch();
    void pictureButtonsPressRunTheirHandlers_data();
    void pictureButtonsPressRunTheirHandlers();
    void pressIsAnsweredBeforeAModalBoxOpens();

    void listHoldsItsLinesAfterAListingAndAfterARename();
    void listTellsOfAddedLinesAndOfClearing();
    void currentLineIsSelectedAndFocused();
    void longListAnswersForAnyLine();

    void mainWindowIsAFrameAndTheMaskBoxHoldsItsValue_data();
    void mainWindowIsAFrameAndTheMaskBoxHoldsItsValue();
    void aboutBoxTellsWhatCarriesInformation_data();
    void aboutBoxTellsWhatCarriesInformation();
    void aboutLinkIsALinkToTheHomePage_data();
    void aboutLinkIsALinkToTheHomePage();
    void scrollingCreditsTellTheReaderNothingPerTick();
};

// Qt tells the bridge nothing unless a reader is active; this one is a recorder.
void AccessibilityTest::initTestCase()
{
    // Only Qt's private headers give access to the platform's accessibility object, which is
    // needed to switch it on without a real reader.
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    // From here on Qt hands events to `record` instead of to the platform.
    QAccessible::installUpdateHandler(record);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
}

// Events left from windows of the previous test would otherwise be counted in this one.
void AccessibilityTest::init()
{
    RenameInProgress = false;
    told().clear();
}

void AccessibilityTest::controlsAreNamedInTheCurrentLanguage_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("keys"); // told in the description
    // Uses the control's name as the name of the row. The texts go through fromUtf8 because the
    // Russian ones are not Latin-1.
    const auto row = [](const char* control, QAccessible::Role role, const char* english, const char* russian,
                        const char* keys) {
        QTest::newRow(control) << QByteArray(control) << int(role) << QString::fromUtf8(english)
                               << QString::fromUtf8(russian) << QString::fromUtf8(keys);
    };
    row("FolderButton", QAccessible::Button, "Choose folder", "Выбрать каталог", "Ctrl+O");
    row("RenameButton", QAccessible::Button, "Rename files", "Переименовать", "F2");
    row("AboutButton", QAccessible::Button, "About", "О программе", "F1");
    row("CloseButton", QAccessible::Button, "Close", "Выход", "Ctrl+Q");
    row("RusPanel", QAccessible::Button, "Russian", "Русский", "Alt+R");
    row("EngPanel", QAccessible::Button, "English", "Английский", "Alt+E");
    row("Edit1", QAccessible::EditableText, "Working folder", "Рабочий каталог", "Ctrl+O");
    row("Edit2", QAccessible::EditableText, "General name for file group", "Общее имя группы файлов", "");
    row("Edit3", QAccessible::EditableText, "Separator character", "Символ-разделитель", "");
    row("ExtBox", QAccessible::ComboBox, "Mask", "Шаблон", "");
    row("SeparatorCheck", QAccessible::CheckBox, "Separator", "Разделитель", "");
    row("Edit4", QAccessible::EditableText, "Count of files found", "Число найденных файлов", "");
    row("InfoList", QAccessible::List, "Files and rename log", "Файлы и журнал переименования", "Home");
    // The description of the list names several keys, each checked in a row of its own. Rows need
    // distinct names, so these do not go through the helper, which would call each of them
    // "InfoList".
    QTest::newRow("InfoList, the preview's key")
        << QByteArray("InfoList") << int(QAccessible::List) << u"Files and rename log"_s
        << u"Файлы и журнал переименования"_s << u"Shift+F2"_s;
    QTest::newRow("InfoList, the renumbering's key")
        << QByteArray("InfoList") << int(QAccessible::List) << u"Files and rename log"_s
        << u"Файлы и журнал переименования"_s << u"Ctrl+F2"_s;
    QTest::newRow("InfoList, the renumbering preview's key")
        << QByteArray("InfoList") << int(QAccessible::List) << u"Files and rename log"_s
        << u"Файлы и журнал переименования"_s << u"Ctrl+Shift+F2"_s;
    QTest::newRow("InfoList, the undo's key")
        << QByteArray("InfoList") << int(QAccessible::List) << u"Files and rename log"_s
        << u"Файлы и журнал переименования"_s << u"Ctrl+Z"_s;
}

void AccessibilityTest::controlsAreNamedInTheCurrentLanguage()
{
    QFETCH(QByteArray, control);
    QFETCH(int, role);
    QFETCH(QString, english);
    QFETCH(QString, russian);
    QFETCH(QString, keys);
    WindowSession s;
    // Stores the language so that the window starts in English whatever its default is.
    s.open("\"Language\"=dword:00000000\r\n");
    // One interface is kept through both switches, so its texts must be looked up at each question
    // and not fixed when it was made.
    QAccessibleInterface* iface = reader(s.window().control<QWidget>(control.constData()));

    QCOMPARE(int(iface->role()), role);
    QCOMPARE(spokenName(iface), english);
    const QString englishDescription = iface->text(QAccessible::Description);
    // Required for each control, also for those without a key in their row.
    QVERIFY(!englishDescription.isEmpty());
    QVERIFY2(englishDescription.contains(keys), qPrintable(englishDescription));

    s.window().clickPanel("RusPanel");
    QCOMPARE(spokenName(iface), russian);
    const QString russianDescription = iface->text(QAccessible::Description);
    QVERIFY2(russianDescription.contains(keys), qPrintable(russianDescription));
    // The description has to be translated too; finding the key in it would not show that, since
    // keys read the same in both languages.
    QVERIFY(russianDescription != englishDescription);

    // Going back must give the first texts again, so that nothing of the Russian ones stays
    // behind.
    s.window().clickPanel("EngPanel");
    QCOMPARE(spokenName(iface), english);
    QCOMPARE(iface->text(QAccessible::Description), englishDescription);
}

void AccessibilityTest::languagePanelsArePushButtonsThatSwitch()
{
    WindowSession s;
    s.open("\"Language\"=dword:00000000\r\n");
    QAccessibleInterface* rus = reader(s.window().panel("RusPanel"));
    QAccessibleInterface* eng = reader(s.window().panel("EngPanel"));
    QCOMPARE(rus->role(), QAccessible::Button);
    QVERIFY(!rus->state().focusable); // the panels stay out of the Tab chain

    press(rus);
    // A press must do all that a click does: switch the window at once and write the choice to the
    // store.
    QCOMPARE(s.form->Language, InterfaceLanguage::Russian);
    QCOMPARE(storedValue(s.env.storeText(), "Language"), QByteArray("dword:00000001"));
    press(eng);
    QCOMPARE(s.form->Language, InterfaceLanguage::English);
    QCOMPARE(storedValue(s.env.storeText(), "Language"), QByteArray("dword:00000000"));
    // Switching the language by a press must not bring up any message box.
    QVERIFY(s.dialogs.shown.isEmpty());
}

// The second column is a word that the test turns into a check of its own for each button.
void AccessibilityTest::pictureButtonsPressRunTheirHandlers_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("effect");
    QTest::newRow("FolderButton") << QByteArray("FolderButton") << QByteArray("folder");
    QTest::newRow("RenameButton") << QByteArray("RenameButton") << QByteArray("rename");
    QTest::newRow("CloseButton") << QByteArray("CloseButton") << QByteArray("closed");
}

void AccessibilityTest::pictureButtonsPressRunTheirHandlers()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, effect);
    WindowSession s;
    s.open();
    // Shown first, so that for CloseButton the later hidden state is a real change.
    s.form->show();

    press(reader(s.window().button(button.constData())));

    // Each button is known by its outcome. FolderButton asks for a folder once, RenameButton finds
    // nothing in the empty scratch folder and says so, and CloseButton hides the window. The
    // checks retry, since the handler may need further turns of the event loop.
    if (effect == "folder")
        QTRY_COMPARE(s.dialogs.count(ScriptedDialogs::Shown::FolderChoice), 1);
    else if (effect == "rename")
        QTRY_COMPARE(s.dialogs.last().text, QStringLiteral("jpg-file(s) in selected folder not found!"));
    else
        QTRY_VERIFY(!s.form->isVisible());
}

// The bridge answers a reader's press when doAction returns: a press that ran the about box's
// modal loop inside it would leave the reader waiting until the box closed.
void AccessibilityTest::pressIsAnsweredBeforeAModalBoxOpens()
{
    WindowSession s;
    s.open();
    s.form->show();
    bool opened = false;
    QTimer closer;
    // Fires inside whichever event loop is running, the modal loop of the box included, and closes
    // the box as soon as it exists. Without it that loop would not end.
    connect(&closer, &QTimer::timeout, [&opened] {
        if (Form2) {
            opened = true;
            Form2->close();
        }
    });
    closer.start(10);
    QAccessibleInterface* about = reader(s.window().button("AboutButton"));

    // Called directly and not through press(), which turns the event loop and would let the box
    // open before the next check.
    about->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Had the box run its loop inside doAction, the closer would have fired there and set the flag
    // already.
    QVERIFY(!opened);

    QTRY_VERIFY(opened);
    // Waits until the box is not only closed but released, so that it does not reach into the next
    // test.
    QTRY_COMPARE(Form2, nullptr);
}

void AccessibilityTest::listHoldsItsLinesAfterAListingAndAfterARename()
{
    WindowSession s;
    // Created out of order and in mixed case. The files exist before the window opens, because it
    // lists the folder at start.
    for (const char* name : {"b.jpg", "a.jpg", "C.JPG"})
        s.env.createFile(name);
    s.open("\"Ext\"=\"jpg\"\r\n\"Separator\"=\"_\"\r\n");
    s.window().edit(2)->setText(QStringLiteral("n"));
    QAccessibleInterface* list = reader(s.window().infoList());

    QCOMPARE(list->role(), QAccessible::List);
    // The order ignores case: by bytes C.JPG would come first. The stored extension jpg finds the
    // upper-case one too.
    QCOMPARE(childTexts(list), (QStringList{u"a.jpg"_s, u"b.jpg"_s, u"C.JPG"_s}));
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* line = list->child(i);
        QCOMPARE(line->role(), QAccessible::ListItem);
        QCOMPARE(line->parent(), list);
        QCOMPARE(list->indexOfChild(line), i);
        // Asking twice must give the same object, or a reader could not recognise a line it
        // already knows.
        QCOMPARE(list->child(i), line); // made once, then kept
    }
    // Three lines have the indexes 0 to 2, so 3 is the first one past the end and gives null.
    QVERIFY(!list->child(3));
    // Keeps the id and not the pointer: the line is deleted by the rename, and only an id can
    // still be looked up after that.
    const QAccessible::Id listedLine = QAccessible::uniqueId(list->child(0));

    s.window().button("RenameButton")->click();

    // Numbers follow the order of the listing, so a.jpg becomes n_001.jpg, built from the common
    // name, the separator and the number. The summary comes as a fourth line.
    QCOMPARE(childTexts(list), (QStringList{u"a.jpg...n_001.jpg - Ok"_s, u"b.jpg...n_002.jpg - Ok"_s,
                                            u"C.JPG...n_003.jpg - Ok"_s, u"3 file(s) were renamed, 0 skipped."_s}));
    QCOMPARE(QAccessible::accessibleInterface(listedLine), nullptr); // the listing's lines are gone
}

// Lines come in gathered, so that a long listing is told in a few events rather than one a
// line, but every line is told of, in order.
void AccessibilityTest::listTellsOfAddedLinesAndOfClearing()
{
    WindowSession s;
    constexpr int entries = 200;
    // The names run from 1000.jpg to 1199.jpg, all of the same length, so sorting by text or by
    // number gives the same order.
    for (int i = 0; i < entries; ++i)
        s.env.createFile(QByteArray::number(1000 + i) + ".jpg");
    s.open("\"Ext\"=\"jpg\"\r\n");
    InfoListBox* listBox = s.window().infoList();
    reader(listBox);
    // Opening the window has already listed the folder once; only the second listing is to be
    // counted.
    told().clear();

    // Lists the folder again: the old lines are cleared and the same 200 come in.
    s.form->ExtChange();
    QCOMPARE(listBox->count(), entries);

    const QList<Told> changes = toldAbout(listBox, QAccessible::TableModelChanged);
    QVERIFY(!changes.isEmpty());
    // The reset must come first, or a reader would add the new lines to the old ones.
    QCOMPARE(changes.first().change, int(QAccessibleTableModelChangeEvent::ModelReset));
    // Gathered lines may be told of after ExtChange has returned, so this waits until the last
    // row, 199, has been reported.
    QTRY_COMPARE(toldAbout(listBox, QAccessible::TableModelChanged).last().lastRow, entries - 1);
    // The row at which the next insertion must begin. If one event covers rows 0 to 49, the next
    // has to start at 50: a gap or an overlap fails.
    int next = 0;
    int inserted = 0;
    for (const Told& change : toldAbout(listBox, QAccessible::TableModelChanged)) {
        if (change.change != QAccessibleTableModelChangeEvent::RowsInserted)
            continue;
        ++inserted;
        QCOMPARE(change.firstRow, next);
        QVERIFY(change.lastRow >= change.firstRow);
        next = change.lastRow + 1;
    }
    // The insertions joined without a break and ended at the last line, so each line was told of
    // exactly once.
    QCOMPARE(next, entries);
    // Fewer than 20 events for 200 lines. One event for each line would make 200.
    QVERIFY2(inserted < entries / 10, qPrintable(QString::number(inserted)));
}

void AccessibilityTest::currentLineIsSelectedAndFocused()
{
    WindowSession s;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        s.env.createFile(name);
    s.open("\"Ext\"=\"jpg\"\r\n");
    // A widget gets the keyboard focus only in an active window, and the focused state below
    // depends on that.
    QVERIFY(s.window().showActive());
    InfoListBox* listBox = s.window().infoList();
    QAccessibleInterface* list = reader(listBox);
    listBox->setFocus();
    // Focus on the list alone makes no line current, so there is no focused child yet.
    QCOMPARE(list->focusChild(), nullptr);
    told().clear();

    // With no current line, Down goes to the first one.
    QTest::keyClick(listBox, Qt::Key_Down);
    // The focused child must be the very object that the index gives, not another one for the same
    // line.
    QCOMPARE(list->focusChild(), list->child(0));
    QVERIFY(list->child(0)->state().selected);
    QVERIFY(list->child(0)->state().focused);
    QVERIFY(!list->child(1)->state().selected);

    QTest::keyClick(listBox, Qt::Key_End);
    QCOMPARE(list->focusChild(), list->child(2));
    // Selection moves with the current line; the earlier line must lose it.
    QVERIFY(!list->child(0)->state().selected);
    QVERIFY(list->child(2)->state().selected);
    const QList<Told> focus = toldAbout(listBox, QAccessible::Focus);
    const QList<Told> selection = toldAbout(listBox, QAccessible::Selection);
    QVERIFY(!focus.isEmpty());
    QVERIFY(!selection.isEmpty());
    QCOMPARE(focus.last().child, 2);
    QCOMPARE(selection.last().child, 2);
    // The line must report a place that overlaps the list, so that a magnifier following the focus
    // looks at the right spot.
    QVERIFY(list->child(2)->rect().intersects(list->rect()));
}

void AccessibilityTest::longListAnswersForAnyLine()
{
    InfoListBox listBox;
    // Only 180 pixels high, so nearly all of the 100000 lines lie outside the visible part.
    listBox.resize(226, 180);
    constexpr int lines = 100000;
    for (int i = 0; i < lines; ++i)
        listBox.addLine(QString::number(i));
    QAccessibleInterface* list = reader(&listBox);

    QCOMPARE(list->childCount(), lines);
    // Each line holds its own index as text, so an answer for a wrong line would show. The last
    // line is asked for first, without going through those before it.
    QCOMPARE(list->child(lines - 1)->text(QAccessible::Name), QString::number(lines - 1));
    QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("0"));
    QVERIFY(list->child(lines - 1)->state().offscreen);
    // The index after the last line gives null, just as in a short list.
    QVERIFY(!list->child(lines));

    listBox.clear();
    QCOMPARE(list->childCount(), 0);
    QVERIFY(!list->child(0));
}

void AccessibilityTest::mainWindowIsAFrameAndTheMaskBoxHoldsItsValue_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("mask");
    QTest::newRow("English") << 0 << u"Mask"_s;
    QTest::newRow("Russian") << 1 << u"Шаблон"_s;
}

// A reader shows the window as a frame (a plain widget would be a "filler") and the mask box
// by its label, its text told as the value.
void AccessibilityTest::mainWindowIsAFrameAndTheMaskBoxHoldsItsValue()
{
    QFETCH(int, language);
    QFETCH(QString, mask);
    WindowSession s;
    // Seven zeros and the digit make the eight places of a dword, so this works for numbers of one
    // digit only.
    s.open("\"Ext\"=\"Mp3\"\r\n\"Language\"=dword:0000000" + QByteArray::number(language) + "\r\n");
    QAccessibleInterface* window = reader(s.form.get());
    QAccessibleInterface* box = reader(s.window().extBox());

    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(box->parent(), window);
    // Building the tree also checks the place of each element in it, and the list must be among
    // them.
    QVERIFY(objectsOf(readerTree(window)).contains(s.window().infoList()));
    QCOMPARE(box->role(), QAccessible::ComboBox);
    QCOMPARE(box->text(QAccessible::Name), mask);
    QCOMPARE(box->text(QAccessible::Value), u"Mp3"_s);
    // Tells a reader that text can be typed here and not only chosen from the list.
    QVERIFY(box->state().editable);

    s.window().typeExtension(u"txt"_s);
    // Typing changes the value and must leave the name alone, or the box would be announced by its
    // contents.
    QCOMPARE(box->text(QAccessible::Name), mask);
    QCOMPARE(box->text(QAccessible::Value), u"txt"_s);
}

// The credits are compared as a whole, so a line too many fails as well as one that is missing.
// The Russian row has one line less.
void AccessibilityTest::aboutBoxTellsWhatCarriesInformation_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("photograph");
    QTest::addColumn<QString>("closeDescription");
    QTest::addColumn<QStringList>("credits"); // the lines a reader finds in the panel, in order
    QTest::newRow("English") << 0 << u"Photograph: a sunset over a lake"_s << u"Closes the about box (Enter)"_s
                             << QStringList{u"Varnex (v2.0)"_s, u"  Easy-to-use user interface"_s,
                                            u"www.example.org"_s};
    QTest::newRow("Russian") << 1 << u"Фотография: закат над озером"_s << u"Закрывает окно «О программе» (Enter)"_s
                             << QStringList{u"Varnex (v2.0)"_s, u"www.example.org"_s};
}

// The masking strips and the blank credit lines only serve the picture: a reader is not told
// of them. The title reads as the name and version it shows, without its painted frame.
void AccessibilityTest::aboutBoxTellsWhatCarriesInformation()
{
    QFETCH(int, language);
    QFETCH(QString, photograph);
    QFETCH(QString, closeDescription);
    QFETCH(QStringList, credits);
    TestEnvironment env;
    // Turns the number from the row, 0 or 1, into the language in the same way as for a stored
    // value.
    TForm2 box(languageOfStoredNumber(language), nullptr);
    // The texts are set on activation. The box is never shown here, so the step is called by hand.
    box.ActivateForm();
    QAccessibleInterface* dialog = reader(&box);
    const QList<QAccessibleInterface*> tree = readerTree(dialog);
    // Looks a control up by its object name and gives its interface. It finds hidden parts too, so
    // being found says nothing about being in the tree.
    const auto named = [&box](const char* name) { return reader(box.findChild<QWidget*>(QString::fromLatin1(name))); };

    QCOMPARE(dialog->role(), QAccessible::Dialog);
    for (QAccessibleInterface* iface : tree) {
        // An element without a name, or with blanks only, would be a stop at which a reader has
        // nothing to say.
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(iface->object()->objectName()));
        QVERIFY(iface->object()->objectName() != u"Panel2"_s && iface->object()->objectName() != u"Panel3"_s);
    }
    QAccessibleInterface* panel = named("Panel1");
    // This local list hides the function told() for the rest of the test and holds names, not
    // events.
    QStringList told;
    for (int i = 0; i < panel->childCount(); ++i)
        told << panel->child(i)->text(QAccessible::Name);
    QCOMPARE(told, credits);

    QAccessibleInterface* title = named("Label2");
    QCOMPARE(title->role(), QAccessible::Heading);
    // The name for the reader is separate from the text of the label, which must keep its painted
    // frame.
    QCOMPARE(box.findChild<QLabel*>(u"Label2"_s)->text(), u"  - =Varnex  (v2.0) = -"_s); // as painted
    QCOMPARE(named("Image1")->role(), QAccessible::Graphic);
    QCOMPARE(named("Image1")->text(QAccessible::Name), photograph);
    QCOMPARE(named("Button1")->text(QAccessible::Description), closeDescription);
    // Guards against leaving out too much: these four must be in the tree itself, not merely have
    // an interface.
    for (const char* name : {"Image1", "Label1", "Panel1", "Button1"})
        QVERIFY2(objectsOf(tree).contains(named(name)->object()), name);
}

// The description holds the full address from BuildInfo, while the name of the link is only the
// host.
void AccessibilityTest::aboutLinkIsALinkToTheHomePage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("description");
    const QString address = QString::fromUtf8(BuildInfo::homePage);
    QTest::newRow("English") << 0 << QStringLiteral("Opens %1 in the web browser").arg(address);
    QTest::newRow("Russian") << 1 << QStringLiteral("Открывает %1 в браузере").arg(address);
}

void AccessibilityTest::aboutLinkIsALinkToTheHomePage()
{
    QFETCH(int, language);
    QFETCH(QString, description);
    TestEnvironment env;
    const QUrl homePage(QString::fromUtf8(BuildInfo::homePage));
    // Takes the address in place of a browser and must be there before the press.
    UrlRecorder recorder(homePage.scheme());
    TForm2 box(languageOfStoredNumber(language), nullptr);
    box.ActivateForm();
    QAccessibleInterface* link = reader(box.findChild<QWidget*>(QStringLiteral("Label7")));

    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), homePage.host());
    // The value carries the whole address, so a reader can tell where the link leads although only
    // the host is shown.
    QCOMPARE(link->text(QAccessible::Value), homePage.toString());
    QCOMPARE(link->text(QAccessible::Description), description);
    QVERIFY(link->state().linked);
    QVERIFY(link->state().focusable);
    // interface_cast gives an untyped pointer, so the cast must name the same interface as the
    // argument does.
    auto* hyperlink = static_cast<QAccessibleHyperlinkInterface*>(
        link->interface_cast(QAccessible::HyperlinkInterface));
    QVERIFY(hyperlink);
    QCOMPARE(hyperlink->anchorTarget(), homePage.toString());

    // The box is not shown here: a press does not depend on the link being on screen.
    press(link);
    QCOMPARE(recorder.opened, QList<QUrl>{homePage});
}

// The credits move every 110 ms; a reader that was told of each move would say nothing else.
void AccessibilityTest::scrollingCreditsTellTheReaderNothingPerTick()
{
    TestEnvironment env;
    TForm2 box(InterfaceLanguage::English, nullptr);
    box.show();
    box.ActivateForm();
    QAccessibleInterface* dialog = reader(&box);
    // Asking for the children first makes the dialog's interface do real work, so the silence
    // below is not that of a box nobody has read.
    QVERIFY(dialog->childCount() > 0);
    // Showing and activating the box tells the reader a good deal; only what the ticks add is
    // counted.
    told().clear();

    // 79 ticks are a full cycle, so the jump of each line from the top to the bottom is covered as
    // well.
    for (int tick = 0; tick < 79; ++tick)
        box.MoveText();

    // Counts events of any kind from any object, not only moves of the labels.
    QCOMPARE(told().size(), 0);
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
