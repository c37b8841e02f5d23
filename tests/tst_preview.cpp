#include "DirectoryHandle.h"
#include "DirectoryListing.h"
#include "FolderNameRules.h"
#include "RenameRules.h"
#include "SeriesPlan.h"
#include "Settings.h"
#include "WindowSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A fresh NTFS image mounted over a folder by ntfs-3g with ignore_case, for as long as the
// object lives: one entry answers to every case form of its name, and the folder lists
// every name in small letters.
class CaseIgnoringMount {
public:
    explicit CaseIgnoringMount(const QString& folder) : folder_(folder)
    {
        const QString format = program("mkntfs");
        const QString mount = program("lowntfs-3g");
        if (::geteuid() != 0 || !QFile::exists(u"/dev/fuse"_s))
            whyNot_ = u"mounting needs root and /dev/fuse"_s;
        else if (format.isEmpty() || mount.isEmpty())
            whyNot_ = u"mkntfs or lowntfs-3g is missing (Debian package ntfs-3g)"_s;
        if (!whyNot_.isEmpty())
            return;
        const QString image = images_.filePath(u"ntfs.img"_s);
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(16 << 20)) {
            whyNot_ = u"no room for the image"_s;
            return;
        }
        file.close();
        if (!runQuietly(format, {u"-q"_s, u"-F"_s, u"-f"_s, image})
            || !runQuietly(mount, {u"-o"_s, u"ignore_case"_s, image, folder})) {
            whyNot_ = u"the image could not be made or mounted"_s;
            return;
        }
        mounted_ = true;
    }
    ~CaseIgnoringMount()
    {
        if (mounted_)
            runQuietly(u"umount"_s, {folder_});
    }
    CaseIgnoringMount(const CaseIgnoringMount&) = delete;
    CaseIgnoringMount& operator=(const CaseIgnoringMount&) = delete;

    const QString& whyNot() const { return whyNot_; }

private:
    static bool runQuietly(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }
    static QString program(const char* name)
    {
        return QStandardPaths::findExecutable(QString::fromLatin1(name),
                                              {u"/usr/sbin"_s, u"/sbin"_s, u"/usr/bin"_s, u"/bin"_s});
    }

    QString folder_;
    QTemporaryDir images_;
    QString whyNot_;
    bool mounted_ = false;
};

struct Session : WindowSession {
    // An entry of the table: "name" a file, "name/" a folder, "name>target" a symbolic link.
    void create(const QByteArray& entry) const
    {
        if (entry.endsWith('/')) {
            env.createFolder(entry.chopped(1));
        } else if (const qsizetype arrow = entry.indexOf('>'); arrow > 0) {
            const QByteArray link = QFile::encodeName(env.folder()) + '/' + entry.left(arrow);
            QVERIFY(::symlink(entry.mid(arrow + 1).constData(), link.constData()) == 0);
        } else {
            env.createFile(entry, entry);
        }
    }
};

// Entries named by count: "f0000.txt", "f0001.txt", ...
QList<QByteArray> numberedFiles(int count)
{
    QList<QByteArray> names;
    for (int i = 0; i < count; ++i)
        names << "f" + QByteArray::number(i).rightJustified(4, '0') + ".txt";
    return names;
}

// The rename's log lines (summary left out) as the planner foresees them for the folder as
// it stands.
QStringList plannedLog(const QString& folder, const QString& commonName, const QString& separatorInUse,
                       const QString& boxText)
{
    const QString ext = lowerAsciiLetters(boxText);
    const DirectoryHandle handle = DirectoryHandle::open(folder);
    const EntryNames names = listMatchingEntries(handle.fd(), ext);
    const std::vector<QByteArrayView> existing(names.begin(), names.end());
    SeriesPlan plan(commonName, separatorInUse, ext, folderNameRules(handle.fd(), existing), names.size());
    for (QByteArrayView name : names)
        plan.hold(name);
    QStringList lines;
    for (QByteArrayView name : names) {
        const PlannedStep step = plan.next(name);
        lines << renameLogLine(displayName(name), step.newName, step.renames);
    }
    return lines;
}

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { RenameInProgress = false; }

    void folderRulesFollowTheFileSystem();
    void planMatchesTheRename_data();
    void planMatchesTheRename();
};

void PreviewTest::folderRulesFollowTheFileSystem()
{
    TestEnvironment env;
    env.createFile("Ab.txt");
    {
        const DirectoryHandle handle = DirectoryHandle::open(env.folder());
        const FolderNameRules rules = folderNameRules(handle.fd(), {QByteArrayView("Ab.txt")});
        QCOMPARE(rules.comparison, NameComparison::Exact);
        QCOMPARE(rules.longestNameBytes, qsizetype(255));
    }
    // A second name of one file that differs only in case proves nothing.
    QVERIFY(::link(QFile::encodeName(env.path(u"Ab.txt"_s)).constData(),
                   QFile::encodeName(env.path(u"AB.TXT"_s)).constData())
            == 0);
    {
        const DirectoryHandle handle = DirectoryHandle::open(env.folder());
        QCOMPARE(folderNameRules(handle.fd(), {QByteArrayView("Ab.txt")}).comparison, NameComparison::Exact);
    }

    TestEnvironment mounted;
    const CaseIgnoringMount mount(mounted.folder());
    if (!mount.whyNot().isEmpty())
        QSKIP(qPrintable(mount.whyNot()));
    mounted.createFile("Ab.txt");
    mounted.createFile("1.txt");
    const DirectoryHandle handle = DirectoryHandle::open(mounted.folder());
    QCOMPARE(folderNameRules(handle.fd(), {QByteArrayView("1.txt"), QByteArrayView("ab.txt")}).comparison,
             NameComparison::IgnoringCase);
}

void PreviewTest::planMatchesTheRename_data()
{
    QTest::addColumn<bool>("ignoringCase"); // on a folder that ignores case
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("separatorOn");
    QTest::addColumn<QString>("ext"); // as typed in the box

    const QList<QByteArray> partlyNumbered{"Holiday_001.jpg", "Holiday_002.jpg", "Holiday_003.jpg", "Holiday_004.jpg",
                                           "Holiday_005.jpg", "A1.jpg",          "A2.jpg"};
    QTest::newRow("partly numbered") << false << partlyNumbered << u"Holiday"_s << u"_"_s << true << u"Jpg"_s;
    QTest::newRow("second run in a row") << false << QList<QByteArray>{"0.jpg", "H_001.jpg", "H_002.jpg", "H_003.jpg"}
                                         << u"H"_s << u"_"_s << true << u"jpg"_s;
    QTest::newRow("held by a folder and by a dangling link")
        << false << QList<QByteArray>{"a.jpg", "b.jpg", "c.jpg", "H_002.jpg/", "H_004.jpg>nowhere"} << u"H"_s << u"_"_s
        << true << u"JPG"_s;
    QTest::newRow("freed earlier in the run")
        << false << QList<QByteArray>{"H_002.jpg", "z.jpg", "H_005.jpg"} << u"H"_s << u"_"_s << true << u"jpg"_s;
    QTest::newRow("already named so, other cases are other names")
        << false << QList<QByteArray>{"H_001.jpg", "h_002.jpg", "x.JPG"} << u"H"_s << u"_"_s << true << u"jpg"_s;
    QTest::newRow("separator off") << false << QList<QByteArray>{"a.jpg", "H001.jpg", "H_002.jpg"} << u"H"_s << u"_"_s
                                   << false << u"jpg"_s;
    QTest::newRow("separator on but empty")
        << false << QList<QByteArray>{"a.jpg", "H002.jpg", "H_001.jpg"} << u"H"_s << QString() << true << u"jpg"_s;
    QTest::newRow("not UTF-8") << false << QList<QByteArray>{"\xff\xfe.jpg", "H_001.jpg", "\xd0.jpg"} << u"H"_s
                               << u"_"_s << true << u"jpg"_s;
    QTest::newRow("Cyrillic") << false << QList<QByteArray>{"Жук_002.txt", "жук_001.txt", "b.txt"} << u"Жук"_s << u"_"_s
                              << true << u"txt"_s;
    // 247 + "_001.jpg" is 255 bytes, the longest name ext4 takes.
    QTest::newRow("name of 255 bytes") << false << QList<QByteArray>{"a.jpg", "b.jpg"} << QString(247, u'x') << u"_"_s
                                       << true << u"jpg"_s;
    QTest::newRow("name of 256 bytes") << false << QList<QByteArray>{"a.jpg", "b.jpg"} << QString(248, u'x') << u"_"_s
                                       << true << u"jpg"_s;
    QTest::newRow("over 255 bytes in fewer characters")
        << false << QList<QByteArray>{"a.jpg"} << QString(124, u'ж') << u"_"_s << true << u"jpg"_s;
    QList<QByteArray> pastThreeDigits = numberedFiles(1000);
    pastThreeDigits << "n_1001.txt"
                    << "n_0999.txt"
                    << "n_1000.TXT";
    QTest::newRow("past 999") << false << pastThreeDigits << u"n"_s << u"_"_s << true << u"txt"_s;

    QTest::newRow("ignoring case: partly numbered")
        << true << partlyNumbered << u"Holiday"_s << u"_"_s << true << u"Jpg"_s;
    QTest::newRow("ignoring case: held under another case")
        << true << QList<QByteArray>{"a.jpg", "H_002.JPG", "H_003.jpg/", "b.jpg"} << u"H"_s << u"_"_s << true
        << u"jpg"_s;
    QTest::newRow("ignoring case: Cyrillic")
        << true << QList<QByteArray>{"ЖУК_002.TXT", "b.txt", "жук_003.txt"} << u"Жук"_s << u"_"_s << true << u"txt"_s;
    QTest::newRow("ignoring case: separator off")
        << true << QList<QByteArray>{"A.jpg", "h002.jpg", "H_001.jpg"} << u"H"_s << u"_"_s << false << u"jpg"_s;
}

// The rename that follows writes "Ok" exactly where the plan said it would rename, with the
// same new names.
void PreviewTest::planMatchesTheRename()
{
    QFETCH(bool, ignoringCase);
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QString, commonName);
    QFETCH(QString, separator);
    QFETCH(bool, separatorOn);
    QFETCH(QString, ext);
    Session s;
    std::unique_ptr<CaseIgnoringMount> mount;
    if (ignoringCase) {
        mount = std::make_unique<CaseIgnoringMount>(s.env.folder());
        if (!mount->whyNot().isEmpty())
            QSKIP(qPrintable(mount->whyNot()));
    }
    for (const QByteArray& entry : entries)
        s.create(entry);
    s.openForRename(ext.toUtf8(), separator.toUtf8());
    s.window().separatorCheck()->setChecked(separatorOn);
    s.setCommonName(commonName);
    const QStringList planned = plannedLog(Dir, commonName, separatorOn ? separator : QString(), ext);

    s.rename();

    QStringList logged = s.window().lines();
    QVERIFY(!logged.isEmpty());
    logged.removeLast();
    QCOMPARE(logged, planned);
}

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
