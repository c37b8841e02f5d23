/*
 * Checks what start-up makes of the settings store: which values it loads, which defaults it
 * writes back, and what the window then shows. A window test prepares the store, constructs the
 * form, and examines both the controls and the raw stored text. That order matters, because the
 * form loads its settings while it is being constructed. The scripted dialogs record messages, so
 * a test can require that there were none or exactly one. The loading function and the path helper
 * are also tested directly, without a window.
 */
#include "app/Settings.h"
#include "platform/Registry.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/StoreReplacementCounter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

// The class has no fields: each test builds the environment, dialogs and form it needs as locals,
// which are destroyed in reverse order, the form before the dialogs it points to.
class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstRunOpensInEnglishWithTheDefaults();
    void storedSeparatorDecidesTheSwitch_data();
    void storedSeparatorDecidesTheSwitch();
    void storedRussianOpensInRussian();
    void loadErrorOpensTheDesignedWindow();
    void loadStopsWhereAnErrorHappens_data();
    void loadStopsWhereAnErrorHappens();
    void startUpReplacesTheStoreAtMostThreeTimes_data();
    void startUpReplacesTheStoreAtMostThreeTimes();
    void lastPathComponent_data();
    void lastPathComponent();
    void programWindowListsOnceItIsOnScreen();
};

void StartupTest::firstRunOpensInEnglishWithTheDefaults()
{
    // Nothing is written to the store here, so everything checked below comes from defaults.
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    const QString programFolder = QCoreApplication::applicationDirPath();
    QCOMPARE(window.edit(1)->text(), programFolder);
    // Section -1 is the text after the last slash, so /opt/tools would give "tools" as the general
    // name.
    QCOMPARE(window.edit(2)->text(), programFolder.section(QLatin1Char('/'), -1));
    // The default separator is one space, which is not the same as an empty one: an empty
    // separator turns the switch off.
    QCOMPARE(window.edit(3)->text(), QStringLiteral(" "));
    QVERIFY(window.edit(3)->isEnabled());
    QVERIFY(window.separatorCheck()->isChecked());
    QCOMPARE(window.extBox()->currentText(), QStringLiteral("Jpg"));
    QCOMPARE(form.Language, InterfaceLanguage::English);
    QCOMPARE(window.control<QLabel>("Label1")->text(), QStringLiteral("General name for file group"));
    QCOMPARE(window.button("FolderButton")->toolTip(), QStringLiteral("Choose folder"));
    // The folder listed is the one holding the test program, whose contents vary, so only the end
    // of the text is fixed.
    QVERIFY(window.edit(4)->text().endsWith(QStringLiteral(" files found")));
    // focusWidget() names the child that would take the focus, so this works although the window
    // is never shown.
    QCOMPARE(form.focusWidget(), window.extBox());
    QVERIFY(dialogs.shown.isEmpty());
    // Opening the window is enough to store the language; the user has changed nothing.
    QCOMPARE(storedValue(env.storeText(), "Language"), QByteArray("dword:00000000"));
}

// Taken together, the rows pin down the order of the load: the three fixed values and Dir come
// first, then Ext, SeparatorEnable, Separator and Language. Changing that order changes the
// expected results here.
void StartupTest::loadStopsWhereAnErrorHappens_data()
{
    QTest::addColumn<QByteArray>("storedValues");
    QTest::addColumn<bool>("writesRefused");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("loadedExt");
    QTest::addColumn<QString>("loadedSeparator");
    QTest::addColumn<QByteArrayList>("written");   // values the load added to the store
    QTest::addColumn<QByteArrayList>("unwritten"); // missing values it never reached
    // Values a row includes so that the load gets past them without having to write a default.
    const QByteArray fixedValues = "\"DisplayName\"=\"Varnex\"\r\n\"Version\"=\"2.0\"\r\n\"SiteURL\"=\"x\"\r\n";
    // DisplayName is missing, so its default is the first write and it fails at once. The stored
    // Bmp is never reached and Ext keeps its default, Jpg.
    QTest::newRow("a write refused before a stored value")
        << QByteArray("\"Ext\"=\"Bmp\"\r\n") << true << QStringLiteral("Failed to set data for 'DisplayName'")
        << QStringLiteral("Jpg") << QStringLiteral(" ") << QByteArrayList{} << QByteArrayList{};
    // Everything up to Ext is stored, so the first write needed is the one for SeparatorEnable.
    // Bmp has been loaded by then, but the stored underscore comes later and the separator stays a
    // space.
    QTest::newRow("a write refused between stored values")
        << fixedValues + "\"Dir\"=\"/nowhere\"\r\n\"Ext\"=\"Bmp\"\r\n\"Separator\"=\"_\"\r\n"
        << true << QStringLiteral("Failed to set data for 'SeparatorEnable'") << QStringLiteral("Bmp")
        << QStringLiteral(" ") << QByteArrayList{} << QByteArrayList{};
    // Language is quoted, which makes it a string where a number is expected. It is read last, so
    // the five missing values before it have already been given their defaults.
    QTest::newRow("a read refused after missing values")
        << QByteArray("\"Ext\"=\"Bmp\"\r\n\"Separator\"=\"_\"\r\n\"Language\"=\"1\"\r\n") << false
        << QStringLiteral("Invalid data type for 'Language'") << QStringLiteral("Bmp") << QStringLiteral("_")
        << QByteArrayList{"DisplayName", "Version", "SiteURL", "Dir", "SeparatorEnable"} << QByteArrayList{};
    // Here Ext has the wrong type. The four values before it are written, while SeparatorEnable
    // and Separator must stay absent. Language is also left unread, so its stored 1 has no effect.
    QTest::newRow("a read refused before missing values")
        << QByteArray("\"Ext\"=dword:00000001\r\n\"Language\"=dword:00000001\r\n") << false
        << QStringLiteral("Invalid data type for 'Ext'") << QStringLiteral("Jpg") << QStringLiteral(" ")
        << QByteArrayList{"DisplayName", "Version", "SiteURL", "Dir"} << QByteArrayList{"SeparatorEnable", "Separator"};
}

// The load visits the values in order; an error ends it there: the values read before it
// are loaded, the defaults written before it are stored, and nothing after it happens.
void StartupTest::loadStopsWhereAnErrorHappens()
{
    QFETCH(QByteArray, storedValues);
    QFETCH(bool, writesRefused);
    QFETCH(QString, error);
    QFETCH(QString, loadedExt);
    QFETCH(QString, loadedSeparator);
    QFETCH(QByteArrayList, written);
    QFETCH(QByteArrayList, unwritten);
    TestEnvironment env;
    env.writeStoreValues(storedValues);
    const QByteArray before = env.storeText();
    ScriptedDialogs dialogs;
    // Starts as the opposite of the expected result, so the check below proves that the load sets
    // English even when it ends in an exception.
    InterfaceLanguage language = InterfaceLanguage::Russian;
    {
        // One byte is too little for the store, so a write fails; 1 << 40 bytes is far more than
        // it needs. The block confines the limit to the load.
        const FileSizeLimit limit(writesRefused ? 1 : 1LL << 40);
        QVERIFY(limit.isActive());
        try {
            LoadSettings(language);
            // Reached only when nothing was thrown. Without it, a load that wrongly succeeded
            // would go on to the checks below and fail with a less clear message.
            QFAIL("the load raised no error");
        } catch (const ERegistryException& raised) {
            QCOMPARE(raised.message(), error);
        }
    }
    // Ext and Separator outlive a single load. The third row leaves Bmp in Ext and the fourth
    // expects Jpg, so a value from an earlier load must not survive into the next.
    QCOMPARE(Ext, loadedExt);
    QCOMPARE(Separator, loadedSeparator);
    QCOMPARE(language, InterfaceLanguage::English);
    const QByteArray stored = env.storeText();
    // With no values expected, the whole store must be unchanged byte for byte, which is stricter
    // than looking for single names.
    if (written.isEmpty())
        QCOMPARE(stored, before);
    // A null result means the name is absent. A stored empty string comes back as a pair of quotes
    // and so counts as present.
    for (const QByteArray& name : written)
        QVERIFY2(!storedValue(stored, name.constData()).isNull(), name.constData());
    for (const QByteArray& name : unwritten)
        QVERIFY2(storedValue(stored, name.constData()).isNull(), name.constData());
}

void StartupTest::startUpReplacesTheStoreAtMostThreeTimes_data()
{
    QTest::addColumn<QByteArray>("storedValues"); // null: no store yet
    QTest::addColumn<QByteArray>("storedSwitch");
    QTest::newRow("first run") << QByteArray() << QByteArray("dword:00000001");
    QTest::newRow("every value stored") << QByteArray(
        "\"DisplayName\"=\"Varnex\"\r\n\"Version\"=\"2.0\"\r\n"
        "\"SiteURL\"=\"x\"\r\n\"Ext\"=\"Jpg\"\r\n\"Separator\"=\"_\"\r\n"
        "\"SeparatorEnable\"=dword:00000001\r\n\"Language\"=dword:00000001\r\n")
                                        << QByteArray("dword:00000001");
    // The stored switch is 1, but the empty separator overrules it and 0 is written back, so this
    // row needs a write even for a value that was already stored.
    QTest::newRow("switch turned off by an empty separator")
        << QByteArray("\"Separator\"=\"\"\r\n\"SeparatorEnable\"=dword:00000001\r\n") << QByteArray("dword:00000000");
}

// The load writes its missing values in one replacement of the store, and each save of the
// start-up writes its values in one (none when they are stored already).
void StartupTest::startUpReplacesTheStoreAtMostThreeTimes()
{
    QFETCH(QByteArray, storedValues);
    QFETCH(QByteArray, storedSwitch);
    TestEnvironment env;
    // Tests for null, not for empty: only the first-run row passes a null array, and it must start
    // without a store.
    if (!storedValues.isNull())
        env.writeStoreForFolder(storedValues);
    // On the first run nothing has written a store yet, so its folder is made before the watch
    // begins. mkpath also succeeds when the folder exists.
    QVERIFY(QDir().mkpath(QFileInfo(env.storePath()).path()));
    // Must be created after the store is prepared and before the form: earlier it could count the
    // test's own write, later it would miss those made during construction.
    StoreReplacementCounter replacements(env.storePath());
    QVERIFY(replacements.isWatching());

    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);

    QVERIFY(dialogs.shown.isEmpty());
    const int count = replacements.count();
    // An upper bound, because a start-up that finds its values already stored may need fewer
    // replacements.
    QVERIFY2(count <= 3, qPrintable(QString::number(count)));
    const QByteArray stored = env.storeText();
    // The final contents are checked as well, so the limit cannot be met by leaving values
    // unwritten.
    QCOMPARE(storedValue(stored, "SeparatorEnable"), storedSwitch);
    for (const char* name : {"DisplayName", "Version", "SiteURL", "Dir", "Ext", "Separator", "Language"})
        QVERIFY2(!storedValue(stored, name).isNull(), name);
}

void StartupTest::storedSeparatorDecidesTheSwitch_data()
{
    QTest::addColumn<QByteArray>("storedValues");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("storedSeparator");
    QTest::addColumn<QByteArray>("storedSwitch");
    // An empty separator wins over a stored switch of 1: the box is unchecked, the edit is
    // disabled and the switch is stored as 0.
    QTest::newRow("empty separator, switch on")
        << QByteArray("\"Separator\"=\"\"\r\n\"SeparatorEnable\"=dword:00000001\r\n") << false << QString()
        << QByteArray("\"\"") << QByteArray("dword:00000000");
    QTest::newRow("underscore, switch on")
        << QByteArray("\"Separator\"=\"_\"\r\n\"SeparatorEnable\"=dword:00000001\r\n") << true << QStringLiteral("_")
        << QByteArray("\"_\"") << QByteArray("dword:00000001");
    // A stored "off" leaves the box as designed (checked); the start-up then stores it on.
    QTest::newRow("underscore, switch off")
        << QByteArray("\"Separator\"=\"_\"\r\n\"SeparatorEnable\"=dword:00000000\r\n") << true << QStringLiteral("_")
        << QByteArray("\"_\"") << QByteArray("dword:00000001");
    // No switch is stored here, so its default, on, applies and is written.
    QTest::newRow("longer stored text shows whole")
        << QByteArray("\"Separator\"=\"-~-\"\r\n") << true << QStringLiteral("-~-") << QByteArray("\"-~-\"")
        << QByteArray("dword:00000001");
}

void StartupTest::storedSeparatorDecidesTheSwitch()
{
    QFETCH(QByteArray, storedValues);
    QFETCH(bool, checked);
    QFETCH(QString, shown);
    QFETCH(QByteArray, storedSeparator);
    QFETCH(QByteArray, storedSwitch);
    TestEnvironment env;
    env.writeStoreValues(storedValues);
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    QCOMPARE(window.separatorCheck()->isChecked(), checked);
    // The edit's enabled state has to follow the check box, so one column serves both checks.
    QCOMPARE(window.edit(3)->isEnabled(), checked);
    // The first row's null QString compares equal to the edit's empty text.
    QCOMPARE(window.edit(3)->text(), shown);
    // The store is compared in its raw form, so strings carry their quotes and numbers the dword
    // prefix, unlike the text shown in the window.
    QCOMPARE(storedValue(env.storeText(), "Separator"), storedSeparator);
    QCOMPARE(storedValue(env.storeText(), "SeparatorEnable"), storedSwitch);
    QVERIFY(dialogs.shown.isEmpty());
}

void StartupTest::storedRussianOpensInRussian()
{
    TestEnvironment env;
    // One file that matches the default extension. The store names none, so Jpg applies, and x.jpg
    // is counted because case is ignored.
    env.createFile("x.jpg");
    env.writeStoreForFolder("\"Language\"=dword:00000001\r\n");
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    QCOMPARE(form.Language, InterfaceLanguage::Russian);
    QCOMPARE(window.control<QLabel>("Label2")->text(), QStringLiteral("Шаблон"));
    QCOMPARE(window.button("CloseButton")->toolTip(), QStringLiteral("Выход"));
    // The Russian wording is the same for every number; the last test expects the same words after
    // 2.
    QCOMPARE(window.edit(4)->text(), QStringLiteral("1 файлов найдено"));
    QCOMPARE(window.edit(2)->text(), env.folder().section(QLatin1Char('/'), -1));
}

void StartupTest::loadErrorOpensTheDesignedWindow()
{
    TestEnvironment env;
    env.createFile("x.jpg");
    // The quotes make Language a string, so the load fails on it after the values before it have
    // been read.
    env.writeStoreForFolder("\"Language\"=\"1\"\r\n");
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};

    // Checked first, because last() is only meaningful once a dialog has been recorded.
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.last().kind, ScriptedDialogs::Shown::Error);
    QCOMPARE(dialogs.last().text, QStringLiteral("Invalid data type for 'Language'"));
    QCOMPARE(form.Language, InterfaceLanguage::English);
    const QLabel* label1 = window.control<QLabel>("Label1");
    // The language is English, yet the designed Russian caption remains: after a load error the
    // step that puts the texts of the chosen language into the controls has not happened. The
    // empty tool tip below has the same cause.
    QCOMPARE(label1->text(), QStringLiteral("Общее имя группы файлов"));
    QCOMPARE(label1->pos(), QPoint(10, 84));
    QCOMPARE(label1->size(), label1->sizeHint()); // sized to its text, nothing cut
    QCOMPARE(window.separatorCheck()->text(), QStringLiteral("Разделитель"));
    QCOMPARE(window.button("RenameButton")->toolTip(), QString());
    // Edit 4 holds the file count and is empty too: no listing ran, although x.jpg is in the
    // folder.
    for (int number : {1, 2, 3, 4})
        QCOMPARE(window.edit(number)->text(), QString());
    QCOMPARE(window.extBox()->currentText(), QString());
    QCOMPARE(window.infoList()->count(), 0);
    QVERIFY(window.separatorCheck()->isChecked());

    // Every control works; the next save writes what was loaded before the error.
    QTest::mouseClick(window.separatorCheck(), Qt::LeftButton);
    // Still one, so the click and the save it triggers raised no further message.
    QCOMPARE(dialogs.shown.size(), 1);
    // Dir had been read before the error, so the save keeps it. encodeName gives the path in file
    // system bytes, for comparison with the raw store.
    QCOMPARE(storedValue(env.storeText(), "Dir"), "\"" + QFile::encodeName(env.folder()) + "\"");
    QCOMPARE(storedValue(env.storeText(), "Separator"), QByteArray("\"\""));
    // The save replaces the string that caused the error with a number of the expected type.
    QCOMPARE(storedValue(env.storeText(), "Language"), QByteArray("dword:00000000"));
}

void StartupTest::lastPathComponent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("component");
    QTest::newRow("folder") << "/home/ann/Photos/Holiday"
                            << "Holiday";
    QTest::newRow("root") << "/"
                          << "";
    // The result is whatever follows the last slash, so a trailing slash gives an empty component,
    // not the folder before it.
    QTest::newRow("trailing slash") << "/home/ann/"
                                    << "";
    QTest::newRow("no slash") << "Holiday"
                              << "Holiday";
    QTest::newRow("cyrillic") << "/home/анна/Отпуск"
                              << "Отпуск";
    QTest::newRow("empty") << ""
                           << "";
}

void StartupTest::lastPathComponent()
{
    QFETCH(QString, path);
    QFETCH(QString, component);
    QCOMPARE(LastPathComponent(path), component);
}

// The program's own window shows with the stored settings applied and then lists, so a large
// folder never keeps it off the screen.
void StartupTest::programWindowListsOnceItIsOnScreen()
{
    TestEnvironment env;
    // Two names match "jpg" in different case and one does not match, so the result shows both the
    // filter and its disregard for case.
    for (const char* name : {"a.jpg", "b.JPG", "c.txt"})
        env.createFile(name);
    env.writeStoreForFolder("\"Ext\"=\"jpg\"\r\n\"Language\"=dword:00000001\r\n");
    ScriptedDialogs dialogs;
    // OnceShown puts the listing off until the window is visible; the other tests use the default,
    // which lists during construction.
    TForm1 form(&dialogs, nullptr, TForm1::StartupListing::OnceShown);
    WindowProbe window{form};
    QCOMPARE(window.control<QLabel>("Label2")->text(), QStringLiteral("Шаблон"));
    QCOMPARE(window.extBox()->currentText(), QStringLiteral("jpg"));
    // The settings are already applied at this point, but the list and the count must still be
    // empty because the window has not been shown.
    QCOMPARE(window.infoList()->count(), 0);
    QVERIFY(window.edit(4)->text().isEmpty());

    // Two flags are needed: "painted" turns true at the first paint event, and this one keeps the
    // value it had when the first line arrived.
    bool paintedBeforeTheFirstLine = false;
    bool painted = false;
    // A local class cannot use Q_OBJECT, but overriding eventFilter does not need it. The
    // reference ties the filter to the flag in the test.
    struct PaintSeen : QObject {
        bool& painted;
        explicit PaintSeen(bool& seen) : painted(seen) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Once true it stays true, whatever events follow. Returning false below lets the form
            // handle each event as usual.
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } paintSeen(painted);
    form.installEventFilter(&paintSeen);
    connect(window.infoList(), &InfoListBox::linesAdded, &form,
            [&](int first) { paintedBeforeTheFirstLine = first == 0 ? painted : paintedBeforeTheFirstLine; });
    form.show();
    // Runs the event loop until the text appears or the time limit passes. Painting and listing
    // both happen in here, so the checks on their results have to come after it.
    QTRY_COMPARE(window.edit(4)->text(), QStringLiteral("2 файлов найдено"));
    QCOMPARE(window.lines(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.JPG")}));
    QVERIFY(paintedBeforeTheFirstLine);
    QVERIFY(dialogs.shown.isEmpty());
}

// Runs the private slots in the order they are declared. A slot whose name ends in _data is not a
// test itself but supplies the rows for the slot named before the suffix.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
