#include "BuildInfo.h"
#include "BuildTools.h"
#include "DesktopFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace {

const QString sourceDir = QStringLiteral(VARNEX_SOURCE_DIR);
const QString binaryDir = QStringLiteral(VARNEX_BINARY_DIR);
const QString appId = QString::fromLatin1(BuildInfo::appId);
const QList<int> iconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

QString desktopEntryPath() { return binaryDir + QStringLiteral("/desktop/") + appId + QStringLiteral(".desktop"); }
QString metainfoPath() { return binaryDir + QStringLiteral("/desktop/") + appId + QStringLiteral(".metainfo.xml"); }

QString configuredProgramPath()
{
    return cmakeCacheValue(binaryDir, QStringLiteral("CMAKE_INSTALL_PREFIX")) + QLatin1Char('/')
           + cmakeCacheValue(binaryDir, QStringLiteral("CMAKE_INSTALL_BINDIR")) + QStringLiteral("/Varnex");
}

// The largest difference of one colour or alpha channel between two images of one size.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

} // namespace

class DesktopIntegrationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void desktopEntryIsValid();
    void desktopEntryNamesTheProgram_data();
    void desktopEntryNamesTheProgram();
    void desktopEntrySpeaksBothLanguages_data();
    void desktopEntrySpeaksBothLanguages();
    void metainfoIsValid();
    void metainfoDescribesThisVersion_data();
    void metainfoDescribesThisVersion();
    void iconsMatchTheirDrawings_data();
    void iconsMatchTheirDrawings();
    void installPutsEverythingInPlace_data();
    void installPutsEverythingInPlace();

private:
    QTemporaryDir freshIcons_;   // the icons rendered again from their drawings
    ToolRun iconRendering_;
};

void DesktopIntegrationTest::initTestCase()
{
    QVERIFY(freshIcons_.isValid());
    iconRendering_ = runTool(QStringLiteral("bash"), {sourceDir + QStringLiteral("/resources/render-icons.sh"),
                                                      freshIcons_.path()});
}

void DesktopIntegrationTest::desktopEntryIsValid()
{
    const ToolRun validation = runTool(QStringLiteral("desktop-file-validate"), {desktopEntryPath()});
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
    QTest::newRow("Icon") << "Icon" << appId;
    // By absolute path: an install outside PATH must still start from the menu.
    QTest::newRow("Exec") << "Exec" << configuredProgramPath();
    QTest::newRow("TryExec") << "TryExec" << configuredProgramPath();
    QTest::newRow("Categories") << "Categories" << "Utility;FileTools;";
    QTest::newRow("StartupWMClass") << "StartupWMClass" << "Varnex";
}

void DesktopIntegrationTest::desktopEntryNamesTheProgram()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QMap<QString, QString> entry = desktopEntry(desktopEntryPath());
    QVERIFY2(entry.contains(key), qPrintable(key + QStringLiteral(" is missing")));
    QCOMPARE(entry.value(key), value);
}

void DesktopIntegrationTest::desktopEntrySpeaksBothLanguages_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("GenericName") << "GenericName";
    QTest::newRow("Keywords") << "Keywords";
}

void DesktopIntegrationTest::desktopEntrySpeaksBothLanguages()
{
    QFETCH(QString, key);
    const QMap<QString, QString> entry = desktopEntry(desktopEntryPath());
    const QString english = entry.value(key);
    const QString russian = entry.value(key + QStringLiteral("[ru]"));
    QVERIFY2(!english.isEmpty(), qPrintable(key + QStringLiteral(" is missing")));
    QVERIFY2(english.contains(QRegularExpression(QStringLiteral("^[ -~]+$"))), qPrintable(english));
    QVERIFY2(russian.contains(QRegularExpression(QStringLiteral("\\p{Cyrillic}"))), qPrintable(key + QStringLiteral("[ru]: ") + russian));
}

void DesktopIntegrationTest::metainfoIsValid()
{
    // --no-net: the check must not depend on the network (the screenshot address is not
    // fetched), as on a build machine without one.
    const ToolRun validation = runTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                                        QStringLiteral("--pedantic"), metainfoPath()});
    QVERIFY2(validation.exitCode == 0, qPrintable(validation.output));
    const QStringList problems = appstreamProblems(validation.output);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void DesktopIntegrationTest::metainfoDescribesThisVersion_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    const Metainfo info = readMetainfo(metainfoPath());
    QString homePage = QString::fromUtf8(BuildInfo::homePage);
    QTest::newRow("id") << info.id << appId;
    QTest::newRow("launchable") << info.launchable << QFileInfo(desktopEntryPath()).fileName();
    QTest::newRow("home page") << info.homePage << homePage;
    QTest::newRow("newest release") << info.releases.value(0) << QString::fromLatin1(BuildInfo::version);
    QTest::newRow("developer") << info.developerName << "Corvale Software";
    QTest::newRow("developer_name") << info.legacyDeveloperName << "Corvale Software";
    QTest::newRow("summary") << info.summaries.value(QString()) << "Rename a group of files by a pattern";
    QTest::newRow("summary ru") << info.summaries.value(QStringLiteral("ru")) << "Переименование группы файлов по шаблону";
    QTest::newRow("description ru") << QString::number(info.descriptionLanguages.count(QStringLiteral("ru")))
                                    << QString::number(info.descriptionLanguages.count(QString()));
    QTest::newRow("content rating") << QVariant(info.hasContentRating).toString() << "true";
    // The README's own screenshot, published beside the home page.
    while (homePage.endsWith(QLatin1Char('/')))
        homePage.chop(1);
    QTest::newRow("screenshot") << info.screenshots.value(0) << homePage + QStringLiteral("/docs/screenshot.png");
}

void DesktopIntegrationTest::metainfoDescribesThisVersion()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
    if (QByteArray(QTest::currentDataTag()) == "screenshot") {
        QFile readme(sourceDir + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        QVERIFY(readme.readAll().contains("](docs/screenshot.png)"));
        QVERIFY(QFileInfo::exists(sourceDir + QStringLiteral("/docs/screenshot.png")));
    }
}

void DesktopIntegrationTest::iconsMatchTheirDrawings_data()
{
    QTest::addColumn<QString>("committed");
    QTest::addColumn<int>("size");
    for (const int size : iconSizes)
        QTest::addRow("%d px", size) << QStringLiteral("resources/icons/Varnex-%1.png").arg(size) << size;
    QTest::newRow("window icon") << "resources/Varnex.png" << 32;
}

// The PNGs are committed so that building needs no renderer; rendering them again must give
// the same pictures, so an edited drawing cannot ship with stale icons.
void DesktopIntegrationTest::iconsMatchTheirDrawings()
{
    QFETCH(QString, committed);
    QFETCH(int, size);
    QVERIFY2(iconRendering_.exitCode == 0, qPrintable(iconRendering_.output));
    const QImage icon(sourceDir + QLatin1Char('/') + committed);
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    const QImage fresh(freshIcons_.filePath(QStringLiteral("Varnex-%1.png").arg(size)));
    QCOMPARE(fresh.size(), QSize(size, size));
    // A renderer's rounding may differ by a shade; an edited drawing differs by far more.
    QVERIFY2(largestChannelDifference(icon, fresh) <= 8,
             qPrintable(QStringLiteral("%1 differs from its drawing by %2; run resources/render-icons.sh")
                            .arg(committed).arg(largestChannelDifference(icon, fresh))));
}

void DesktopIntegrationTest::installPutsEverythingInPlace_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("/usr") << "/usr";
    QTest::newRow("/opt/varnex, outside PATH") << "/opt/varnex";
}

void DesktopIntegrationTest::installPutsEverythingInPlace()
{
    QFETCH(QString, prefix);
    QTemporaryDir destination;
    QVERIFY(destination.isValid());
    const InstallManifestKeeper keepManifest(binaryDir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), destination.path());
    const ToolRun install = runTool(QStringLiteral("cmake"), {QStringLiteral("--install"), binaryDir,
                                                              QStringLiteral("--prefix"), prefix},
                                    environment);
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));

    const QString root = destination.path() + prefix;
    const QFileInfo program(root + QStringLiteral("/bin/Varnex"));
    QVERIFY2(program.isFile() && program.isExecutable(), qPrintable(program.filePath()));

    const QString entryPath = root + QStringLiteral("/share/applications/") + appId + QStringLiteral(".desktop");
    const ToolRun validation = runTool(QStringLiteral("desktop-file-validate"), {entryPath});
    QVERIFY2(validation.exitCode == 0 && validation.output.trimmed().isEmpty(), qPrintable(entryPath + validation.output));
    const QMap<QString, QString> entry = desktopEntry(entryPath);
    QCOMPARE(entry.value(QStringLiteral("Exec")), prefix + QStringLiteral("/bin/Varnex"));
    QCOMPARE(entry.value(QStringLiteral("TryExec")), prefix + QStringLiteral("/bin/Varnex"));
    struct stat status {};
    QCOMPARE(stat(QFile::encodeName(entryPath).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0644));

    const QString icons = root + QStringLiteral("/share/icons/hicolor/");
    for (const int size : iconSizes) {
        const QString icon = icons + QStringLiteral("%1x%1/apps/").arg(size) + appId + QStringLiteral(".png");
        QVERIFY2(QImage(icon).size() == QSize(size, size), qPrintable(icon));
    }
    const QString scalableIcon = icons + QStringLiteral("scalable/apps/") + appId + QStringLiteral(".svg");
    QVERIFY2(QFileInfo(scalableIcon).isFile(), qPrintable(scalableIcon));

    const QString metainfo = root + QStringLiteral("/share/metainfo/") + appId + QStringLiteral(".metainfo.xml");
    QCOMPARE(readMetainfo(metainfo).releases.value(0), QString::fromLatin1(BuildInfo::version));

    for (const QString& document : {QStringLiteral("doc/varnex/README.md"), QStringLiteral("doc/varnex/copyright"),
                                    QStringLiteral("doc/varnex/changelog.gz"), QStringLiteral("man/man1/Varnex.1.gz")}) {
        const QString path = root + QStringLiteral("/share/") + document;
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    }
    // Nothing is left behind in the build folder by the entry made at install time.
    QCOMPARE(QDir(binaryDir + QStringLiteral("/desktop")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

QTEST_MAIN(DesktopIntegrationTest)
#include "tst_desktop.moc"
