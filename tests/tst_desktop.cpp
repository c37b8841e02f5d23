#include "BuildInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString sourceDir = QStringLiteral(VARNEX_SOURCE_DIR);
const QString binaryDir = QStringLiteral(VARNEX_BINARY_DIR);
const QString appstreamId = QStringLiteral("org.example.Varnex");

QString desktopEntryPath() { return sourceDir + QStringLiteral("/resources/Varnex.desktop"); }
QString metainfoPath() { return binaryDir + QStringLiteral("/desktop/") + appstreamId + QStringLiteral(".metainfo.xml"); }

struct Run {
    int exitCode = -1;
    QString output;   // standard output and error together
};

Run run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    Run result;
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        result.output = program + QStringLiteral(" is not installed (see scripts/packages.txt)");
        return result;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(found, arguments);
    if (!process.waitForFinished(120000)) {
        result.output = program + QStringLiteral(" did not finish");
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// The [Desktop Entry] group of a desktop entry file, key by key.
QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

struct Metainfo {
    QString id;
    QString launchable;
    QString homePage;
    QStringList releases;   // newest first, as the file lists them
};

Metainfo readMetainfo(const QString& path)
{
    Metainfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return info;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("id"))
            info.id = xml.readElementText();
        else if (name == QLatin1String("launchable"))
            info.launchable = xml.readElementText();
        else if (name == QLatin1String("url") && xml.attributes().value(QLatin1String("type")) == QLatin1String("homepage"))
            info.homePage = xml.readElementText();
        else if (name == QLatin1String("release"))
            info.releases << xml.attributes().value(QLatin1String("version")).toString();
    }
    return info;
}

} // namespace

class DesktopIntegrationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void desktopEntryIsValid();
    void desktopEntryNamesTheProgram_data();
    void desktopEntryNamesTheProgram();
    void metainfoIsValid();
    void metainfoDescribesThisVersion();
    void installPutsEverythingInPlace();
};

void DesktopIntegrationTest::desktopEntryIsValid()
{
    const Run validation = run(QStringLiteral("desktop-file-validate"), {desktopEntryPath()});
    QVERIFY2(validation.exitCode == 0 && validation.output.trimmed().isEmpty(), qPrintable(validation.output));
}

void DesktopIntegrationTest::desktopEntryNamesTheProgram_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("Type") << "Type" << "Application";
    QTest::newRow("Name") << "Name" << "Varnex";
    QTest::newRow("Comment") << "Comment" << "Rename a group of files by a pattern";
    QTest::newRow("Comment[ru]") << "Comment[ru]" << "Переименование группы файлов по шаблону";
    QTest::newRow("Icon") << "Icon" << "Varnex";
    QTest::newRow("Exec") << "Exec" << "Varnex";
    QTest::newRow("Categories") << "Categories" << "Utility;";
}

void DesktopIntegrationTest::desktopEntryNamesTheProgram()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QMap<QString, QString> entry = desktopEntry(desktopEntryPath());
    QVERIFY2(entry.contains(key), qPrintable(key + QStringLiteral(" is missing")));
    QCOMPARE(entry.value(key), value);
}

void DesktopIntegrationTest::metainfoIsValid()
{
    const Run validation = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                                metainfoPath()});
    QVERIFY2(validation.exitCode == 0, qPrintable(validation.output));
}

void DesktopIntegrationTest::metainfoDescribesThisVersion()
{
    const Metainfo info = readMetainfo(metainfoPath());
    QCOMPARE(info.id, appstreamId);
    QCOMPARE(info.launchable, QFileInfo(desktopEntryPath()).fileName());
    QCOMPARE(info.homePage, QString::fromUtf8(BuildInfo::homePage));
    QVERIFY(!info.releases.isEmpty());
    QCOMPARE(info.releases.first(), QString::fromLatin1(BuildInfo::version));
}

void DesktopIntegrationTest::installPutsEverythingInPlace()
{
    QTemporaryDir destination;
    QVERIFY(destination.isValid());
    // cmake --install records what it installed in the build folder; keep the record of the
    // user's own install, which the README's uninstall step reads.
    const QString manifestPath = binaryDir + QStringLiteral("/install_manifest.txt");
    QFile manifest(manifestPath);
    const bool hadManifest = manifest.open(QIODevice::ReadOnly);
    const QByteArray savedManifest = hadManifest ? manifest.readAll() : QByteArray();
    manifest.close();
    const auto restoreManifest = qScopeGuard([&] {
        if (!hadManifest) {
            QFile::remove(manifestPath);
            return;
        }
        QFile restored(manifestPath);
        if (restored.open(QIODevice::WriteOnly | QIODevice::Truncate))
            restored.write(savedManifest);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), destination.path());
    const Run install = run(QStringLiteral("cmake"), {QStringLiteral("--install"), binaryDir,
                                                      QStringLiteral("--prefix"), QStringLiteral("/usr")},
                            environment);
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));

    const QString usr = destination.path() + QStringLiteral("/usr");
    const QFileInfo program(usr + QStringLiteral("/bin/Varnex"));
    QVERIFY2(program.isFile() && program.isExecutable(), qPrintable(program.filePath()));

    const QString entry = usr + QStringLiteral("/share/applications/Varnex.desktop");
    QVERIFY2(QFileInfo(entry).isFile(), qPrintable(entry));
    const Run validation = run(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(validation.exitCode == 0, qPrintable(validation.output));

    const QString icon = usr + QStringLiteral("/share/icons/hicolor/32x32/apps/Varnex.png");
    QCOMPARE(QImage(icon).size(), QSize(32, 32));
    const QString scalableIcon = usr + QStringLiteral("/share/icons/hicolor/scalable/apps/Varnex.svg");
    QVERIFY2(QFileInfo(scalableIcon).isFile(), qPrintable(scalableIcon));

    const QString metainfo = usr + QStringLiteral("/share/metainfo/") + appstreamId + QStringLiteral(".metainfo.xml");
    QCOMPARE(readMetainfo(metainfo).releases.value(0), QString::fromLatin1(BuildInfo::version));
}

QTEST_MAIN(DesktopIntegrationTest)
#include "tst_desktop.moc"
