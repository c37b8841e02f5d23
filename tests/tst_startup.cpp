#include "ScriptedDialogs.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "WindowProbe.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTest>

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstRunOpensInEnglishWithTheDefaults();
    void storedSeparatorDecidesTheSwitch_data();
    void storedSeparatorDecidesTheSwitch();
    void storedRussianOpensInRussian();
    void loadErrorOpensTheDesignedWindow();
    void lastPathComponent_data();
    void lastPathComponent();
};

void StartupTest::firstRunOpensInEnglishWithTheDefaults()
{
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    const QString programFolder = QCoreApplication::applicationDirPath();
    QCOMPARE(window.edit(1)->text(), programFolder);
    QCOMPARE(window.edit(2)->text(), programFolder.section(QLatin1Char('/'), -1));
    QCOMPARE(window.edit(3)->text(), QStringLiteral(" "));
    QVERIFY(window.edit(3)->isEnabled());
    QVERIFY(window.separatorCheck()->isChecked());
    QCOMPARE(window.extBox()->currentText(), QStringLiteral("Jpg"));
    QCOMPARE(form.Language, 0);
    QCOMPARE(window.control<QLabel>("Label1")->text(), QStringLiteral("General name for file group"));
    QCOMPARE(window.button("FolderButton")->toolTip(), QStringLiteral("Choose folder"));
    QVERIFY(window.edit(4)->text().endsWith(QStringLiteral(" files found")));
    QCOMPARE(form.focusWidget(), window.extBox());
    QVERIFY(dialogs.shown.isEmpty());
    QCOMPARE(storedValue(env.storeText(), "Language"), QByteArray("dword:00000000"));
}

void StartupTest::storedSeparatorDecidesTheSwitch_data()
{
    QTest::addColumn<QByteArray>("storedValues");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("storedSeparator");
    QTest::addColumn<QByteArray>("storedSwitch");
    QTest::newRow("empty separator, switch on") << QByteArray("\"Separator\"=\"\"\r\n\"SeparatorEnable\"=dword:00000001\r\n")
                                                << false << QString() << QByteArray("\"\"")
                                                << QByteArray("dword:00000000");
    QTest::newRow("underscore, switch on") << QByteArray("\"Separator\"=\"_\"\r\n\"SeparatorEnable\"=dword:00000001\r\n")
                                           << true << QStringLiteral("_") << QByteArray("\"_\"")
                                           << QByteArray("dword:00000001");
    // A stored "off" leaves the box as designed (checked); the start-up then stores it on.
    QTest::newRow("underscore, switch off") << QByteArray("\"Separator\"=\"_\"\r\n\"SeparatorEnable\"=dword:00000000\r\n")
                                            << true << QStringLiteral("_") << QByteArray("\"_\"")
                                            << QByteArray("dword:00000001");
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
    QCOMPARE(window.edit(3)->isEnabled(), checked);
    QCOMPARE(window.edit(3)->text(), shown);
    QCOMPARE(storedValue(env.storeText(), "Separator"), storedSeparator);
    QCOMPARE(storedValue(env.storeText(), "SeparatorEnable"), storedSwitch);
    QVERIFY(dialogs.shown.isEmpty());
}

void StartupTest::storedRussianOpensInRussian()
{
    TestEnvironment env;
    env.createFile("x.jpg");
    env.writeStoreForFolder("\"Language\"=dword:00000001\r\n");
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};
    QCOMPARE(form.Language, 1);
    QCOMPARE(window.control<QLabel>("Label2")->text(), QStringLiteral("Шаблон"));
    QCOMPARE(window.button("CloseButton")->toolTip(), QStringLiteral("Выход"));
    QCOMPARE(window.edit(4)->text(), QStringLiteral("1 файлов найдено"));
    QCOMPARE(window.edit(2)->text(), env.folder().section(QLatin1Char('/'), -1));
}

void StartupTest::loadErrorOpensTheDesignedWindow()
{
    TestEnvironment env;
    env.createFile("x.jpg");
    env.writeStoreForFolder("\"Language\"=\"1\"\r\n");
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    WindowProbe window{form};

    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.last().kind, ScriptedDialogs::Shown::Error);
    QCOMPARE(dialogs.last().text, QStringLiteral("Invalid data type for 'Language'"));
    QCOMPARE(form.Language, 0);
    const QLabel* label1 = window.control<QLabel>("Label1");
    QCOMPARE(label1->text(), QStringLiteral("Общее имя группы файлов"));
    QCOMPARE(label1->pos(), QPoint(10, 84));
    QCOMPARE(label1->size(), label1->sizeHint());   // sized to its text, nothing cut
    QCOMPARE(window.separatorCheck()->text(), QStringLiteral("Разделитель"));
    QCOMPARE(window.button("RenameButton")->toolTip(), QString());
    for (int number : {1, 2, 3, 4})
        QCOMPARE(window.edit(number)->text(), QString());
    QCOMPARE(window.extBox()->currentText(), QString());
    QCOMPARE(window.infoList()->count(), 0);
    QVERIFY(window.separatorCheck()->isChecked());

    // Every control works; the next save writes what was loaded before the error.
    QTest::mouseClick(window.separatorCheck(), Qt::LeftButton);
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(storedValue(env.storeText(), "Dir"), "\"" + QFile::encodeName(env.folder()) + "\"");
    QCOMPARE(storedValue(env.storeText(), "Separator"), QByteArray("\"\""));
    QCOMPARE(storedValue(env.storeText(), "Language"), QByteArray("dword:00000000"));
}

void StartupTest::lastPathComponent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("component");
    QTest::newRow("folder") << "/home/ann/Photos/Holiday" << "Holiday";
    QTest::newRow("root") << "/" << "";
    QTest::newRow("trailing slash") << "/home/ann/" << "";
    QTest::newRow("no slash") << "Holiday" << "Holiday";
    QTest::newRow("cyrillic") << "/home/анна/Отпуск" << "Отпуск";
    QTest::newRow("empty") << "" << "";
}

void StartupTest::lastPathComponent()
{
    QFETCH(QString, path);
    QFETCH(QString, component);
    QCOMPARE(LastPathComponent(path), component);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
