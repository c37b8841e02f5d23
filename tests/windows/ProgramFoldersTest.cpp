// The program's folders on Windows: the program file's own folder as the system names it,
// its state under the user's local application data, and the making of that folder.
#include "platform/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Holds the folder functions of ProgramFolders.h against the running system. Qt's path of the
// executable and the LOCALAPPDATA variable give the expected values, and the two making cases work
// inside the real state folder, which they remove their entries from but leave standing.
class ProgramFoldersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theProgramFolderHasBackslashesAndNoFileName()
    {
        const QString expected = QDir::toNativeSeparators(QFileInfo(QCoreApplication::applicationFilePath()).path());
        QCOMPARE(programFolder(), expected);
        QVERIFY(!programFolder().endsWith(QLatin1Char('\\')));
    }

    void theStateLiesUnderLocalApplicationData()
    {
        const QString local = qEnvironmentVariable("LOCALAPPDATA");
        QVERIFY(!local.isEmpty());
        QCOMPARE(QString::fromUtf8(stateFolder()).compare(local + QStringLiteral("\\Corvale"), Qt::CaseInsensitive), 0);
        QVERIFY(runtimeFolder().isEmpty());
    }

    void makesTheFolderAndThoseAboveIt()
    {
        // Two levels below the state folder, so one call has to make the missing parent as well.
        // The last name is UTF-8 outside ASCII, so a wrong conversion of the bytes fails the isDir
        // check below.
        const QByteArray deeper = stateFolder() + QByteArrayLiteral("\\check\\\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0");
        QVERIFY(makeOwnFolder(deeper));
        QVERIFY(QFileInfo(QString::fromUtf8(deeper)).isDir());
        QVERIFY(makeOwnFolder(deeper)); // once more: already there
        QVERIFY(QDir(QString::fromUtf8(stateFolder() + "\\check")).removeRecursively());
    }

    void aFileInThePlaceIsNoFolder()
    {
        const QByteArray place = stateFolder() + QByteArrayLiteral("\\not-a-folder");
        // The state folder comes first because QFile::open makes a file but not the folder above
        // it.
        QVERIFY(makeOwnFolder(stateFolder()));
        QFile file(QString::fromUtf8(place));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!makeOwnFolder(place));
        QVERIFY(file.remove());
        // An empty path is refused with false, like a path taken by a file.
        QVERIFY(!makeOwnFolder(QByteArray()));
    }
};

QTEST_GUILESS_MAIN(ProgramFoldersTest)
#include "ProgramFoldersTest.moc"
