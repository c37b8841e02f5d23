/*
 * Makes the Debian package with CPack, then tests it from outside with the system's own tools.
 * initTestCase does the costly work once: it builds the .deb, reads its control file and its file
 * list, and installs it into a scratch root. The tests after it read those results from the
 * members and run further tools on the package or on the installed tree. Tests that need the
 * installed tree look at installSkip_ first and skip where dpkg would not install; the others need
 * just the .deb.
 */
#include "BuildInfo.h"
#include "app/KeyboardShortcuts.h"
#include "app/texts/Texts.h"
#include "tests/support/BuildTools.h"
#include "tests/support/DesktopFiles.h"
#include "tests/support/FirstStart.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

const QString sourceDir = QStringLiteral(VARNEX_SOURCE_DIR);
const QString binaryDir = QStringLiteral(VARNEX_BINARY_DIR);
const QString appId = QString::fromLatin1(BuildInfo::appId);

// One line of `dpkg-deb --contents`: "-rw-r--r-- root/root  655 2026-12-18 17:29 ./usr/…".
struct PackageEntry {
    // Ten characters as ls prints them. The first tells the kind of entry, and the tests branch on
    // it: "d" a folder, "l" a symbolic link, "-" a regular file.
    QString mode;
    QString owner;
    qint64 size = 0;
    QString linkTarget; // for a symbolic link
};

// What the package must hold, and nothing else: the regular files with their modes, and the
// links ("lrwxrwxrwx") beside them.
QMap<QString, QString> expectedFiles()
{
    // Folders are left out of this map; holdsExactlyItsFilesOwnedByRoot checks their mode by a
    // rule of its own. A file added to the package must be added here too, or that test fails.
    const QString readable = QStringLiteral("-rw-r--r--");
    QMap<QString, QString> files{
        {QStringLiteral("/usr/bin/Varnex"), QStringLiteral("-rwxr-xr-x")},
        {QStringLiteral("/usr/share/applications/") + appId + QStringLiteral(".desktop"), readable},
        {QStringLiteral("/usr/share/metainfo/") + appId + QStringLiteral(".metainfo.xml"), readable},
        {QStringLiteral("/usr/share/icons/hicolor/scalable/apps/") + appId + QStringLiteral(".svg"), readable},
        {QStringLiteral("/usr/share/doc/varnex/README.md"), readable},
        {QStringLiteral("/usr/share/doc/varnex/copyright"), readable},
        {QStringLiteral("/usr/share/doc/varnex/changelog.gz"), readable},
        {QStringLiteral("/usr/share/man/man1/Varnex.1.gz"), readable},
        {QStringLiteral("/usr/bin/varnex"), QStringLiteral("lrwxrwxrwx")},
        {QStringLiteral("/usr/share/man/man1/varnex.1.gz"), QStringLiteral("lrwxrwxrwx")},
    };
    // One arg() fills both places of "%1x%1", so 16 gives "16x16". It is applied before appId is
    // appended, so the id is not searched for place markers.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        files.insert(QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/").arg(size) + appId + QStringLiteral(".png"),
                     readable);
    return files;
}

// The fields of a control file; continuation lines are joined with "\n".
QMap<QString, QString> controlFields(const QString& control)
{
    QMap<QString, QString> fields;
    // The field read last, which a continuation line belongs to. Empty until the first field is
    // found.
    QString last;
    for (const QString& line : control.split(QLatin1Char('\n'))) {
        // Drops just the one space that marks a continuation: "Description: a" followed by " b" is
        // stored as "a\nb".
        if (line.startsWith(QLatin1Char(' ')) && !last.isEmpty()) {
            fields[last] += QLatin1Char('\n') + line.mid(1);
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Passes over a line with no colon (-1), among them the empty string after the final
        // newline, and one that starts with a colon (0).
        if (colon <= 0)
            continue;
        // Cut at the first colon, so a value that holds colons itself, as a web address does,
        // stays whole.
        last = line.left(colon);
        fields.insert(last, line.mid(colon + 1).trimmed());
    }
    return fields;
}

// Compares raw bytes of the whole file, so a path embedded in an executable is found just as one
// in a text file. One needle found is enough.
bool containsBytes(const QString& path, const QList<QByteArray>& needles)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return std::any_of(needles.begin(), needles.end(),
                       [&](const QByteArray& needle) { return bytes.contains(needle); });
}

} // namespace

// Builds the Debian package from this build folder with CPack, looks inside it, installs it
// into a scratch root with dpkg, starts the installed program and runs lintian over it.
class PackageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this one before the other slots. If it fails or skips, none of them runs, so
    // they may rely on package_, control_ and contents_ being filled.
    void initTestCase();
    void controlNamesTheProgram_data();
    void controlNamesTheProgram();
    void dependsOnWhatTheProgramLinksAndItsFonts_data();
    void dependsOnWhatTheProgramLinksAndItsFonts();
    void holdsExactlyItsFilesOwnedByRoot();
    void holdsNoPathOfTheBuildMachine();
    void installsWithDpkg();
    void installedMenuEntryStartsTheProgram();
    void installedMetainfoFindsItsEntryAndIcons();
    void installedCommandFirstStartsInThePicturesFolder_data();
    void installedCommandFirstStartsInThePicturesFolder();
    void manualPageCoversWhatTheProgramDoes();
    void lintianFindsNoError();

private:
    // Holds all that the tests make: the package, the scratch root and the unpacked copies. It
    // goes, with its contents, when the test object does.
    QTemporaryDir work_;
    QString package_;
    // Field name to value, as controlFields gives it.
    QMap<QString, QString> control_;
    // Keyed by the absolute path without a trailing slash, folders included. Being a map it is
    // walked in path order, which the comparison with expectedFiles() relies on.
    QMap<QString, PackageEntry> contents_;
    QString root_;        // the scratch root the package is installed into
    QString installSkip_; // why it could not be, where dpkg refuses
};

// The steps build on each other: the architecture is part of the package's file name, the package
// must exist before dpkg-deb can read it, and the scratch database must be complete before dpkg
// installs into it.
void PackageTest::initTestCase()
{
    QVERIFY(work_.isValid());
    const ToolRun architecture = runTool(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    if (architecture.exitCode != 0)
        QSKIP(qPrintable(QStringLiteral("not a Debian system: ") + architecture.output));

    {
        // The block ends right after the cpack run, so the keeper lives for that step alone; its
        // destructor also runs when the check below returns early.
        const InstallManifestKeeper keepManifest(binaryDir);
        // With -B the package lands in the scratch folder and not in the build folder.
        const ToolRun cpack = runTool(QStringLiteral("cpack"),
                                      {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                       binaryDir + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"),
                                       work_.filePath(QStringLiteral("out"))});
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    }
    // The tool's output ends in a newline, hence trimmed(). On amd64 the name is "varnex_", the
    // version, then "_amd64.deb".
    package_ = work_.filePath(QStringLiteral("out/varnex_%1_%2.deb")
                                  .arg(QString::fromLatin1(BuildInfo::version), architecture.output.trimmed()));
    // If CPack chose another name, the message lists the files it did make.
    QVERIFY2(QFileInfo(package_).isFile(),
             qPrintable(package_ + QStringLiteral(" is missing; made: ")
                        + QDir(work_.filePath(QStringLiteral("out"))).entryList(QDir::Files).join(QLatin1Char(' '))));

    // Naming "control" makes dpkg-deb print that file alone, without the summary of the archive
    // that would otherwise be mixed with the fields.
    const ToolRun info = runTool(QStringLiteral("dpkg-deb"),
                                 {QStringLiteral("--info"), package_, QStringLiteral("control")});
    QVERIFY2(info.exitCode == 0, qPrintable(info.output));
    control_ = controlFields(info.output);

    const ToolRun contents = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), package_});
    QVERIFY2(contents.exitCode == 0, qPrintable(contents.output));
    // The captures are mode, owner, size, path without its leading dot, and link target. The
    // target is optional and comes out empty for anything but a link. A line that does not fit
    // fails the test, so no entry of the package goes unchecked.
    static const QRegularExpression entryLine(
        QStringLiteral("^(\\S+) (\\S+) +(\\d+) \\S+ \\S+ \\.(/\\S*)(?: -> (\\S+))?$"));
    for (const QString& line : contents.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = entryLine.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(QStringLiteral("unexpected line: ") + line));
        QString path = match.captured(4);
        // Folders are printed with a slash at the end: "./usr/" becomes "/usr". The top folder
        // "./" is a lone "/" and is kept by the size check.
        if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        contents_.insert(path,
                         {match.captured(1), match.captured(2), match.captured(3).toLongLong(), match.captured(5)});
    }

    // dpkg installs into a scratch root of its own (--instdir, --admindir), also without
    // root rights. Its database is a copy of this machine's status, so the Depends are
    // checked against what is really installed here.
    root_ = work_.filePath(QStringLiteral("root"));
    // dpkg expects these folders to exist in its admin directory, so they are made before it is
    // called.
    const QString admin = root_ + QStringLiteral("/var/lib/dpkg");
    QVERIFY(QDir().mkpath(admin + QStringLiteral("/info")) && QDir().mkpath(admin + QStringLiteral("/updates")));
    QVERIFY(QFile::copy(QStringLiteral("/var/lib/dpkg/status"), admin + QStringLiteral("/status")));
    // Empty file lists: dpkg wants one for every installed package, and the scratch root
    // holds none of their files.
    const ToolRun installed = runTool(
        QStringLiteral("dpkg-query"),
        {QStringLiteral("--show"), QStringLiteral("--showformat=${db:Status-Abbrev} ${binary:Package}\\n")});
    QVERIFY2(installed.exitCode == 0, qPrintable(installed.output));
    for (const QString& line : installed.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The abbreviated status is padded with a blank, so "ii  name" has two spaces; skipping
        // empty parts leaves exactly two. A first letter "i" means the package is selected for
        // installation; a removed one whose configuration remains ("rc") gets no list.
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 2 && parts.first().startsWith(QLatin1Char('i'))) {
            // Opening for writing is enough to create the empty file; the destructor closes it.
            // The name may carry an architecture, as in "name:amd64", which is also how dpkg names
            // such a list.
            QFile list(admin + QStringLiteral("/info/") + parts.last() + QStringLiteral(".list"));
            QVERIFY(list.open(QIODevice::WriteOnly));
        }
    }
    const ToolRun install = runTool(
        QStringLiteral("dpkg"), {QStringLiteral("--instdir=") + root_, QStringLiteral("--admindir=") + admin,
                                 QStringLiteral("--log=/dev/null"), QStringLiteral("--force-not-root"),
                                 QStringLiteral("--force-script-chrootless"), QStringLiteral("--install"), package_});
    // Just this one refusal turns into a skip, and only for the tests that use the installed tree.
    // Any other failure, such as an unmet dependency, fails the whole run.
    if (install.exitCode != 0
        && install.output.contains(QLatin1String("requested operation requires superuser privilege")))
        installSkip_ = QStringLiteral("dpkg refuses to install without root rights here: ") + install.output;
    else
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

void PackageTest::controlNamesTheProgram_data()
{
    // Each row names a control field and the first line its value must have.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("Package") << "Package"
                             << "varnex";
    QTest::newRow("Version") << "Version" << QString::fromLatin1(BuildInfo::version);
    QTest::newRow("Section") << "Section"
                             << "utils";
    QTest::newRow("Priority") << "Priority"
                              << "optional";
    // Read from the CMake cache, so the row follows whatever the build folder was configured with.
    QTest::newRow("Maintainer") << "Maintainer" << cmakeCacheValue(binaryDir, QStringLiteral("VARNEX_MAINTAINER"));
    QTest::newRow("Homepage") << "Homepage" << QString::fromUtf8(BuildInfo::homePage);
    QTest::newRow("Description") << "Description"
                                 << "rename a group of files by a pattern";
    // Qt's texts in the program's language, a native Wayland client, and the desktop's
    // opener for the folder and the home page.
    QTest::newRow("Recommends") << "Recommends"
                                << "qt6-translations-l10n, qt6-wayland, xdg-utils";
}

void PackageTest::controlNamesTheProgram()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    // Checked on its own, since value() of a missing field is an empty string and the comparison
    // below would then report a wrong value instead of a missing field.
    QVERIFY2(control_.contains(field), qPrintable(field + QStringLiteral(" is missing")));
    // The description's first line is its synopsis; the lines after it say what the program does.
    const QStringList lines = control_.value(field).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), value);
    if (field == QLatin1String("Description")) {
        // More than two lines: the synopsis and at least two lines of the long text.
        QVERIFY2(lines.size() > 2, qPrintable(control_.value(field)));
        QVERIFY(control_.value(field).contains(QLatin1String("numbered series")));
    }
}

void PackageTest::dependsOnWhatTheProgramLinksAndItsFonts_data()
{
    // Each row is the beginning of one item of Depends. Those ending in "(>= " also demand a
    // version, so a bare "libc6" would not do; the font row ends in " | " and so demands an
    // alternative after the first font.
    QTest::addColumn<QString>("dependency");
    // From the program's own shared libraries, each with the version its symbols need.
    for (const char* library : {"libqt6widgets6 (>= ", "libqt6gui6 (>= ", "libqt6core6 (>= ", "libjpeg62-turbo (>= ",
                                "libstdc++6 (>= ", "libc6 (>= "})
        QTest::newRow(library) << QString::fromLatin1(library);
    // The designed font's stand-ins; Liberation Sans first.
    QTest::newRow("fonts") << "fonts-liberation2 | ";
}

void PackageTest::dependsOnWhatTheProgramLinksAndItsFonts()
{
    QFETCH(QString, dependency);
    // Alternatives are joined by " | " and stay in one item: "a (>= 1), b | c" splits into "a (>=
    // 1)" and "b | c". That is why a prefix is compared with whole items and not searched for in
    // the field.
    const QStringList depends = control_.value(QStringLiteral("Depends")).split(QStringLiteral(", "));
    QVERIFY2(
        std::any_of(depends.begin(), depends.end(), [&](const QString& item) { return item.startsWith(dependency); }),
        qPrintable(control_.value(QStringLiteral("Depends"))));
}

void PackageTest::holdsExactlyItsFilesOwnedByRoot()
{
    const QMap<QString, QString> expected = expectedFiles();
    QStringList files;
    for (auto entry = contents_.cbegin(); entry != contents_.cend(); ++entry) {
        // Holds for folders too, which is why it stands before the branch.
        QCOMPARE(entry->owner, QStringLiteral("root/root"));
        if (entry->mode.startsWith(QLatin1Char('d')))
            QVERIFY2(entry->mode == QLatin1String("drwxr-xr-x"),
                     qPrintable(entry.key() + QLatin1Char(' ') + entry->mode));
        else
            files << entry.key();
    }
    // Both sides come out of a QMap and are sorted by path, so comparing the lists finds a missing
    // file as well as an extra one. The modes are compared only afterwards, when each expected
    // path is known to exist.
    QCOMPARE(files, expected.keys());
    for (auto file = expected.cbegin(); file != expected.cend(); ++file)
        QVERIFY2(contents_.value(file.key()).mode == file.value(),
                 qPrintable(file.key() + QLatin1Char(' ') + contents_.value(file.key()).mode));
}

void PackageTest::holdsNoPathOfTheBuildMachine()
{
    // Assertions and the sanitizers keep source paths in the program on purpose; packages
    // are made from release builds (scripts/package).
    if (cmakeCacheValue(binaryDir, QStringLiteral("CMAKE_BUILD_TYPE")) == QLatin1String("Debug")
        || cmakeCacheValue(binaryDir, QStringLiteral("VARNEX_SANITIZE")) == QLatin1String("ON"))
        QSKIP("a Debug or sanitizer build keeps its source paths in the program");
    // The option is appended to this path, which gives two folders side by side,
    // "unpacked--extract" for the installed files and "unpacked--control" for the control files.
    const QString unpacked = work_.filePath(QStringLiteral("unpacked"));
    for (const QString& option : {QStringLiteral("--extract"), QStringLiteral("--control")}) {
        const ToolRun run = runTool(QStringLiteral("dpkg-deb"), {option, package_, unpacked + option});
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    }
    // The build folder is searched for by its resolved path, and the last needle is the name of
    // the folder CPack stages packages in. An empty needle would be found in any file, so each
    // must have a value.
    const QList<QByteArray> buildPaths = {QFile::encodeName(sourceDir),
                                          QFile::encodeName(QDir(binaryDir).canonicalPath()),
                                          QByteArrayLiteral("_CPack_Packages")};
    // Collected over both trees, so that one failing run names all the files concerned.
    QStringList found;
    for (const QString& option : {QStringLiteral("--extract"), QStringLiteral("--control")}) {
        QDirIterator files(unpacked + option, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (containsBytes(file, buildPaths))
                found << file;
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void PackageTest::installsWithDpkg()
{
    if (!installSkip_.isEmpty())
        QSKIP(qPrintable(installSkip_));
    // Asks the scratch database and not that of the machine, where another version might be
    // installed.
    const QString admin = QStringLiteral("--admindir=") + root_ + QStringLiteral("/var/lib/dpkg");
    const ToolRun status = runTool(QStringLiteral("dpkg-query"),
                                   {admin, QStringLiteral("--show"),
                                    QStringLiteral("--showformat=${db:Status-Status} ${Version}"),
                                    QStringLiteral("varnex")});
    // The format above has no newline at its end, so the output can be compared whole.
    QCOMPARE(status.output, QStringLiteral("installed ") + QString::fromLatin1(BuildInfo::version));
    for (auto file = contents_.cbegin(); file != contents_.cend(); ++file) {
        if (file->mode.startsWith(QLatin1Char('d')))
            continue;
        const QFileInfo installed(root_ + file.key());
        if (file->mode.startsWith(QLatin1Char('l'))) {
            // isSymLink() looks at the link, exists() at what it points to, so a dangling link
            // fails here.
            QVERIFY2(installed.isSymLink() && installed.exists(), qPrintable(installed.filePath()));
            // symLinkTarget() gives an absolute path, so the target from the listing is put behind
            // the link's folder: a link in /usr/bin to "b" must resolve to "/usr/bin/b" under the
            // scratch root.
            QCOMPARE(QFile::symLinkTarget(installed.filePath()),
                     installed.path() + QLatin1Char('/') + file->linkTarget);
            continue;
        }
        // Compares the size with the one from the package's listing; the contents are not read.
        QVERIFY2(installed.isFile() && installed.size() == file->size, qPrintable(installed.filePath()));
    }
}

void PackageTest::installedMenuEntryStartsTheProgram()
{
    if (!installSkip_.isEmpty())
        QSKIP(qPrintable(installSkip_));
    const QString entryPath = root_ + QStringLiteral("/usr/share/applications/") + appId + QStringLiteral(".desktop");
    const ToolRun validation = runTool(QStringLiteral("desktop-file-validate"), {entryPath});
    // The validator can print hints and still exit with 0, so its output must be empty as well.
    QVERIFY2(validation.exitCode == 0 && validation.output.trimmed().isEmpty(), qPrintable(validation.output));
    const QMap<QString, QString> entry = desktopEntry(entryPath);
    QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("/usr/bin/Varnex"));
    QCOMPARE(entry.value(QStringLiteral("TryExec")), QStringLiteral("/usr/bin/Varnex"));

    // Started as the menu would, the program gets as far as its window's start-up, which
    // writes the settings store.
    const QTemporaryDir config;
    QVERIFY(config.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The settings go into a scratch folder: the run starts without stored settings and leaves
    // those of the person running the tests alone. The store appearing there is also the sign
    // waited for below.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), config.path());
    // Lets the window open without a display server.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // Exec names the path on an installed system, so the scratch root is put in front of it.
    program.start(root_ + entry.value(QStringLiteral("Exec")), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    const QString store = config.path() + QStringLiteral("/Corvale/Varnex.reg");
    // Waits for either outcome, so a program that exits at once does not use up the 30 seconds;
    // the next line tells the two apart and shows what the program printed.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(store) || program.state() == QProcess::NotRunning, 30000);
    QVERIFY2(program.state() == QProcess::Running, qPrintable(QString::fromUtf8(program.readAll())));
    program.kill();
    program.waitForFinished();
}

void PackageTest::installedMetainfoFindsItsEntryAndIcons()
{
    if (!installSkip_.isEmpty())
        QSKIP(qPrintable(installSkip_));
    // validate-tree checks the metainfo against the installed tree: its desktop entry, its icons.
    const ToolRun validation = runTool(
        QStringLiteral("appstreamcli"),
        {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"), root_});
    QVERIFY2(validation.exitCode == 0, qPrintable(validation.output));
    const QStringList problems = appstreamProblems(validation.output);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // The icon's name is taken from the installed menu entry, so the loop fails if the entry and
    // the icon files ever disagree.
    const QString icon = desktopEntry(root_ + QStringLiteral("/usr/share/applications/") + appId
                                      + QStringLiteral(".desktop"))
                             .value(QStringLiteral("Icon"));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = root_ + QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/").arg(size) + icon
                             + QStringLiteral(".png");
        // An image that is missing or cannot be read has the size 0x0, so this one check covers
        // that as well as a picture of the wrong size.
        QVERIFY2(QImage(path).size() == QSize(size, size), qPrintable(path));
    }
}

void PackageTest::installedCommandFirstStartsInThePicturesFolder_data()
{
    QTest::addColumn<bool>("asNobody");
    QTest::newRow("root") << false;
    QTest::newRow("a user") << true;
}

// The package's `varnex` in /usr/bin (the installed tree bound over /usr/bin in a mount
// namespace of its own) opens first in the user's pictures folder, not among the programs.
void PackageTest::installedCommandFirstStartsInThePicturesFolder()
{
    QFETCH(bool, asNobody);
    if (!installSkip_.isEmpty())
        QSKIP(qPrintable(installSkip_));
    // Checked after installSkip_ and before FirstStart is made, so nothing is set up for a run
    // that cannot bind folders or change user.
    if (::geteuid() != 0)
        QSKIP("needs root: to bind the package's /usr/bin over /usr/bin, and to run as another user");
    FirstStart start(asNobody ? FirstStart::User::Nobody : FirstStart::User::Root);
    // The expected folder below is built from this name, so a program that ignored the user's
    // setting and took a fixed one would fail.
    start.setPicturesFolder(QStringLiteral("Bilder"));
    const QStringList command = start.inUsrBin(root_ + QStringLiteral("/usr/bin"), QStringLiteral("/usr/bin/varnex"));
    const QString stored = start.storedFolder(command);
    // An empty result means that no folder was stored; the reason is in start.failure and is
    // reported before the comparison.
    QVERIFY2(!stored.isEmpty(), qPrintable(start.failure));
    QCOMPARE(stored, start.home() + QStringLiteral("/Bilder"));
}

// `man varnex` shows the page of the program, which names every key, every item of the
// list's menu as the program writes it, and the files the program keeps, and renders
// without a warning.
void PackageTest::manualPageCoversWhatTheProgramDoes()
{
    // Unpacked afresh instead of read from root_, so the manual is tested even where dpkg refuses
    // to install.
    const QString page = work_.filePath(QStringLiteral("unpacked-man"));
    const ToolRun unpack = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), package_, page});
    QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.output));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The page and the warnings come in the untranslated wording, which the search for "warning:"
    // depends on. The great width keeps phrases from being broken across lines, where contains()
    // would miss them.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("1000"));
    // Set to empty to override a value inherited from the caller's environment.
    environment.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
    const ToolRun man = runTool(
        QStringLiteral("man"),
        {QStringLiteral("--warnings"), QStringLiteral("-l"), page + QStringLiteral("/usr/share/man/man1/varnex.1.gz")},
        environment);
    QVERIFY2(man.exitCode == 0, qPrintable(man.output));
    QVERIFY2(!man.output.contains(QLatin1String("warning:")), qPrintable(man.output));
    QString shown = man.output;
    // A bold N arrives as N, backspace, N and an underlined one as underscore, backspace, N;
    // dropping each character together with the backspace after it leaves a single N in both
    // cases.
    shown.remove(QRegularExpression(QStringLiteral(".\x08"))); // bold and underline as overstrikes

    QStringList wanted{QStringLiteral("NAME"), QStringLiteral("Varnex, varnex"), QStringLiteral("Holiday 001.jpg")};
    using namespace KeyboardShortcuts;
    // Keys and menu items are taken from the program's own definitions, so changing a shortcut or
    // a text there fails this test until the manual says the same.
    for (const QKeySequence& keys : {chooseFolder(), renameFiles(), previewRename(), previewRenumbering(),
                                     renumberFiles(), about(), close(), cancelRename(), russian(), english()})
        wanted << KeyboardShortcuts::shown(keys);
    for (const Text& item : {Texts::CopyLine, Texts::CopyAll, Texts::PreviewRename, Texts::PreviewRenumbering,
                             Texts::RenumberWithoutGaps, Texts::UndoLastRename, Texts::OpenFolder})
        wanted << localized(InterfaceLanguage::English, item);
    wanted << QStringLiteral("Shift+F10") << QStringLiteral("${XDG_CONFIG_HOME:-~/.config}/Corvale/Varnex.reg")
           << QStringLiteral("${XDG_STATE_HOME:-~/.local/state}/Corvale/renames-*.journal")
           << QStringLiteral("$XDG_RUNTIME_DIR/Corvale/folder-*.lock") << QStringLiteral("xdg-user-dir PICTURES")
           << QStringLiteral("/usr/bin");
    QStringList missing;
    for (const QString& text : wanted)
        if (!shown.contains(text))
            missing << text;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(" | ")) + QStringLiteral("\n") + shown));
}

void PackageTest::lintianFindsNoError()
{
    const ToolRun lintian = runTool(QStringLiteral("lintian"),
                                    {QStringLiteral("--pedantic"), QStringLiteral("--display-info"), package_});
    // Skips only when runTool reports -1 as the exit code. Otherwise the lines of the output
    // decide.
    if (lintian.exitCode == -1)
        QSKIP(qPrintable(lintian.output));
    // Only error tags fail the test. Warnings and lesser tags are written to the test log, where
    // they can be read without stopping a build.
    QStringList errors;
    for (const QString& line : lintian.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("E: ")))
            errors << line;
        else if (line.contains(QLatin1String(": ")))
            qInfo("lintian: %s", qPrintable(line));
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

QTEST_MAIN(PackageTest)
#include "tst_package.moc"
