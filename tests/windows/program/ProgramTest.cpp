// The Windows program under Wine, as its user meets it: the real main window with its real
// message boxes, over the real registry and a folder of the Windows file system. It lists
// the folder in NTFS's order, renames with F2 and Enter, keeps its settings in
// HKEY_CURRENT_USER\SOFTWARE\Corvale\Varnex, and speaks both languages, the about box too.
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/ProgramFolders.h"
#include "tests/support/WindowProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <windows.h>

namespace {

// Drives the main form with simulated keys and clicks, then checks the outcome in three places:
// the window's texts, the files on disk and the raw registry values. The helpers read and write
// the registry directly through Win32, so the program's own settings code is not used to check
// itself. A test that needs settings stores them first, then constructs the form, then waits for
// the list to fill. The registry key is shared by the tests and is cleared before each one, so
// none depends on what another left behind.
const wchar_t* const CorvaleKey = L"SOFTWARE\\Corvale";
const wchar_t* const StoreKey = L"SOFTWARE\\Corvale\\Varnex";

// A registry value as it lies in the store: the type and the bytes are kept apart, so a test can
// tell a REG_DWORD from a string that merely reads the same.
struct RawValue {
    DWORD type = REG_NONE;
    QByteArray data;
};

// Gives nullopt when the key or the value does not exist. Callers here use the result with -> at
// once, which presumes that the value is there.
std::optional<RawValue> stored(const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, StoreKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    RawValue value;
    DWORD size = 0;
    std::optional<RawValue> result;
    // The first query passes no buffer and only learns the size in bytes; the second fills a
    // buffer of that size.
    if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        if (RegQueryValueExW(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(value.data.data()), &size)
            == ERROR_SUCCESS)
            result = value;
    }
    RegCloseKey(key);
    return result;
}

// The bytes a REG_SZ holds for this string: UTF-16 with its closing null, which is counted in the
// size. "2.0" gives (3 + 1) * 2 = 8 bytes. Without the null a comparison with a properly
// terminated stored value would fail.
QByteArray text(const QString& value)
{
    return QByteArray(reinterpret_cast<const char*>(value.utf16()), (value.size() + 1) * 2);
}

// The four bytes of a REG_DWORD in the machine's own order; on a little-endian machine 1 becomes
// 01 00 00 00.
QByteArray dword(quint32 number)
{
    return QByteArray(reinterpret_cast<const char*>(&number), 4);
}

// Puts a string setting in place as if an earlier session had left it. The key is created if
// absent, parent included, which matters because init() has just deleted both.
void store(const wchar_t* name, const QString& value)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, StoreKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const QByteArray data = text(value);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.constData()), DWORD(data.size()));
    RegCloseKey(key);
}

// Answers the next message box as its user does: Enter on its default button. What it
// said is kept.
class MessageBoxAnswer : public QObject {
public:
    // Must be constructed before the key press that brings up the box. Its timer also fires inside
    // a modal box's own event loop, so the answer can come while that key press has not yet
    // returned.
    MessageBoxAnswer()
    {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // One object answers one box: polling stops before the key is sent and is not started
            // again. A test that expects another box makes another object.
            poll_.stop();
            title = box->windowTitle();
            question = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        poll_.start(50);
    }
    QString title;
    QString question;

private:
    QTimer poll_;
};

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test function and every data row, so each starts with no
    // stored settings. The whole subtree goes, including anything the account already had there.
    void init() { RegDeleteTreeW(HKEY_CURRENT_USER, CorvaleKey); }
    void cleanupTestCase() { RegDeleteTreeW(HKEY_CURRENT_USER, CorvaleKey); }

    // Constructing the form is enough to write the defaults; it is not shown here. Types are
    // checked beside the data, since the flag and the language have to be numbers, not text.
    void aFirstStartWritesTheDesignedValues()
    {
        TForm1 form;
        QCOMPARE(stored(L"DisplayName")->data, text(QStringLiteral("Varnex")));
        QCOMPARE(stored(L"Version")->data, text(QStringLiteral("2.0")));
        QCOMPARE(stored(L"SiteURL")->type, DWORD(REG_SZ));
        // The program's own folder, as Windows names it: backslashes, no file name.
        QCOMPARE(stored(L"Dir")->data, text(programFolder()));
        QVERIFY(programFolder().contains(QLatin1Char('\\')));
        QCOMPARE(stored(L"Ext")->data, text(QStringLiteral("Jpg")));
        QCOMPARE(stored(L"Separator")->data, text(QStringLiteral(" ")));
        QCOMPARE(stored(L"SeparatorEnable")->type, DWORD(REG_DWORD));
        QCOMPARE(stored(L"SeparatorEnable")->data, dword(1));
        QCOMPARE(stored(L"Language")->type, DWORD(REG_DWORD));
        QCOMPARE(stored(L"Language")->data, dword(0));
        WindowProbe window{form};
        QCOMPARE(window.edit(1)->text(), programFolder());
        // The second edit proposes the last component of the folder as the common name: for a
        // folder C:/work/tests that would be "tests".
        QCOMPARE(window.edit(2)->text(), QFileInfo(QCoreApplication::applicationDirPath()).fileName());
    }

    void listsInNtfsOrderAndRenamesWithF2AndEnter()
    {
        QTemporaryDir scratch;
        const QString folder = QDir::toNativeSeparators(scratch.filePath(QStringLiteral("Holiday")));
        QVERIFY(QDir().mkpath(folder));
        // Made in another order than NTFS keeps them: by name, without regard to case, each
        // character by its code; '_' (0x5F) after the letters' capitals.
        for (const char* name : {"img_10.JPG", "b.jpg", "_first.jpg", "A.jpg", "img_9.jpg", "notes.txt"}) {
            // The file object goes out of scope on each pass, which closes the handle and leaves
            // an empty file. Windows can refuse to rename a file that is still open.
            QFile file(folder + QLatin1Char('\\') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The settings have to be in the registry before the form is constructed below; stored
        // later, they would not set the folder that it starts with.
        store(L"Dir", folder);
        store(L"Ext", QStringLiteral("JPG"));
        store(L"Separator", QStringLiteral("_"));

        TForm1 form;
        WindowProbe window{form};
        QVERIFY(window.showActive());
        // Digits compare by code as well, not as numbers: '1' (0x31) comes before '9' (0x39), so
        // img_10 stands ahead of img_9. The extension matches in either case, and notes.txt is
        // left out.
        const QStringList listed{QStringLiteral("A.jpg"), QStringLiteral("b.jpg"), QStringLiteral("img_10.JPG"),
                                 QStringLiteral("img_9.jpg"), QStringLiteral("_first.jpg")};
        QTRY_COMPARE(window.lines(), listed);
        QCOMPARE(window.edit(4)->text(), QStringLiteral("5 files found"));
        QCOMPARE(window.edit(2)->text(), QStringLiteral("Holiday"));

        MessageBoxAnswer answer;
        QTest::keyClick(&form, Qt::Key_F2);
        // Five renamed files and the summary make six lines. The wait runs the event loop, so it
        // holds whether the log is filled during the key press or after it.
        QTRY_COMPARE(window.lines().size(), 6);
        QCOMPARE(answer.question, QStringLiteral("Are you want to rename all jpg-files?"));
        // Numbers follow the listed order, not the order of creation: A.jpg is first and gets 001.
        // The new name is the folder's name, the separator, three digits and the lowered
        // extension.
        QCOMPARE(window.lines(), (QStringList{
                                     QStringLiteral("A.jpg...Holiday_001.jpg - Ok"),
                                     QStringLiteral("b.jpg...Holiday_002.jpg - Ok"),
                                     QStringLiteral("img_10.JPG...Holiday_003.jpg - Ok"),
                                     QStringLiteral("img_9.jpg...Holiday_004.jpg - Ok"),
                                     QStringLiteral("_first.jpg...Holiday_005.jpg - Ok"),
                                     QStringLiteral("5 file(s) were renamed, 0 skipped."),
                                 }));
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("Holiday_001.jpg"), QStringLiteral("Holiday_002.jpg"),
                              QStringLiteral("Holiday_003.jpg"), QStringLiteral("Holiday_004.jpg"),
                              QStringLiteral("Holiday_005.jpg"), QStringLiteral("notes.txt")}));
        // The confirmed rename saved the settings: the extension as it was lowered.
        QCOMPARE(stored(L"Ext")->data, text(QStringLiteral("jpg")));
        QCOMPARE(stored(L"Dir")->data, text(folder));
        QCOMPARE(stored(L"Separator")->data, text(QStringLiteral("_")));
    }

    // Under Wine a rename that changes only the case answers success and keeps the old case
    // on disk (Windows itself renames); either way the log says what the folder then shows.
    void aCaseOnlyRenameIsReportedAsTheFolderShowsIt()
    {
        QTemporaryDir scratch;
        const QString folder = QDir::toNativeSeparators(scratch.filePath(QStringLiteral("Holiday")));
        QVERIFY(QDir().mkpath(folder));
        {
            // The inner block closes the file before the form comes to rename it.
            QFile file(folder + QStringLiteral("\\Holiday_001.JPG"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        store(L"Dir", folder);
        store(L"Ext", QStringLiteral("JPG"));
        store(L"Separator", QStringLiteral("_"));
        TForm1 form;
        WindowProbe window{form};
        QVERIFY(window.showActive());
        QTRY_COMPARE(window.lines(), QStringList{QStringLiteral("Holiday_001.JPG")});

        MessageBoxAnswer answer;
        QTest::keyClick(&form, Qt::Key_F2);
        QTRY_COMPARE(window.lines().size(), 2);
        const QStringList onDisk = QDir(folder).entryList(QDir::Files);
        QCOMPARE(onDisk.size(), 1);
        // The new name differs from the old one only in the lowered extension. If the disk shows
        // jpg, the log must say Ok and count 1 renamed; if it still shows JPG, it must say Skip
        // and count 1 skipped.
        if (onDisk.front() == QStringLiteral("Holiday_001.jpg")) {
            QCOMPARE(window.lines(), (QStringList{QStringLiteral("Holiday_001.JPG...Holiday_001.jpg - Ok"),
                                                  QStringLiteral("1 file(s) were renamed, 0 skipped.")}));
        } else {
            QCOMPARE(onDisk.front(), QStringLiteral("Holiday_001.JPG"));
            QCOMPARE(window.lines(), (QStringList{QStringLiteral("Holiday_001.JPG...Holiday_001.jpg - Skip"),
                                                  QStringLiteral("0 file(s) were renamed, 1 skipped.")}));
        }
    }

    // The undo of the last run, within the session (the Windows build keeps no record of it
    // for after a restart), and a renumbering that closes the gaps of a series.
    void ctrlZPutsTheNamesBackAndCtrlF2ClosesTheGaps()
    {
        QTemporaryDir scratch;
        const QString folder = QDir::toNativeSeparators(scratch.filePath(QStringLiteral("Holiday")));
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : {"b.jpg", "a.jpg"}) {
            QFile file(folder + QLatin1Char('\\') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        store(L"Dir", folder);
        store(L"Ext", QStringLiteral("jpg"));
        store(L"Separator", QStringLiteral("_"));
        TForm1 form;
        WindowProbe window{form};
        QVERIFY(window.showActive());
        QTRY_COMPARE(window.lines().size(), 2);
        // Reads the folder afresh at each call, so the waits below watch the disk itself and not
        // what the window claims.
        const auto names = [&folder] { return QDir(folder).entryList(QDir::Files, QDir::Name); };

        MessageBoxAnswer renameAnswer;
        QTest::keyClick(&form, Qt::Key_F2);
        // a.jpg is listed first although b.jpg was created first, so a becomes 001 and b becomes
        // 002. The undo below has to restore exactly that pairing.
        QTRY_COMPARE(names(), (QStringList{QStringLiteral("Holiday_001.jpg"), QStringLiteral("Holiday_002.jpg")}));
        QTRY_COMPARE(window.lines().size(), 3);

        MessageBoxAnswer undoAnswer;
        window.infoList()->setFocus();
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(names(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));

        // A series with gaps, as photos deleted from it leave it.
        QVERIFY(QFile::rename(folder + QStringLiteral("\\a.jpg"), folder + QStringLiteral("\\Holiday_002.jpg")));
        QVERIFY(QFile::rename(folder + QStringLiteral("\\b.jpg"), folder + QStringLiteral("\\Holiday_005.jpg")));
        // The files were renamed behind the form's back. Typing a letter and deleting it leaves
        // the extension as it was, but each edit changes the text.
        QTest::keyClick(window.extBox(), Qt::Key_G); // relists, as typing in the box does
        QTest::keyClick(window.extBox(), Qt::Key_Backspace);
        QTRY_COMPARE(window.lines(), (QStringList{QStringLiteral("Holiday_002.jpg"), QStringLiteral("Holiday_005.jpg")}));
        MessageBoxAnswer renumberAnswer;
        window.infoList()->setFocus();
        QTest::keyClick(&form, Qt::Key_F2, Qt::ControlModifier);
        // 002 becomes 001 and 005 becomes 002. Holiday_002.jpg is thus an old name and a new one
        // in the same run, so the file that holds it has to give it up first.
        QTRY_COMPARE(names(), (QStringList{QStringLiteral("Holiday_001.jpg"), QStringLiteral("Holiday_002.jpg")}));
    }

    // Russian comes first because a first start stores 0, English; clicking the English panel
    // first would change nothing. The stored number is read while the form is still open, so it
    // must be written on the click, not on closing.
    void theLanguagePanelsSwitchTheTextsAndAreStored()
    {
        TForm1 form;
        WindowProbe window{form};
        QVERIFY(window.showActive());
        window.clickPanel("RusPanel");
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral(u"Общее имя группы файлов"));
        QCOMPARE(window.separatorCheck()->text(), QStringLiteral(u"Разделитель"));
        QCOMPARE(stored(L"Language")->data, dword(1));
        window.clickPanel("EngPanel");
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("General name for file group"));
        QCOMPARE(stored(L"Language")->data, dword(0));
    }

    // QtTest pairs this with the test of the same name and runs that once per row. Column names
    // and types must match the QFETCH lines there.
    void theAboutBoxSpeaksTheWindowsLanguage_data()
    {
        QTest::addColumn<QByteArray>("panel");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("button");
        QTest::newRow("English") << QByteArray("EngPanel") << QStringLiteral(" About") << QStringLiteral("Close");
        QTest::newRow("Russian") << QByteArray("RusPanel") << QStringLiteral(u" О программе") << QStringLiteral(u"Закрыть");
    }

    void theAboutBoxSpeaksTheWindowsLanguage()
    {
        QFETCH(QByteArray, panel);
        QFETCH(QString, caption);
        QFETCH(QString, button);
        TForm1 form;
        WindowProbe window{form};
        QVERIFY(window.showActive());
        window.clickPanel(panel.constData());
        // Filled from inside the box's loop and compared after the click returns; they stay empty
        // if the box was never read.
        QString shownCaption;
        QString shownButton;
        // Queued before the click, because the click does not return until the box is closed. A
        // zero timer fires once an event loop runs, which here is the box's own.
        QTimer::singleShot(0, &form, [&] {
            // The about box is modal: it is read, then closed, from inside its own loop.
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            QWidget* box = QApplication::activeModalWidget();
            QTRY_COMPARE(box->windowTitle(), caption); // set as it becomes active
            shownCaption = box->windowTitle();
            shownButton = box->findChild<QPushButton*>(QStringLiteral("Button1"))->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        window.button("AboutButton")->click();
        QCOMPARE(shownCaption, caption);
        QCOMPARE(shownButton, button);
    }
};

QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
