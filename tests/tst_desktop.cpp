/*
 * Checks how the program fits into a Linux desktop: its desktop entry, metainfo and icons, an
 * install made by CMake, the titles and class of its window on X, and the Qt platform picked under
 * Wayland. Qt Test calls the slots in order and runs each test once per row of its _data partner,
 * so a row holds the case and the slot holds the check. The static checks read generated files
 * from the build folder and committed ones from the source folder. The live checks build their own
 * surroundings (a staged install, an X server, a tiny Wayland compositor, changed environment
 * variables), and local objects take these down again, also when a failed check returns early.
 */
#include "BuildInfo.h"
#include "platform/WaylandTitleBars.h"
#include "tests/support/BuildTools.h"
#include "tests/support/DesktopFiles.h"
#include "tests/support/FirstStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <wayland-server-core.h>

namespace {

// A Wayland compositor that offers a few globals, the decoration manager among them or not,
// and answers clients from a thread of its own.
class SmallCompositor {
public:
    // The socket is created in XDG_RUNTIME_DIR under the first free name, so that variable must
    // already point to the wanted folder when the object is built.
    explicit SmallCompositor(bool drawsTitleBars) : display_(wl_display_create())
    {
        socket_ = QByteArray(wl_display_add_socket_auto(display_));
        // The display keeps pointers to these interface descriptions, so they are static. They
        // carry names and versions but no requests or events, and each global is offered at
        // exactly its description's version, since a higher one would be refused.
        static const wl_interface compositor{"wl_compositor", 4, 0, nullptr, 0, nullptr};
        static const wl_interface shell{"xdg_wm_base", 3, 0, nullptr, 0, nullptr};
        static const wl_interface decorations{"zxdg_decoration_manager_v1", 1, 0, nullptr, 0, nullptr};
        wl_global_create(display_, &compositor, 4, nullptr, &bind);
        wl_global_create(display_, &shell, 3, nullptr, &bind);
        if (drawsTitleBars)
            wl_global_create(display_, &decorations, 1, nullptr, &bind);
        // The thread starts last, when the globals are in place. From here until the join in the
        // destructor only this thread touches the display, which has no locking of its own for use
        // from several threads.
        answering_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stopping_) {
                // Waiting at most 20 ms lets the loop notice stopping_ soon even when no client
                // sends anything.
                wl_event_loop_dispatch(loop, 20);
                // Replies are only queued by the dispatch; without the flush a client waiting for
                // the list of globals could wait forever.
                wl_display_flush_clients(display_);
            }
        });
    }
    // The order matters: the thread must have ended before the display is destroyed, or it would
    // dispatch on freed memory, and the clients go before the display they belong to.
    ~SmallCompositor()
    {
        stopping_ = true;
        answering_.join();
        wl_display_destroy_clients(display_); // those it has not yet seen hang up
        wl_display_destroy(display_);
    }
    SmallCompositor(const SmallCompositor&) = delete;
    SmallCompositor& operator=(const SmallCompositor&) = delete;

    QByteArray socket() const { return socket_; }

private:
    // Does nothing, so a client can see from the registry which globals exist but gets no working
    // object behind one that it binds. Seeing the list is all that the test needs.
    static void bind(wl_client*, void*, uint32_t, uint32_t) {}

    wl_display* display_;
    QByteArray socket_;
    // Atomic because the destructor writes it on the test's thread while the answering thread
    // reads it.
    std::atomic<bool> stopping_{false};
    std::thread answering_;
};

// Sets (or, for a null value, removes) a variable for the life of the object.
class VariableScope {
public:
    // The old value and whether there was one are saved before the change. Both are needed,
    // because qgetenv alone does not tell clearly between a variable that is unset and one set to
    // nothing.
    VariableScope(const char* name, const QByteArray& value)
        : name_(name), saved_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name))
    {
        // Null and empty differ here: a null array removes the variable, while an empty but
        // non-null one sets it to an empty string.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~VariableScope()
    {
        if (wasSet_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }
    // A copy would restore the variable twice, the second time perhaps over a newer value.
    VariableScope(const VariableScope&) = delete;
    VariableScope& operator=(const VariableScope&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    QByteArray saved_;
    bool wasSet_;
};

const QString sourceDir = QStringLiteral(VARNEX_SOURCE_DIR);
const QString binaryDir = QStringLiteral(VARNEX_BINARY_DIR);
const QString appId = QString::fromLatin1(BuildInfo::appId);
// Shared by the rendering test and the install test, so a size added here must have a committed
// PNG, a rendered one and an installed one.
const QList<int> iconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

QString desktopEntryPath()
{
    return binaryDir + QStringLiteral("/desktop/") + appId + QStringLiteral(".desktop");
}
QString metainfoPath()
{
    return binaryDir + QStringLiteral("/desktop/") + appId + QStringLiteral(".metainfo.xml");
}

QString configuredProgramPath()
{
    // Joined from the build's CMake cache: prefix /usr/local and binary folder bin give
    // /usr/local/bin/Varnex. The binary folder is taken to be relative to the prefix.
    return cmakeCacheValue(binaryDir, QStringLiteral("CMAKE_INSTALL_PREFIX")) + QLatin1Char('/')
           + cmakeCacheValue(binaryDir, QStringLiteral("CMAKE_INSTALL_BINDIR")) + QStringLiteral("/Varnex");
}

// The largest difference of one colour or alpha channel between two images of one size.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    // Both images are brought to one format with colours not multiplied by alpha, so the stored
    // formats of the two files do not count as a difference.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    // The bounds come from the left image alone, so callers must compare the sizes first. For
    // pixels (10, 20, 30, 255) and (12, 20, 25, 255) the differences are 2, 0, 5 and 0, and 5 is
    // kept if nothing larger was found before.
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

// An X server of the test's own, on a display number it picks itself, for the real program.
// It must not reset when its last client leaves: the test's own probes (xwininfo) often come
// and go before the program has connected, and a client that connects while the server
// resets is turned away ("no display could be opened"), more often the busier the machine.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        // With -displayfd 1 the server looks for a free display number and writes it to its
        // standard output, so test runs side by side do not fight over a fixed number.
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1024x768x24")});
        // The number may arrive in pieces, so it is gathered until the newline: "1" and then "2\n"
        // give ":12". A server that fails to start, exits or stays silent for 10 seconds ends the
        // loop and leaves the name empty, which callers must check.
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
        // The server gets 5 seconds to end by itself before it is killed. The last wait collects a
        // killed process, so that the QProcess is not destroyed while it still runs.
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished();
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    QString name() const { return name_; } // ":N", empty when the server did not start
    // Reading empties the buffer, so a second call returns only what the server has written since.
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
    // A line such as 0x400007 "Varnex": ("varnex" "Varnex") 800x600+0+0 gives the id 0x400007 and
    // the title Varnex. A window without a class has empty parentheses there and does not match.
    // Spaces at the start of a title are kept, which the main window's caption needs.
    static const QRegularExpression line(QStringLiteral(R"re(^\s*(0x[0-9a-f]+) "(.*)": \("[^"]*" "[^"]*"\))re"));
    QList<XWindow> windows;
    const ToolRun tree = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")},
                                 display);
    for (const QString& text : tree.output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            windows.append({match.captured(1), match.captured(2)});
    }
    return windows;
}

// A window is listed in the tree as soon as it is created. The state IsViewable says that it and
// its ancestors are mapped, so this tells a shown window from one that merely exists.
bool isViewable(const QProcessEnvironment& display, const QString& id)
{
    return runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, display)
        .output.contains(QLatin1String("Map State: IsViewable"));
}

} // namespace

// The slots share just the icons rendered in initTestCase; the other tests build what they need
// themselves, so they can be run singly.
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
    void runningProgramShowsItsTitles_data();
    void runningProgramShowsItsTitles();
    void waylandWithoutTitleBarsStartsOnXWayland_data();
    void waylandWithoutTitleBarsStartsOnXWayland();

private:
    QTemporaryDir freshIcons_; // the icons rendered again from their drawings
    // Kept so that each icon row can check it. A failure in initTestCase would stop all the tests,
    // while a missing renderer should fail the icon test alone.
    ToolRun iconRendering_;
};

void DesktopIntegrationTest::initTestCase()
{
    // Checked at once, because the rendering script is given this folder as its place to write.
    QVERIFY(freshIcons_.isValid());
    iconRendering_ = runTool(QStringLiteral("bash"),
                             {sourceDir + QStringLiteral("/resources/render-icons.sh"), freshIcons_.path()});
}

void DesktopIntegrationTest::desktopEntryIsValid()
{
    const ToolRun validation = runTool(QStringLiteral("desktop-file-validate"), {desktopEntryPath()});
    // The validator can print warnings and still exit with 0, so silence is required as well.
    QVERIFY2(validation.exitCode == 0 && validation.output.trimmed().isEmpty(), qPrintable(validation.output));
}

void DesktopIntegrationTest::desktopEntryNamesTheProgram_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("Type") << "Type"
                          << "Application";
    QTest::newRow("Name") << "Name"
                          << "Varnex";
    QTest::newRow("Comment") << "Comment"
                             << "Rename a group of files by a pattern";
    QTest::newRow("Comment[ru]") << "Comment[ru]"
                                 << "Переименование группы файлов по шаблону";
    QTest::newRow("Icon") << "Icon" << appId;
    // By absolute path: an install outside PATH must still start from the menu.
    QTest::newRow("Exec") << "Exec" << configuredProgramPath();
    // Menus hide an entry whose TryExec program cannot be found, so it has to name the same file
    // as Exec.
    QTest::newRow("TryExec") << "TryExec" << configuredProgramPath();
    QTest::newRow("Categories") << "Categories"
                                << "Utility;FileTools;";
    // Desktops match this against the window's WM_CLASS to tie a running window to its menu entry;
    // runningProgramShowsItsTitles checks the class on a live window.
    QTest::newRow("StartupWMClass") << "StartupWMClass"
                                    << "Varnex";
}

void DesktopIntegrationTest::desktopEntryNamesTheProgram()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QMap<QString, QString> entry = desktopEntry(desktopEntryPath());
    // Asked first, so that an absent key is reported as missing and not as an empty value that
    // differs.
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
    // The range from space to tilde is printable ASCII, so a Russian text put under the plain key
    // by mistake fails here.
    QVERIFY2(english.contains(QRegularExpression(QStringLiteral("^[ -~]+$"))), qPrintable(english));
    // One Cyrillic letter is enough, since a translation may hold Latin words too. A missing [ru]
    // key gives an empty string and fails as well.
    QVERIFY2(russian.contains(QRegularExpression(QStringLiteral("\\p{Cyrillic}"))),
             qPrintable(key + QStringLiteral("[ru]: ") + russian));
}

void DesktopIntegrationTest::metainfoIsValid()
{
    // --no-net: the check must not depend on the network (the screenshot address is not
    // fetched), as on a build machine without one.
    const ToolRun validation = runTool(
        QStringLiteral("appstreamcli"),
        {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"), metainfoPath()});
    QVERIFY2(validation.exitCode == 0, qPrintable(validation.output));
    // The printed findings are looked through in addition to the exit code, and those that count
    // are listed one per line in the failure message.
    const QStringList problems = appstreamProblems(validation.output);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void DesktopIntegrationTest::metainfoDescribesThisVersion_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // The file is read once for all rows; each row then compares two strings, which is why counts
    // and flags are turned into text below.
    const Metainfo info = readMetainfo(metainfoPath());
    QString homePage = QString::fromUtf8(BuildInfo::homePage);
    QTest::newRow("id") << info.id << appId;
    QTest::newRow("launchable") << info.launchable << QFileInfo(desktopEntryPath()).fileName();
    QTest::newRow("home page") << info.homePage << homePage;
    // value(0) gives an empty string when there is no release, so the row fails in the comparison
    // instead of reading past the end of the list.
    QTest::newRow("newest release") << info.releases.value(0) << QString::fromLatin1(BuildInfo::version);
    QTest::newRow("developer") << info.developerName << "Corvale Software";
    QTest::newRow("developer_name") << info.legacyDeveloperName << "Corvale Software";
    QTest::newRow("summary") << info.summaries.value(QString()) << "Rename a group of files by a pattern";
    QTest::newRow("summary ru") << info.summaries.value(QStringLiteral("ru"))
                                << "Переименование группы файлов по шаблону";
    // Compares how many description parts are Russian with how many have no language: 2 Russian
    // parts beside 3 untranslated ones give "2" against "3" and show that one was left out.
    QTest::newRow("description ru") << QString::number(info.descriptionLanguages.count(QStringLiteral("ru")))
                                    << QString::number(info.descriptionLanguages.count(QString()));
    QTest::newRow("content rating") << QVariant(info.hasContentRating).toString() << "true";
    // The README's own screenshot, published beside the home page.
    while (homePage.endsWith(QLatin1Char('/')))
        homePage.chop(1);
    // The slashes were cut off above so that exactly one joins the two parts, whether or not the
    // home page address ends in a slash.
    QTest::newRow("screenshot") << info.screenshots.value(0) << homePage + QStringLiteral("/docs/screenshot.png");
}

void DesktopIntegrationTest::metainfoDescribesThisVersion()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
    // Just this row goes on to the source folder: the README must show the same picture, and the
    // picture must exist.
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
    // The window icon has no drawing size of its own: it is compared with the same rendered 32 px
    // picture as the 32 px row.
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
    // A file that is missing or cannot be read loads as a null image of size 0 by 0 and fails
    // here. Equal sizes are also what largestChannelDifference relies on.
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    const QImage fresh(freshIcons_.filePath(QStringLiteral("Varnex-%1.png").arg(size)));
    QCOMPARE(fresh.size(), QSize(size, size));
    // A renderer's rounding may differ by a shade; an edited drawing differs by far more.
    QVERIFY2(largestChannelDifference(icon, fresh) <= 8,
             qPrintable(QStringLiteral("%1 differs from its drawing by %2; run resources/render-icons.sh")
                            .arg(committed)
                            .arg(largestChannelDifference(icon, fresh))));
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
    // An install writes its manifest into the build folder. The keeper is a named local, so it
    // lives through the install and to the end of the test, on early returns too.
    const InstallManifestKeeper keepManifest(binaryDir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DESTDIR is put in front of the prefix for the files written, so installing to /usr needs no
    // special rights and leaves the real system alone.
    environment.insert(QStringLiteral("DESTDIR"), destination.path());
    const ToolRun install = runTool(QStringLiteral("cmake"),
                                    {QStringLiteral("--install"), binaryDir, QStringLiteral("--prefix"), prefix},
                                    environment);
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));

    // With a destination of /tmp/x and the prefix /usr, the files are looked for under /tmp/x/usr.
    const QString root = destination.path() + prefix;
    const QFileInfo program(root + QStringLiteral("/bin/Varnex"));
    QVERIFY2(program.isFile() && program.isExecutable(), qPrintable(program.filePath()));
    // The command as typed on this system, and its manual page, lead to the same files.
    for (const auto& [link, target] :
         {std::pair{QStringLiteral("/bin/varnex"), QStringLiteral("Varnex")},
          std::pair{QStringLiteral("/share/man/man1/varnex.1.gz"), QStringLiteral("Varnex.1.gz")}}) {
        const QFileInfo command(root + link);
        QVERIFY2(command.isSymLink(), qPrintable(command.filePath()));
        // symLinkTarget gives an absolute path, so a link holding just "Varnex" resolves to its
        // neighbour in the staged folder. A link holding /usr/bin/Varnex would point outside the
        // staging folder and fail.
        QCOMPARE(QFile::symLinkTarget(command.filePath()), QFileInfo(command.path() + u'/' + target).filePath());
        // exists() follows the link, so one that leads nowhere fails even though its text is
        // right.
        QVERIFY(command.exists());
    }
    // Started by the lower-case command from an install in a temporary prefix, a folder of
    // the user's, the first start shows the program's own folder, as designed.
    FirstStart start(FirstStart::User::Root);
    start.setPicturesFolder(QStringLiteral("Pictures"));
    const QString firstFolder = start.storedFolder({root + QStringLiteral("/bin/varnex")});
    QVERIFY2(!firstFolder.isEmpty(), qPrintable(start.failure));
    QCOMPARE(firstFolder, root + QStringLiteral("/bin"));

    const QString entryPath = root + QStringLiteral("/share/applications/") + appId + QStringLiteral(".desktop");
    const ToolRun validation = runTool(QStringLiteral("desktop-file-validate"), {entryPath});
    QVERIFY2(validation.exitCode == 0 && validation.output.trimmed().isEmpty(),
             qPrintable(entryPath + validation.output));
    const QMap<QString, QString> entry = desktopEntry(entryPath);
    // The entry must name the final place, without the staging folder: /opt/varnex/bin/Varnex for
    // the second row. It must also follow the prefix given to this install, not the one the build
    // was configured with.
    QCOMPARE(entry.value(QStringLiteral("Exec")), prefix + QStringLiteral("/bin/Varnex"));
    QCOMPARE(entry.value(QStringLiteral("TryExec")), prefix + QStringLiteral("/bin/Varnex"));
    // The word struct is needed because stat is also the name of the function called next.
    struct stat status {};
    QCOMPARE(stat(QFile::encodeName(entryPath).constData(), &status), 0);
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644. The entry
    // has to be readable by all users and writable by its owner only.
    QCOMPARE(status.st_mode & 07777, mode_t(0644));

    const QString icons = root + QStringLiteral("/share/icons/hicolor/");
    for (const int size : iconSizes) {
        // Both %1 marks are filled by the one argument, so 48 gives 48x48/apps/.
        const QString icon = icons + QStringLiteral("%1x%1/apps/").arg(size) + appId + QStringLiteral(".png");
        // Loading the picture checks in one step that it exists, can be decoded and has the size
        // its folder promises.
        QVERIFY2(QImage(icon).size() == QSize(size, size), qPrintable(icon));
    }
    const QString scalableIcon = icons + QStringLiteral("scalable/apps/") + appId + QStringLiteral(".svg");
    QVERIFY2(QFileInfo(scalableIcon).isFile(), qPrintable(scalableIcon));

    const QString metainfo = root + QStringLiteral("/share/metainfo/") + appId + QStringLiteral(".metainfo.xml");
    QCOMPARE(readMetainfo(metainfo).releases.value(0), QString::fromLatin1(BuildInfo::version));

    for (const QString& document :
         {QStringLiteral("doc/varnex/README.md"), QStringLiteral("doc/varnex/copyright"),
          QStringLiteral("doc/varnex/changelog.gz"), QStringLiteral("man/man1/Varnex.1.gz")}) {
        const QString path = root + QStringLiteral("/share/") + document;
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    }
    // Nothing is left behind in the build folder by the entry made at install time.
    QCOMPARE(QDir(binaryDir + QStringLiteral("/desktop")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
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
    // All three tools are looked for before anything is started, so a machine without them skips
    // the test instead of failing it.
    for (const char* tool : {"Xvfb", "xwininfo", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(
                qPrintable(QStringLiteral("%1 is not installed (packages xvfb and x11-utils, see scripts/packages.txt)")
                               .arg(QString::fromLatin1(tool))));
    }
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString program = scratch.filePath(QStringLiteral("varnex-under-test"));
    // A link is enough to change the name the program is started by, and nothing has to be copied.
    QVERIFY(QFile::link(QStringLiteral(VARNEX_PROGRAM_PATH), program));
    QString configHome = scratch.filePath(QStringLiteral("config"));
    if (storeFails) {
        // Opening it for writing creates the file, which stays after the block ends. No folder can
        // be made below a plain file, even by root, whom missing write permission would not stop.
        QFile blocker(configHome); // a file where the settings folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    // Declared before the program's process, so the server is the last to go and the program is
    // not cut off from its display while it is being stopped.
    VirtualDisplay display;
    QVERIFY2(!display.name().isEmpty(), qPrintable(QStringLiteral("Xvfb did not start: ") + display.failure()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    // Forces the X platform, so that the program does not open its window in the Wayland session
    // of whoever runs the test.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
    QProcess varnex;
    varnex.setProcessEnvironment(environment);
    // Standard error joins the output, so the failure message below can show what the program
    // complained about.
    varnex.setProcessChannelMode(QProcess::MergedChannels);
    varnex.start(program, {});
    QVERIFY2(varnex.waitForStarted(), qPrintable(varnex.errorString()));
    // Runs on every way out of the function, failed checks included, and before the process object
    // itself is destroyed.
    const auto stop = qScopeGuard([&varnex] {
        varnex.terminate();
        if (!varnex.waitForFinished(5000))
            varnex.kill();
        varnex.waitForFinished();
    });

    QString id;
    QList<XWindow> seen;
    // Up to 200 looks with pauses of 100 ms give the program at least 20 seconds, but the loop
    // ends early when it has exited. The pause also processes events, through which the process
    // state is kept up to date.
    for (int attempt = 0; attempt < 200 && id.isEmpty() && varnex.state() == QProcess::Running; ++attempt) {
        seen = classedWindows(environment);
        for (const XWindow& window : seen) {
            // The title has to match exactly, spaces included, and the window has to be on screen;
            // a window still being set up is tried again on the next look.
            if (window.title == title && isViewable(environment, window.id))
                id = window.id;
        }
        if (id.isEmpty())
            QTest::qWait(100);
    }
    QStringList titles;
    // Names the windows from the last look, in quotes so that leading spaces can be seen in the
    // message.
    for (const XWindow& window : seen)
        titles << QLatin1Char('"') + window.title + QLatin1Char('"');
    QVERIFY2(!id.isEmpty(),
             qPrintable(QStringLiteral("no window titled \"%1\" was shown; windows: %2; output: %3")
                            .arg(title, titles.join(QStringLiteral(", ")), QString::fromLocal8Bit(varnex.readAll()))));

    const ToolRun properties = runTool(QStringLiteral("xprop"),
                                       {QStringLiteral("-id"), id, QStringLiteral("-notype"),
                                        QStringLiteral("_NET_WM_NAME"), QStringLiteral("WM_NAME"),
                                        QStringLiteral("WM_CLASS")},
                                       environment);
    // Comparing the whole list pins the order, the values and the absence of further lines. In
    // WM_CLASS the first string comes from the file name the program was started by, the second
    // from the name it gives itself.
    QCOMPARE(
        properties.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        (QStringList{QStringLiteral("_NET_WM_NAME = \"%1\"").arg(title), QStringLiteral("WM_NAME = \"%1\"").arg(title),
                     QStringLiteral("WM_CLASS = \"varnex-under-test\", \"Varnex\"")}));
}

void DesktopIntegrationTest::waylandWithoutTitleBarsStartsOnXWayland_data()
{
    QTest::addColumn<QByteArray>("compositor"); // "plain", "drawing title bars", or "none" (nothing listens)
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("display");  // X, null for none
    QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM, null for none
    QTest::addColumn<QByteArray>("chosen");
    // A null array: as an input it makes VariableScope remove the variable, and as the expected
    // result it stands for no platform chosen.
    const QByteArray none;
    QTest::newRow("GNOME-like: no title bars, XWayland")
        << QByteArray("plain") << QByteArray("wayland") << QByteArray(":0") << none << QByteArray("xcb");
    // The compositor must be asked even when the session type is unknown, as long as
    // WAYLAND_DISPLAY names one.
    QTest::newRow("no session type, WAYLAND_DISPLAY alone")
        << QByteArray("plain") << none << QByteArray(":0") << none << QByteArray("xcb");
    QTest::newRow("KDE-like: title bars drawn")
        << QByteArray("drawing title bars") << QByteArray("wayland") << QByteArray(":0") << none << none;
    // With no X server to turn to, nothing may be chosen, although the compositor draws no title
    // bars.
    QTest::newRow("no XWayland") << QByteArray("plain") << QByteArray("wayland") << none << none << none;
    QTest::newRow("a platform the user chose")
        << QByteArray("plain") << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland") << none;
    QTest::newRow("no compositor answers")
        << QByteArray("none") << QByteArray("wayland") << QByteArray(":0") << none << none;
    // This compositor value matches neither branch of the test, so no compositor runs and
    // WAYLAND_DISPLAY is removed.
    QTest::newRow("an X session") << QByteArray("x11") << QByteArray("x11") << QByteArray(":0") << none << none;
}

// Where the compositor draws no title bars, Qt would draw its own and cut the caption at
// the designed width: the program starts on the X server beside it instead.
void DesktopIntegrationTest::waylandWithoutTitleBarsStartsOnXWayland()
{
    QFETCH(QByteArray, compositor);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, chosen);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // Set before the compositor is made, because its socket goes into this folder. Locals are
    // destroyed in reverse, so the compositor stops before the variable is restored and the folder
    // is deleted.
    const VariableScope runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // Optional because some rows run no compositor. It is built in place, as the class cannot be
    // copied.
    std::optional<SmallCompositor> running;
    QByteArray socket;
    if (compositor == "plain" || compositor == "drawing title bars") {
        running.emplace(compositor == "drawing title bars");
        socket = running->socket();
        QCOMPARE(waylandCompositorDrawsTitleBars(), std::optional<bool>(compositor == "drawing title bars"));
    } else if (compositor == "none") {
        // A name without a socket in the fresh folder, so that connecting to it fails.
        socket = "wayland-gone";
    }
    // An empty name is passed on as a null array, so the variable is removed and not set to an
    // empty string.
    const VariableScope waylandDisplay("WAYLAND_DISPLAY", socket.isEmpty() ? QByteArray() : socket);
    const VariableScope session("XDG_SESSION_TYPE", sessionType);
    const VariableScope xDisplay("DISPLAY", display);
    const VariableScope qtPlatform("QT_QPA_PLATFORM", platform);
    // A null expectation is compared as an empty array, which is the answer when the platform is
    // to be left as it is.
    QCOMPARE(platformForAWholeTitle(), chosen.isNull() ? QByteArray() : chosen);
}

// Makes the application object before the slots run. The .moc file is included after it because
// the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(DesktopIntegrationTest)
#include "tst_desktop.moc"
