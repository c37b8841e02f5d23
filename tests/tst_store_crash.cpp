/*
 * Starts writer processes that save to one store, kills them or lets two of them compete, and
 * checks that the store file then holds one whole save. The children report on standard output,
 * which tells the tests when to act and how many saves were made, and the file is read back
 * through RegFile::parse. A save is expected to stamp Dir and Ext with the same "tag-number" text,
 * so values taken from different saves show up as a mismatch.
 */
#include "app/Settings.h"
#include "platform/RegFile.h"
#include "platform/Registry.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

const QByteArray ProgramKey = "HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex";
const QByteArray PaddingKey = "HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Padding";
const QByteArray PaddingComment = ';' + QByteArray(qsizetype{1024} * 1024, 'p');

// A store whose every save rewrites a megabyte, most of it a comment that costs little to
// read, so that kills land inside the writing rather than the reading.
RegFile::Document paddedStore()
{
    RegFile::Document document;
    QByteArray blob(qsizetype{16} * 1024, Qt::Uninitialized);
    // The first term alone repeats every 256 bytes; i / 251 shifts the pattern, so byte 0 is 0
    // while byte 256 is 1792 + 1, which is 1 once cut to a char.
    for (qsizetype i = 0; i < blob.size(); ++i)
        blob[i] = char(i * 7 + i / 251);
    RegFile::Key& padding = document.addKey(PaddingKey);
    RegFile::setValue(padding, {"Blob", RegFile::RegBinary, blob});
    padding.entries.append(RegFile::Entry{std::nullopt, {PaddingComment}});
    // Added without values, so a Dir, Ext or Separator found here later was put there by a writer.
    document.addKey(ProgramKey);
    return document;
}

QString text(const RegFile::Key& key, const QByteArray& name)
{
    // A missing value and one of another type both give the marker, which does not fit the pattern
    // in tagged(), so a comparison of tags fails.
    const RegFile::Value* value = RegFile::findValue(key, name);
    if (!value || value->type != RegFile::RegSz)
        return QStringLiteral("<not a text>");
    // The last byte is the terminator kept with the text; chopped(1) needs data of at least one
    // byte.
    return QString::fromUtf8(value->data.chopped(1));
}

// "<tag>-<n>"
std::pair<QString, qint64> tagged(const QString& value)
{
    // "K7-12" gives ("K7", 12) and "E-3" gives ("E", 3); text of another form gives an empty tag
    // and -1, a number no save has.
    static const QRegularExpression pattern(QStringLiteral("^([A-Z]+[0-9]*)-([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(value);
    return match.hasMatch() ? std::pair(match.captured(1), match.captured(2).toLongLong())
                            : std::pair(QString(), qint64(-1));
}

QStringList temporariesBeside(const QString& storePath)
{
    // The names start with a dot, so without QDir::Hidden the list would be empty whatever lies
    // there.
    return QDir(QFileInfo(storePath).path())
        .entryList({QStringLiteral(".Varnex.reg.tmp-*")}, QDir::Files | QDir::Hidden);
}

bool waitForLine(QProcess& child, const QByteArray& line)
{
    // Output still buffered after the child has ended is read too, so a line printed just before
    // its exit is found. Other lines are consumed and dropped on the way.
    while (child.state() == QProcess::Running || child.bytesAvailable() > 0) {
        if (child.canReadLine()) {
            if (child.readLine().trimmed() == line)
                return true;
        } else {
            child.waitForReadyRead(1000);
        }
    }
    return false;
}

} // namespace

class StoreCrashTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killDuringASaveLeavesTheOldOrTheNewStore();
    void twoInstancesSavingAtOnceNeverMixTheirSaves();
};

void StoreCrashTest::killDuringASaveLeavesTheOldOrTheNewStore()
{
    TestEnvironment env;
    const RegFile::Document initial = paddedStore();
    env.writeStore(RegFile::serialize(initial));
    const RegFile::Value padding = *RegFile::findValue(*initial.findKey(PaddingKey), "Blob");

    const int runs = 20;
    int killsThatLeftATemporary = 0;
    for (int run = 0; run < runs; ++run) {
        // A tag of its own for each run, K0 to K19: values left by the run before carry another
        // tag and fail the comparisons below. This needs a completed save before the kill, hence
        // the wait for "ready".
        const QString tag = QStringLiteral("K%1").arg(run);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(STORE_WRITER_PATH), {tag, QStringLiteral("0")});
        QVERIFY(child.waitForStarted());
        QVERIFY2(waitForLine(child, "ready"), "the child never saved");
        // 0 to 29999 microseconds, so that the kills fall at different points of a save.
        QThread::usleep(QRandomGenerator::global()->bounded(30000));
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        // A killed process is reported as CrashExit; a child that had ended by itself would fail
        // here instead of passing as a kill.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        if (!temporariesBeside(env.storePath()).isEmpty())
            ++killsThatLeftATemporary;

        const QByteArray bytes = env.storeText();
        // Checked in the raw bytes, between its line ends, so a comment cut short or joined to
        // another line is caught before parsing.
        QVERIFY(bytes.contains("\r\n" + PaddingComment + "\r\n"));
        const std::optional<RegFile::Document> store = RegFile::parse(bytes);
        QVERIFY2(store, qPrintable(QStringLiteral("run %1: the store does not parse").arg(run)));
        QCOMPARE(*RegFile::findValue(*store->findKey(PaddingKey), "Blob"), padding);
        const RegFile::Key& key = *store->findKey(ProgramKey);
        // A save's values reach the file in one replacement: Dir and Ext are of one save.
        const auto [dirTag, dirSave] = tagged(text(key, "Dir"));
        const auto [extTag, extSave] = tagged(text(key, "Ext"));
        QCOMPARE(dirTag, tag);
        QCOMPARE(extTag, tag);
        QVERIFY2(extSave == dirSave, qPrintable(text(key, "Dir") + QLatin1Char(' ') + text(key, "Ext")));
        QCOMPARE(text(key, "Separator"), QStringLiteral("k"));
    }
    // Reported but not checked, since the count depends on where the random kills fell.
    qInfo("%d of %d kills left a save's temporary file behind", killsThatLeftATemporary, runs);

    Registry registry;
    // Opening the key is expected to clear away what killed saves left: the directory is listed
    // again afterwards and must hold no temporary file.
    QVERIFY(registry.OpenKey(QString::fromLatin1(StoreKeyPath), false));
    registry.CloseKey();
    QCOMPARE(temporariesBeside(env.storePath()), QStringList());
}

void StoreCrashTest::twoInstancesSavingAtOnceNeverMixTheirSaves()
{
    TestEnvironment env;
    QProcess english;
    QProcess russian;
    for (QProcess* child : {&english, &russian})
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    english.start(QStringLiteral(STORE_WRITER_PATH), {QStringLiteral("E"), QStringLiteral("1")});
    russian.start(QStringLiteral(STORE_WRITER_PATH), {QStringLiteral("R"), QStringLiteral("1")});
    QVERIFY(english.waitForStarted() && russian.waitForStarted());

    // Readers take no lock: every snapshot must still be one whole file.
    int snapshots = 0;
    while (english.state() == QProcess::Running || russian.state() == QProcess::Running) {
        const QByteArray bytes = env.storeText();
        if (!bytes.isEmpty()) {
            QVERIFY2(RegFile::parse(bytes), bytes.left(2000).constData());
            ++snapshots;
        }
        QThread::usleep(500);
        QCoreApplication::processEvents(); // lets QProcess notice that a child ended
    }
    QCOMPARE(english.exitStatus(), QProcess::NormalExit);
    QCOMPARE(russian.exitStatus(), QProcess::NormalExit);
    QCOMPARE(english.exitCode(), 0);
    QCOMPARE(russian.exitCode(), 0);
    // Takes the number from the last line, so "saved 41" gives 41, and other text gives -1. It
    // drains the child's output: a second call on the same child would see nothing and return -1.
    const auto lastSave = [](QProcess& child) {
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        return lines.last().startsWith("saved ") ? lines.last().mid(6).toLongLong() : qint64(-1);
    };
    const qint64 englishSaves = lastSave(english);
    const qint64 russianSaves = lastSave(russian);
    // Saves are numbered from 0, so a last number above 0 means that each instance saved at least
    // twice.
    QVERIFY(englishSaves > 0 && russianSaves > 0);
    qInfo("%lld and %lld saves, %d snapshots read", englishSaves + 1, russianSaves + 1, snapshots);

    // The last save to finish is whole: all its values, from one instance's last save.
    const std::optional<RegFile::Document> store = RegFile::parse(env.storeText());
    QVERIFY(store);
    const RegFile::Key& key = *store->findKey(ProgramKey);
    const auto [tag, save] = tagged(text(key, "Dir"));
    QCOMPARE(text(key, "Ext"), text(key, "Dir"));
    QVERIFY2(tag == u"E"_s || tag == u"R"_s, qPrintable(text(key, "Dir")));
    // The number must be the final one of the instance whose tag is in the store; an earlier one
    // would mean that its last save was lost or overwritten by older values.
    QCOMPARE(save, tag == u"E"_s ? englishSaves : russianSaves);
    QCOMPARE(text(key, "Separator"), tag.toLower());
    const RegFile::Value* language = RegFile::findValue(key, "Language");
    QVERIFY(language);
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    QCOMPARE(language->data, QByteArray(tag == u"R"_s ? "\1\0\0\0" : "\0\0\0\0", 4));
    QCOMPARE(temporariesBeside(env.storePath()), QStringList());
}

QTEST_MAIN(StoreCrashTest)
#include "tst_store_crash.moc"
