/*
 * Checks how the working folder `Dir` changes when the user picks a folder with the button or
 * drops folders or files on the window. A test puts files into a scratch folder, opens a Session
 * on it, then clicks the button with a scripted dialog answer or sends drag events through
 * dropOn(). It then compares `Dir`, the edit fields, the list, the dialogs shown and the text of
 * the settings store. Names that are not valid UTF-8 are followed as bytes, because two such
 * folders can decode to the same text. Setup order matters: files exist before the window opens,
 * and scripted answers are queued before the click.
 */
#include "app/Settings.h"
#include "platform/DirectoryListing.h"
#include "platform/ShownNames.h"
#include "platform/Utf8Text.h"
#include "tests/support/WindowSession.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// click() runs the button's handler before it returns, so a test that needs a certain answer must
// queue it with answerNextFolderChoice() beforehand and can check the window straight afterwards.
struct Session : WindowSession {
    void chooseFolder() const { window().button("FolderButton")->click(); }
};

// What dropOn() saw, gathered so that a test can tell a refusal on entering from a drop that was
// ignored, and an immediate change of folder from a deferred one.
struct Dropped {
    bool taken = false;                       // the drag was accepted on entering
    Qt::DropAction action = Qt::IgnoreAction; // what the drop told the source it did
    QString dirWhenDropReturned;              // the source is let go before the listing
};

// Drags `urls` (and, as file managers do, their paths as text) onto `target` and drops them
// there, as the window system delivers a drag.
Dropped dropOn(QWidget* target, const QList<QUrl>& urls, Qt::DropActions offered)
{
    // The events hold a pointer to this object and do not own it, so it has to outlive all three
    // of them.
    QMimeData data;
    data.setUrls(urls);
    QStringList paths;
    for (const QUrl& url : urls)
        paths << url.toString(QUrl::PreferLocalFile);
    // A local URL becomes a plain path and others stay URLs. With text present, a text field under
    // the cursor has something it could insert, which lets the tests notice if a field takes the
    // drop for itself.
    data.setText(paths.join(QLatin1Char('\n')));
    const QPoint at = target->rect().center();
    // The enter event has to be first: Qt offers it to the target and then to its parents, and the
    // widget that accepts it receives the move and the drop. That is how a drag over a child
    // control can reach the window.
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Read before events are processed. Taken any later, the value could no longer show whether
    // the folder changed inside the drop handler or after it.
    const QString dirWhenDropReturned = Dir;
    QCoreApplication::processEvents(); // the folder is taken once the drop has returned
    // An event carries a proposed action even when nobody accepts it, so a drop that was not
    // accepted is reported as IgnoreAction, which the tables write as 0.
    return {enter.isAccepted() && move.isAccepted(), drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction,
            dirWhenDropReturned};
}

} // namespace

// QTest runs the private slots in order. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and builds a new Session for it.
class FolderChooserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cancelStillSavesAndResetsTheName();
    void choiceSetsTheFolderItsNameAndTheList_data();
    void choiceSetsTheFolderItsNameAndTheList();
    void storeErrorEndsTheChoiceBeforeTheWindowChanges();
    void rootGivesAnEmptyNameAndIsRefusedByTheRename();
    void titleFollowsTheLanguage_data();
    void titleFollowsTheLanguage();

    void undecodedChoiceOpensOnlyTheFolderItCanBe_data();
    void undecodedChoiceOpensOnlyTheFolderItCanBe();
    void droppedFolderKeepsItsBytes();
    void storedFolderKeepsItsBytes();

    void droppedFolderIsTakenAsAChosenOne_data();
    void droppedFolderIsTakenAsAChosenOne();
    void droppedFilesOpenTheirFolderWithTheirMask_data();
    void droppedFilesOpenTheirFolderWithTheirMask();
    void dropsAreRefusedDuringARun();
};

// Cancelling goes through the same steps as choosing the current folder again. The typed name, the
// emptied list and the deleted store are all put in place first, so finding them restored shows
// that they were rewritten and not merely left alone.
void FolderChooserTest::cancelStillSavesAndResetsTheName()
{
    Session s;
    s.env.createFile("a.jpg");
    s.open();
    s.window().edit(2)->setText(QStringLiteral("typed by the user"));
    s.window().infoList()->clear();
    // remove() succeeds only if the file exists, so this also proves that a store was there. The
    // `Dir` value read at the end must then have been written after this point.
    QVERIFY(QFile::remove(s.env.storePath()));
    // nullopt stands for a browser closed without a choice.
    s.dialogs.answerNextFolderChoice(std::nullopt);

    s.chooseFolder();

    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::FolderChoice);
    QCOMPARE(s.dialogs.last().text, s.env.folder());
    QCOMPARE(Dir, s.env.folder());
    QCOMPARE(s.window().edit(1)->text(), s.env.folder());
    // Section -1 is the part after the last slash, so for "/tmp/abc" the name is "abc".
    QCOMPARE(s.window().edit(2)->text(), s.env.folder().section(QLatin1Char('/'), -1));
    QCOMPARE(s.window().lines(), QStringList{u"a.jpg"_s});
    // storedValue() gives the value as spelt in the store, quotes included, hence the quotes in
    // the expectation.
    QCOMPARE(storedValue(s.env.storeText(), "Dir"), "\"" + QFile::encodeName(s.env.folder()) + "\"");
}

// Both rows hold other.mp3, which the jpg mask leaves out. The second has nothing else, so the
// list must end up empty with a count of 0.
void FolderChooserTest::choiceSetsTheFolderItsNameAndTheList_data()
{
    QTest::addColumn<QList<QByteArray>>("entries"); // of the chosen folder Music
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("countLine");
    QTest::newRow("with a match") << QList<QByteArray>{"track.jpg", "other.mp3"} << QStringList{u"track.jpg"_s}
                                  << QStringLiteral("1 files found");
    QTest::newRow("without matches") << QList<QByteArray>{"other.mp3"} << QStringList{}
                                     << QStringLiteral("0 files found");
}

void FolderChooserTest::choiceSetsTheFolderItsNameAndTheList()
{
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QStringList, lines);
    QFETCH(QString, countLine);
    Session s;
    s.env.createFolder("Music");
    for (const QByteArray& name : entries)
        s.env.createFile("Music/" + name);
    s.env.createFile("here.jpg");
    s.open();
    // Confirms that the old listing was present. Without this, the row that expects an empty list
    // could pass although nothing had been listed before.
    QCOMPARE(s.window().lines(), QStringList{u"here.jpg"_s});
    const QString music = s.env.path(QStringLiteral("Music"));
    s.dialogs.answerNextFolderChoice(music);

    s.chooseFolder();

    QCOMPARE(s.window().edit(1)->text(), music);
    QCOMPARE(s.window().edit(2)->text(), QStringLiteral("Music"));
    QCOMPARE(s.window().lines(), lines);
    QCOMPARE(s.window().edit(4)->text(), countLine);
    QCOMPARE(storedValue(s.env.storeText(), "Dir"), "\"" + QFile::encodeName(music) + "\"");
}

// Fixes the order of the steps: `Dir` is assigned, then saved, and the window is updated last.
// When the save fails, `Dir` already names the new folder while the fields, the list and the count
// still show the old one.
void FolderChooserTest::storeErrorEndsTheChoiceBeforeTheWindowChanges()
{
    Session s;
    s.env.createFile("here.jpg");
    s.env.createFolder("Music");
    s.env.createFile("Music/track.jpg");
    s.open();
    s.window().edit(2)->setText(QStringLiteral("typed by the user"));
    const QString music = s.env.path(QStringLiteral("Music"));
    s.dialogs.answerNextFolderChoice(music);
    QTemporaryDir elsewhere;
    const QString blocker = elsewhere.filePath(QStringLiteral("not-a-folder"));
    // Opening for writing creates an ordinary file. With that as the configuration directory, no
    // folder or file can be made below it.
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Set after open(), so that the failure falls on the save made by the choice and not on the
    // start of the session.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker)); // the next save fails

    s.chooseFolder();

    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Error);
    QCOMPARE(s.dialogs.last().text, QStringLiteral("Failed to set data for 'Dir'"));
    QCOMPARE(Dir, music);
    QCOMPARE(s.window().edit(1)->text(), s.env.folder());
    QCOMPARE(s.window().edit(2)->text(), QStringLiteral("typed by the user"));
    QCOMPARE(s.window().lines(), QStringList{u"here.jpg"_s});
    QCOMPARE(s.window().edit(4)->text(), QStringLiteral("1 files found"));
}

// Nothing follows the last slash of "/", so the name field becomes empty, and a rename started
// there ends with a message.
void FolderChooserTest::rootGivesAnEmptyNameAndIsRefusedByTheRename()
{
    Session s;
    s.open();
    s.dialogs.answerNextFolderChoice(QStringLiteral("/"));
    s.chooseFolder();
    QCOMPARE(s.window().edit(1)->text(), QStringLiteral("/"));
    QCOMPARE(s.window().edit(2)->text(), QString());

    // Puts a line in the list, so the rename does not start from an empty one and the message that
    // follows is about the folder.
    s.window().infoList()->addLine(QStringLiteral("anything"));
    // Drops the record of the folder choice, so the size of 1 below counts the rename's message
    // alone.
    s.dialogs.clear();
    s.window().button("RenameButton")->click();
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().text, QStringLiteral("Folder not found!"));
}

void FolderChooserTest::titleFollowsTheLanguage_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("title");
    QTest::newRow("English") << QByteArray("0") << QStringLiteral("Choose folder");
    QTest::newRow("Russian") << QByteArray("1") << QStringLiteral("Выберите папку");
}

void FolderChooserTest::titleFollowsTheLanguage()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, title);
    Session s;
    // The row supplies the last of the eight digits: "1" gives dword:00000001.
    s.open("\"Language\"=dword:0000000" + language + "\r\n");
    // No answer is queued, since the title is recorded when the dialog is shown and the outcome
    // does not matter here.
    s.chooseFolder();
    QCOMPARE(s.dialogs.last().title, title);
}

// Byte E9 on its own is not valid UTF-8 and decodes to U+FFFD, and so does E8. EF BF BD is the
// proper UTF-8 form of U+FFFD and decodes to the same text. A choice can therefore be resolved
// only when a single folder on disk fits the text.
void FolderChooserTest::undecodedChoiceOpensOnlyTheFolderItCanBe_data()
{
    QTest::addColumn<QList<QByteArray>>("folders"); // each holding a file named after it
    QTest::addColumn<QByteArray>("taken");          // empty when the choice is refused
    QTest::newRow("a name that is not UTF-8, alone") << QList<QByteArray>{"caf\xe9"} << QByteArray("caf\xe9");
    QTest::newRow("beside a folder named with U+FFFD")
        << QList<QByteArray>{"caf\xe9", "caf\xef\xbf\xbd"} << QByteArray();
    QTest::newRow("beside another that decodes alike") << QList<QByteArray>{"caf\xe9", "caf\xe8"} << QByteArray();
    // A genuine U+FFFD in a name must not be mistaken for a decoding failure: with no rival beside
    // it, the folder is opened as usual.
    QTest::newRow("U+FFFD itself, alone") << QList<QByteArray>{"caf\xef\xbf\xbd"} << QByteArray("caf\xef\xbf\xbd");
    // The parent is listed first because it must exist before the folder inside it. Here the lossy
    // part is in the middle of the path, so matching the last component alone would not be enough.
    QTest::newRow("below a parent that is not UTF-8")
        << QList<QByteArray>{"caf\xe9", "caf\xe9/in"} << QByteArray("caf\xe9/in");
}

// The browser hands back "caf\uFFFD" for any of them: the folder used is the one chosen, by
// its bytes, or none with a warning where the text could be either.
void FolderChooserTest::undecodedChoiceOpensOnlyTheFolderItCanBe()
{
    QFETCH(QList<QByteArray>, folders);
    QFETCH(QByteArray, taken);
    Session s;
    s.env.createFile("here.jpg");
    for (const QByteArray& folder : folders) {
        s.env.createFolder(folder);
        // The file is named after the hex of the folder's last component, which keeps it plain
        // ASCII and different for each folder. "caf\xe9" holds 636166e9.jpg, and "caf\xe9/in"
        // holds 696e.jpg. With no slash, lastIndexOf() gives -1 and mid(0) takes the whole name.
        s.env.createFile(folder + "/" + folder.mid(folder.lastIndexOf('/') + 1).toHex() + ".jpg");
    }
    s.open();
    // A refused row has no folder to expect, so its first one is chosen. Any of its folders would
    // do, as they decode to the same text.
    const QByteArray chosen = taken.isEmpty() ? folders.front() : taken;
    s.dialogs.answerNextFolderChoice(s.env.path(QFile::decodeName(chosen)));

    s.chooseFolder();

    const QByteArray scratch = QFile::encodeName(s.env.folder());
    // A refusal leaves both the folder and the list as they were, and the warning points to
    // dropping, which carries the bytes.
    if (taken.isEmpty()) {
        QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Warning), 1);
        QCOMPARE(s.dialogs.last().text,
                 u"The folder browser cannot tell this folder's name from another one's: drop the folder on the "
                 "window instead!"_s);
        QCOMPARE(Dir, s.env.folder());
        QCOMPARE(s.window().lines(), QStringList{u"here.jpg"_s});
        return;
    }
    QCOMPARE(s.dialogs.count(ScriptedDialogs::Shown::Warning), 0);
    // Compared as bytes, because the decoded text would be equal for the wrong folder too.
    QCOMPARE(fileSystemName(Dir), scratch + "/" + taken);
    const QByteArray leaf = taken.mid(taken.lastIndexOf('/') + 1);
    QCOMPARE(s.window().lines(), QStringList{QString::fromLatin1(leaf.toHex() + ".jpg")});
    QCOMPARE(s.window().edit(1)->text(), shownName(scratch + "/" + taken));
    // A path with a stray E9 byte cannot be written as quoted text and is stored as hex, whereas
    // the U+FFFD folder is valid UTF-8 and stays quoted.
    QCOMPARE(storedValue(s.env.storeText(), "Dir").startsWith(taken.startsWith("caf\xe9") ? "hex(1):" : "\""), true);
}

// The same pair of folders that the browser has to refuse is no problem for a drop, since the URL
// says which bytes are meant. The two differently named files show which folder was listed.
void FolderChooserTest::droppedFolderKeepsItsBytes()
{
    Session s;
    s.env.createFile("here.jpg");
    s.env.createFolder("caf\xe9");
    s.env.createFolder("caf\xef\xbf\xbd");
    s.env.createFile("caf\xe9/latin1.jpg");
    s.env.createFile("caf\xef\xbf\xbd/replacement.jpg");
    s.open();
    // Built from percent-encoded bytes: %E9 survives in the URL, while QUrl::fromLocalFile() takes
    // a QString, in which that byte would already be lost. The slash is exempted from encoding so
    // that the path keeps its separators.
    const QUrl url = QUrl::fromEncoded("file://" + QFile::encodeName(s.env.folder()).toPercentEncoding("/")
                                       + "/caf%E9");
    QVERIFY(dropOn(s.form.get(), {url}, Qt::CopyAction | Qt::LinkAction).taken);
    QCOMPARE(fileSystemName(Dir), QFile::encodeName(s.env.folder()) + "/caf\xe9");
    QCOMPARE(s.window().lines(), QStringList{u"latin1.jpg"_s});
}

// A folder stored by its bytes is listed, renamed in and stored again by them.
void FolderChooserTest::storedFolderKeepsItsBytes()
{
    Session s;
    s.env.createFolder("caf\xe9");
    s.env.createFolder("caf\xef\xbf\xbd");
    s.env.createFile("caf\xe9/a.jpg");
    s.env.createFile("caf\xef\xbf\xbd/b.jpg");
    const QByteArray folder = QFile::encodeName(s.env.folder()) + "/caf\xe9";
    QByteArray hex;
    // Writes the bytes as comma-separated pairs with a closing zero byte, so the value ends in
    // 63,61,66,e9,00.
    for (const char byte : folder + '\0')
        hex += (hex.isEmpty() ? "" : ",") + QByteArray(1, byte).toHex();
    s.env.writeStoreValues("\"Dir\"=hex(1):" + hex + "\r\n\"Ext\"=\"jpg\"\r\n\"Separator\"=\"_\"\r\n");
    s.start();

    QCOMPARE(s.shownAtStart.size(), 0);
    QCOMPARE(s.window().lines(), QStringList{u"a.jpg"_s});
    QCOMPARE(s.window().edit(4)->text(), u"1 files found"_s);
    QCOMPARE(s.window().edit(1)->text(), shownName(folder));
    // The byte that has no character is left out of the proposed name, so new file names do not
    // inherit a U+FFFD from the folder.
    QCOMPARE(s.window().edit(2)->text(), u"caf"_s);
    s.window().clickPanel("EngPanel");
    // The stored bytes must be identical after the click and again after the rename. Passing `Dir`
    // through decoded text in between would turn e9 into ef,bf,bd.
    QCOMPARE(storedValue(s.env.storeText(), "Dir"), "hex(1):" + hex);

    s.window().edit(2)->setText(u"n"_s);
    s.rename();
    QCOMPARE(s.window().lines(), (QStringList{u"a.jpg...n_001.jpg - Ok"_s, u"1 file(s) were renamed, 0 skipped."_s}));
    // b.jpg also fits the mask and sits in the folder with the look-alike name, so its survival
    // shows that the rename did not stray there.
    QVERIFY(QFile::exists(QFile::decodeName(QFile::encodeName(s.env.folder()) + "/caf\xef\xbf\xbd/b.jpg")));
    QCOMPARE(storedValue(s.env.storeText(), "Dir"), "hex(1):" + hex);
}

// Covers which URLs count as one local folder and which action is reported. Link is preferred,
// copy is used when link is not offered, and everything else is refused with action 0.
void FolderChooserTest::droppedFolderIsTakenAsAChosenOne_data()
{
    QTest::addColumn<QStringList>("urls"); // "@" stands for the scratch folder
    QTest::addColumn<QString>("target");   // the window, or one of its controls
    QTest::addColumn<int>("offered");      // Qt::DropActions
    QTest::addColumn<QString>("taken");    // the folder that becomes Dir, empty when refused
    QTest::addColumn<int>("action");       // what the source is told

    const int all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const int link = Qt::LinkAction;
    const int copy = Qt::CopyAction;
    QTest::newRow("a folder") << QStringList{u"file://@/Music"_s} << QString() << all << u"Music"_s << link;
    QTest::newRow("a folder, copy offered")
        << QStringList{u"file://@/Music"_s} << QString() << (copy | Qt::MoveAction) << u"Music"_s << copy;
    // A source that is told its data was moved may delete the original, so an offer of move alone
    // is turned down.
    QTest::newRow("a folder, only move offered")
        << QStringList{u"file://@/Music"_s} << QString() << int(Qt::MoveAction) << "" << 0;
    // The trailing slash has to go before the name is taken, as the part after the last slash
    // would otherwise be empty.
    QTest::newRow("a folder named with a slash")
        << QStringList{u"file://@/Music/"_s} << QString() << all << u"Music"_s << link;
    QTest::newRow("a folder of localhost")
        << QStringList{u"file://localhost@/Music"_s} << QString() << all << u"Music"_s << link;
    // Over a text field the drop must still act as one on the window: the field ends up with
    // "Music", not with the dragged path inserted into "typed".
    QTest::newRow("a folder over the common name")
        << QStringList{u"file://@/Music"_s} << u"Edit2"_s << all << u"Music"_s << link;
    QTest::newRow("a folder over the list")
        << QStringList{u"file://@/Music"_s} << u"InfoList"_s << all << u"Music"_s << link;
    QTest::newRow("a file and a folder") << QStringList{u"file://@/Music/track.jpg"_s, u"file://@/Photos"_s}
                                         << QString() << all << QString() << 0;
    QTest::newRow("a missing file") << QStringList{u"file://@/Music/gone.jpg"_s} << QString() << all << QString() << 0;
    // The path after the host does exist on this machine, so the refusal rests on the host name
    // alone. The same holds for the folder of another machine below.
    QTest::newRow("a file of another machine")
        << QStringList{u"file://server@/Music/track.jpg"_s} << QString() << all << QString() << 0;
    QTest::newRow("two folders") << QStringList{u"file://@/Music"_s, u"file://@/Photos"_s} << QString() << all
                                 << QString() << 0;
    QTest::newRow("a missing folder") << QStringList{u"file://@/Gone"_s} << QString() << all << QString() << 0;
    QTest::newRow("a remote address") << QStringList{u"https://example.org/Music"_s} << QString() << all << QString()
                                      << 0;
    QTest::newRow("a folder of another machine")
        << QStringList{u"file://server@/Music"_s} << QString() << all << QString() << 0;
    QTest::newRow("a network folder") << QStringList{u"smb://server/share"_s} << QString() << all << QString() << 0;
}

void FolderChooserTest::droppedFolderIsTakenAsAChosenOne()
{
    QFETCH(QStringList, urls);
    QFETCH(QString, target);
    QFETCH(int, offered);
    QFETCH(QString, taken);
    QFETCH(int, action);
    Session s;
    s.env.createFile("a.jpg");
    s.env.createFolder("Music");
    s.env.createFolder("Photos");
    s.env.createFile("Music/track.jpg");
    s.open();
    s.window().edit(2)->setText(QStringLiteral("typed"));
    // Kept so that a refused drop can be shown to leave the whole store unchanged, not just `Dir`.
    const QByteArray storedBefore = s.env.storeText();
    QList<QUrl> dragged;
    for (const QString& url : urls)
        dragged << QUrl(QString(url).replace(QLatin1Char('@'), s.env.folder()));

    // The cast gives both branches of the conditional the same pointer type.
    QWidget* over = target.isEmpty() ? static_cast<QWidget*>(s.form.get())
                                     : s.window().control<QWidget>(qPrintable(target));
    const Dropped dropped = dropOn(over, dragged, Qt::DropActions(offered));

    QCOMPARE(dropped.taken, !taken.isEmpty());
    QCOMPARE(int(dropped.action), action);
    QCOMPARE(s.dialogs.shown.size(), 0);
    if (taken.isEmpty()) {
        QCOMPARE(Dir, s.env.folder());
        QCOMPARE(s.window().edit(1)->text(), s.env.folder());
        QCOMPARE(s.window().edit(2)->text(), QStringLiteral("typed"));
        QCOMPARE(s.window().lines(), QStringList{u"a.jpg"_s});
        QCOMPARE(s.env.storeText(), storedBefore);
        return;
    }
    const QString folder = s.env.path(taken);
    // The old folder is still set when the drop returns, so the source does not have to wait for
    // the listing.
    QCOMPARE(dropped.dirWhenDropReturned, s.env.folder());
    QCOMPARE(Dir, folder);
    QCOMPARE(s.window().edit(1)->text(), folder);
    QCOMPARE(s.window().edit(2)->text(), taken);
    QCOMPARE(s.window().lines(), QStringList{u"track.jpg"_s});
    QCOMPARE(s.window().edit(4)->text(), QStringLiteral("1 files found"));
    QCOMPARE(storedValue(s.env.storeText(), "Dir"), "\"" + QFile::encodeName(folder) + "\"");
}

// Dropped files choose a folder and a mask, not a selection: the listing holds whatever in that
// folder fits the mask. With several files the first one decides both.
void FolderChooserTest::droppedFilesOpenTheirFolderWithTheirMask_data()
{
    QTest::addColumn<QStringList>("files"); // below the scratch folder
    QTest::addColumn<QString>("target");    // the window, or one of its controls
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("taken");                       // the folder that becomes Dir
    QTest::addColumn<QString>("mask");                        // what ExtBox shows then
    QTest::addColumn<QStringList>("listed");                  // its listing
    QTest::addColumn<QString>("warning");                     // "" when none; %1 is the folder taken
    const QStringList photos{u"IMG_1.JPG"_s, u"IMG_2.JPG"_s}; // in the order NTFS gives
    // IMG_2.JPG alone is dropped, yet IMG_1.JPG is listed too, as it shares the folder and the
    // extension.
    QTest::newRow("one file") << QStringList{u"Photos/IMG_2.JPG"_s} << QString() << false << u"Photos"_s << u"JPG"_s
                              << photos << QString();
    QTest::newRow("one file over the common name")
        << QStringList{u"Photos/IMG_2.JPG"_s} << u"Edit2"_s << false << u"Photos"_s << u"JPG"_s << photos << QString();
    QTest::newRow("one file over the list") << QStringList{u"Photos/IMG_2.JPG"_s} << u"InfoList"_s << false
                                            << u"Photos"_s << u"JPG"_s << photos << QString();
    // cover.jpg is dropped as well but does not fit the mp3 mask of the first file, so it is
    // missing from the list.
    QTest::newRow("several files: the first one's mask")
        << QStringList{u"Music/track.mp3"_s, u"Music/cover.jpg"_s} << QString() << false << u"Music"_s << u"mp3"_s
        << QStringList{u"track.mp3"_s} << QString();
    // The empty mask stands for files without an extension, so track.mp3 and cover.jpg in the same
    // folder are not listed.
    QTest::newRow("a file without an extension") << QStringList{u"Music/notes"_s} << QString() << false << u"Music"_s
                                                 << QString() << QStringList{u"notes"_s} << QString();
    QTest::newRow("files from two folders")
        << QStringList{u"Music/cover.jpg"_s, u"Photos/IMG_1.JPG"_s} << QString() << false << u"Music"_s << u"jpg"_s
        << QStringList{u"cover.jpg"_s} << u"The files come from several folders: only %1 is open."_s;
    // The third file returns to the folder of the first. Photos is opened because it comes first,
    // and one warning is expected for the whole drop.
    QTest::newRow("files from two folders, Russian")
        << QStringList{u"Photos/IMG_1.JPG"_s, u"Music/cover.jpg"_s, u"Photos/IMG_2.JPG"_s} << QString() << true
        << u"Photos"_s << u"JPG"_s << photos << u"Файлы из нескольких каталогов: открыт только %1."_s;
}

// Photos dragged from a file manager open their folder as the folder itself would, and the
// mask becomes the first one's extension (as spelt, the listing ignores case).
void FolderChooserTest::droppedFilesOpenTheirFolderWithTheirMask()
{
    QFETCH(QStringList, files);
    QFETCH(QString, target);
    QFETCH(bool, russian);
    QFETCH(QString, taken);
    QFETCH(QString, mask);
    QFETCH(QStringList, listed);
    QFETCH(QString, warning);
    Session s;
    s.env.createFile("a.jpg");
    s.env.createFolder("Music");
    s.env.createFolder("Photos");
    // IMG_2 is created before IMG_1, so the expected order cannot come from the order of creation.
    for (const char* name :
         {"Music/track.mp3", "Music/cover.jpg", "Music/notes", "Photos/IMG_2.JPG", "Photos/IMG_1.JPG"})
        s.env.createFile(name);
    s.open(russian ? "\"Language\"=dword:00000001\r\n" : "");
    s.window().edit(2)->setText(QStringLiteral("typed"));
    QList<QUrl> dragged;
    for (const QString& file : files)
        dragged << QUrl::fromLocalFile(s.env.path(file));
    QWidget* over = target.isEmpty() ? static_cast<QWidget*>(s.form.get())
                                     : s.window().control<QWidget>(qPrintable(target));

    const Dropped dropped = dropOn(over, dragged, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);

    QVERIFY(dropped.taken);
    // All three actions are offered, and link is reported, as for a folder.
    QCOMPARE(int(dropped.action), int(Qt::LinkAction));
    const QString folder = s.env.path(taken);
    QCOMPARE(Dir, folder);
    QCOMPARE(s.window().edit(1)->text(), folder);
    QCOMPARE(s.window().edit(2)->text(), taken);
    QCOMPARE(s.window().extBox()->currentText(), mask);
    QCOMPARE(s.window().lines(), listed);
    QCOMPARE(storedValue(s.env.storeText(), "Dir"), "\"" + QFile::encodeName(folder) + "\"");
    // The mask reaches the store only by a rename, as a mask chosen in the box does.
    QCOMPARE(storedValue(s.env.storeText(), "Ext"), QByteArray("\"Jpg\""));
    if (warning.isEmpty()) {
        QCOMPARE(s.dialogs.shown.size(), 0);
        return;
    }
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::Warning);
    QCOMPARE(s.dialogs.last().title, russian ? u"Предупреждение"_s : u"Warning"_s);
    // %1 is replaced by the full path of the opened folder, not just its name.
    QCOMPARE(s.dialogs.last().text, warning.arg(folder));
}

// A drop that arrives at one of the rename's yields, and one while a cancelled run is
// still writing its Skip lines, are refused and change nothing.
void FolderChooserTest::dropsAreRefusedDuringARun()
{
    Session s;
    for (const char* name : {"a.jpg", "b.jpg"})
        s.env.createFile(name);
    s.env.createFolder("Music");
    s.open("\"Ext\"=\"jpg\"\r\n");
    const QList<QUrl> music{QUrl::fromLocalFile(s.env.path(QStringLiteral("Music")))};
    QList<bool> taken;
    // The callback runs while the confirmation is open, before the run begins. A zero timer set
    // there fires when events are next processed, which places the first drop inside the run. That
    // timer's handler then cancels the run and sets another timer for the second drop. The
    // reference captures stay valid because these locals outlive the click on RenameButton.
    s.dialogs.whileConfirming = [&] {
        QTimer::singleShot(0, [&] {
            taken << dropOn(s.form.get(), music, Qt::CopyAction | Qt::LinkAction).taken;
            s.window().button("CloseButton")->click();
            QTimer::singleShot(0, [&] { taken << dropOn(s.form.get(), music, Qt::CopyAction | Qt::LinkAction).taken; });
        });
    };
    s.window().edit(2)->setText(QStringLiteral("n"));
    s.window().button("RenameButton")->click();

    // Comparing the whole list also proves that both timers fired: a drop that did not happen
    // would leave it shorter.
    QCOMPARE(taken, (QList<bool>{false, false}));
    QCOMPARE(Dir, s.env.folder());
    // Both files are counted as skipped, so the cancellation took hold before the first one was
    // renamed.
    QCOMPARE(s.window().lines().last(), QStringLiteral("0 file(s) were renamed, 2 skipped."));
    // The same URL is accepted now, so the two refusals were due to the run and not to the data,
    // and the block is lifted when the run ends.
    QVERIFY(dropOn(s.form.get(), music, Qt::CopyAction | Qt::LinkAction).taken); // once the run is over
}

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_MAIN(FolderChooserTest)
#include "tst_folderchooser.moc"
