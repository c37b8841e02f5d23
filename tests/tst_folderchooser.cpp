#include "Settings.h"
#include "WindowSession.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

struct Session : WindowSession {
    void chooseFolder() const { window().button("FolderButton")->click(); }
};

} // namespace

class FolderChooserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cancelStillSavesAndResetsTheName();
    void choiceSetsTheFolderItsNameAndTheList();
    void rootGivesAnEmptyNameAndIsRefusedByTheRename();
    void titleFollowsTheLanguage_data();
    void titleFollowsTheLanguage();
};

void FolderChooserTest::cancelStillSavesAndResetsTheName()
{
    Session s;
    s.env.createFile("a.jpg");
    s.open();
    s.window().edit(2)->setText(QStringLiteral("typed by the user"));
    s.window().infoList()->clear();
    QVERIFY(QFile::remove(s.env.storePath()));
    s.dialogs.answerNextFolderChoice(std::nullopt);

    s.chooseFolder();

    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.last().kind, ScriptedDialogs::Shown::FolderChoice);
    QCOMPARE(s.dialogs.last().text, s.env.folder());
    QCOMPARE(Dir, s.env.folder());
    QCOMPARE(s.window().edit(1)->text(), s.env.folder());
    QCOMPARE(s.window().edit(2)->text(), s.env.folder().section(QLatin1Char('/'), -1));
    QCOMPARE(s.window().lines(), QStringList{"a.jpg"});
    QCOMPARE(storedValue(s.env.storeText(), "Dir"), "\"" + QFile::encodeName(s.env.folder()) + "\"");
}

void FolderChooserTest::choiceSetsTheFolderItsNameAndTheList()
{
    Session s;
    s.env.createFolder("Music");
    s.env.createFile("Music/track.jpg");
    s.env.createFile("Music/other.mp3");
    s.open();
    const QString music = s.env.path(QStringLiteral("Music"));
    s.dialogs.answerNextFolderChoice(music);

    s.chooseFolder();

    QCOMPARE(s.window().edit(1)->text(), music);
    QCOMPARE(s.window().edit(2)->text(), QStringLiteral("Music"));
    QCOMPARE(s.window().lines(), QStringList{"track.jpg"});
    QCOMPARE(s.window().edit(4)->text(), QStringLiteral("1 files found"));
    QCOMPARE(storedValue(s.env.storeText(), "Dir"), "\"" + QFile::encodeName(music) + "\"");
}

void FolderChooserTest::rootGivesAnEmptyNameAndIsRefusedByTheRename()
{
    Session s;
    s.open();
    s.dialogs.answerNextFolderChoice(QStringLiteral("/"));
    s.chooseFolder();
    QCOMPARE(s.window().edit(1)->text(), QStringLiteral("/"));
    QCOMPARE(s.window().edit(2)->text(), QString());

    s.window().infoList()->addLine(QStringLiteral("anything"));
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
    s.open("\"Language\"=dword:0000000" + language + "\r\n");
    s.chooseFolder();
    QCOMPARE(s.dialogs.last().title, title);
}

QTEST_MAIN(FolderChooserTest)
#include "tst_folderchooser.moc"
