#include "BuildInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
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

// An X server of the test's own, on a display number it picks itself, for the real program.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1024x768x24")});
        while (server_.waitForReadyRead(10000)) {
            output_ += server_.readAllStandardOutput();
            if (output_.endsWith('\n')) {
                name_ = QLatin1Char(':') + QString::fromLatin1(output_.trimmed());
                return;
            }
        }
    }
    ~VirtualDisplay()
    {
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished();
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    QString name() const { return name_; }   // ":N", empty when the server did not start
    QString failure() { return QString::fromLocal8Bit(server_.readAllStandardError()); }

private:
    QProcess server_;
    QByteArray output_;
    QString name_;
};

struct XWindow {
    QString id;
    QString title;
};

// The windows of the display whose WM_CLASS is set (the program's own windows, not the
// helper windows Qt makes), by `xwininfo -root -tree`.
QList<XWindow> classedWindows(const QProcessEnvironment& display)
{
    static const QRegularExpression line(QStringLiteral(R"re(^\s*(0x[0-9a-f]+) "(.*)": \("[^"]*" "[^"]*"\))re"));
    QList<XWindow> windows;
    const Run tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, display);
    for (const QString& text : tree.output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            windows.append({match.captured(1), match.captured(2)});
    }
    return windows;
}

bool isViewable(const QProcessEnvironment& display, const QString& id)
{
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, display)
        .output.contains(QLatin1String("Map State: IsViewable"));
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
    void runningProgramShowsItsTitles_data();
    void runningProgramShowsItsTitles();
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

void DesktopIntegrationTest::runningProgramShowsItsTitles_data()
{
    QTest::addColumn<bool>("storeFails");
    QTest::addColumn<QString>("title");
    QTest::newRow("main window: the caption, nothing appended") << false << "  Varnex v2.0";
    QTest::newRow("error display at start: the application title") << true << "Varnex";
}

// The real program on a real X server, seen from outside as a desktop sees it: the window
// title as the window manager shows it, and the application's name in WM_CLASS, which task
// bars group and label by. The program runs under another file name, so that only the name
// the program gives itself can make the class "Varnex".
void DesktopIntegrationTest::runningProgramShowsItsTitles()
{
    QFETCH(bool, storeFails);
    QFETCH(QString, title);
    for (const char* tool : {"Xvfb", "xwininfo", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (packages xvfb and x11-utils, see scripts/packages.txt)")
                                 .arg(QString::fromLatin1(tool))));
    }
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString program = scratch.filePath(QStringLiteral("varnex-under-test"));
    QVERIFY(QFile::link(QStringLiteral(VARNEX_PROGRAM_PATH), program));
    QString configHome = scratch.filePath(QStringLiteral("config"));
    if (storeFails) {
        QFile blocker(configHome);   // a file where the settings folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    VirtualDisplay display;
    QVERIFY2(!display.name().isEmpty(), qPrintable(QStringLiteral("Xvfb did not start: ") + display.failure()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
    QProcess varnex;
    varnex.setProcessEnvironment(environment);
    varnex.setProcessChannelMode(QProcess::MergedChannels);
    varnex.start(program, {});
    QVERIFY2(varnex.waitForStarted(), qPrintable(varnex.errorString()));
    const auto stop = qScopeGuard([&varnex] {
        varnex.terminate();
        if (!varnex.waitForFinished(5000))
            varnex.kill();
        varnex.waitForFinished();
    });

    QString id;
    QList<XWindow> seen;
    for (int attempt = 0; attempt < 200 && id.isEmpty() && varnex.state() == QProcess::Running; ++attempt) {
        seen = classedWindows(environment);
        for (const XWindow& window : seen) {
            if (window.title == title && isViewable(environment, window.id))
                id = window.id;
        }
        if (id.isEmpty())
            QTest::qWait(100);
    }
    QStringList titles;
    for (const XWindow& window : seen)
        titles << QLatin1Char('"') + window.title + QLatin1Char('"');
    QVERIFY2(!id.isEmpty(), qPrintable(QStringLiteral("no window titled \"%1\" was shown; windows: %2; output: %3")
                                           .arg(title, titles.join(QStringLiteral(", ")),
                                                QString::fromLocal8Bit(varnex.readAll()))));

    const Run properties = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("-notype"),
                                                         QStringLiteral("_NET_WM_NAME"), QStringLiteral("WM_NAME"),
                                                         QStringLiteral("WM_CLASS")},
                               environment);
    QCOMPARE(properties.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("_NET_WM_NAME = \"%1\"").arg(title), QStringLiteral("WM_NAME = \"%1\"").arg(title),
                          QStringLiteral("WM_CLASS = \"varnex-under-test\", \"Varnex\"")}));
}

QTEST_MAIN(DesktopIntegrationTest)
#include "tst_desktop.moc"
