/*
 * Checks how the program keeps its settings in a registry-style text file: what a first start
 * writes, how stored values load, and what happens to files, links and locks around a save. A
 * typical test makes a TestEnvironment, writes prepared contents to its store, builds a TForm1 or
 * clicks one of its language panels, and then compares the store, the folders around it and the
 * dialogs that were shown. The store has to be prepared before the form is built, because building
 * the form already reads and writes it. Loaded settings end up in the globals Dir, Ext, Separator
 * and SeparatorEnable, while the language is handed back through a reference or the form. Other
 * tests drive Registry, RegFile and StoreLock directly, to pin down the file format and the
 * locking without a window.
 */
#include "BuildInfo.h"
#include "app/Settings.h"
#include "app/Unit1.h"
#include "platform/RegFile.h"
#include "platform/Registry.h"
#include "platform/posix/RegFileStorage.h"
#include "tests/support/FileSystemShimMode.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Lets a Value travel through the QVariant columns of the data tables, so that addColumn and
// QFETCH accept it.
Q_DECLARE_METATYPE(RegFile::Value)

namespace RegFile {
// Readable failure messages for QCOMPARE.
char* toString(const Value& value)
{
    // QCOMPARE finds this overload through the namespace of Value, so it has to stay inside
    // RegFile. The result is heap memory that Qt Test frees. The type is printed in hexadecimal
    // and the data as bytes, so a REG_SZ "Jpg" shows as type 1 data 4a,70,67,00.
    return QTest::toString(QStringLiteral("%1 type %2 data %3")
                               .arg(QString::fromUtf8(value.name))
                               .arg(value.type, 0, 16)
                               .arg(QString::fromLatin1(value.data.toHex(','))));
}
} // namespace RegFile

namespace {

// The section name as it is spelled in the file, root key included. Registry is given StoreKeyPath
// instead, and both have to lead to the same section, since tests write through one and read back
// through the other.
const QByteArray ProgramKey = "HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex";

// The data is taken as raw bytes. Callers add the closing NUL with text() or lay out an integer
// with dword().
RegFile::Value value(const QByteArray& name, quint32 type, const QByteArray& data)
{
    return RegFile::Value{name, type, data};
}

// The program's key in the store, read back by the store's own reader.
std::optional<RegFile::Key> storedKey(const TestEnvironment& env)
{
    // Reads the file as it is on disk now, so a test sees what a save really left there. A file
    // that does not parse and a file without the key both give nullopt.
    const std::optional<RegFile::Document> document = RegFile::parse(env.storeText());
    if (!document)
        return std::nullopt;
    const RegFile::Key* key = document->findKey(ProgramKey);
    // The pointer leads into the local document, which ends with this function, so a copy of the
    // key is returned.
    return key ? std::optional<RegFile::Key>(*key) : std::nullopt;
}

// A value named "<missing>" when the store has no such value.
RegFile::Value storedValue(const TestEnvironment& env, const QByteArray& name)
{
    const std::optional<RegFile::Key> key = storedKey(env);
    const RegFile::Value* found = key ? RegFile::findValue(*key, name) : nullptr;
    return found ? *found : RegFile::Value{"<missing>", 0, {}};
}

// Lays a number out as the four bytes of a REG_DWORD, lowest byte first: dword(0xA) gives 0a 00 00
// 00.
QByteArray dword(quint32 number)
{
    QByteArray data;
    // The shift binds tighter than the mask, so shifts of 0, 8, 16 and 24 pick one byte after
    // another, from the lowest to the highest.
    for (int shift = 0; shift < 32; shift += 8)
        data.append(char(number >> shift & 0xFF));
    return data;
}

// Adds the closing NUL that is part of a stored text's data. It counts towards the size:
// text("123") is 4 bytes long, which matters where a size limit is tested.
QByteArray text(const QByteArray& bytes)
{
    return bytes + '\0';
}

// Collects the error dialogs in the order they were shown. Warnings are left out, so a test that
// expects one has to look at dialogs.shown itself.
QStringList errorsShown(const ScriptedDialogs& dialogs)
{
    QStringList errors;
    for (const ScriptedDialogs::Shown& shown : dialogs.shown) {
        if (shown.kind == ScriptedDialogs::Shown::Error)
            errors.append(shown.text);
    }
    return errors;
}

// Hidden is needed because temporaries begin with a dot, and System because FIFOs and broken links
// would otherwise be missing from the list. Names come back sorted without regard to case, so they
// can be compared with a fixed list. A folder that does not exist gives an empty list, just as an
// empty one does.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

// Takes the folder from the path's text and does not resolve links. For a store that is a link
// this lists the folder of the link, not that of the real file.
QStringList filesBeside(const QString& storePath)
{
    return filesIn(QFileInfo(storePath).path());
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces what the file held and reports whether the whole content was taken. It makes no
// folders, so the parent has to exist.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Only the name is compared, because the folder the lock lies in depends on the runtime folder and
// is checked separately.
QString lockName(const QString& storePath)
{
    return QFileInfo(QFile::decodeName(RegFile::storeLockPath(storePath))).fileName();
}

// Acts as another user for its lifetime (effective ids only, so root gets its rights back).
class ActingUser {
public:
    // The effective ids are saved first, so that the destructor can restore both even when only
    // one of the switches below succeeds.
    ActingUser(uid_t uid, gid_t gid) : uid_(::geteuid()), gid_(::getegid())
    {
        // The group goes first: once the user id is no longer root's, the process may not take on
        // another group. For a user who is not root the ids passed in are the current ones, and
        // setting them again succeeds.
        acting_ = ::setegid(gid) == 0 && ::seteuid(uid) == 0;
    }
    ~ActingUser()
    {
        // The reverse order, since root's user id has to be back before the group can be changed.
        // A failure ends the whole run, because every later test would otherwise work under the
        // wrong user.
        if (::seteuid(uid_) != 0 || ::setegid(gid_) != 0)
            qFatal("cannot take back the test's own user");
    }
    // A copy would restore the ids a second time, at the end of its own life.
    ActingUser(const ActingUser&) = delete;
    ActingUser& operator=(const ActingUser&) = delete;
    // False when either switch was refused. The caller has to check it before relying on the other
    // user's rights.
    bool acting() const { return acting_; }

private:
    uid_t uid_;
    gid_t gid_;
    bool acting_ = false;
};

} // namespace

// Each private slot is a test, or the data table of one: Qt Test runs a slot ending in _data first
// and then the slot of the same name once for each row. There are no fields, so whatever a test
// needs is built inside it.
class StoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstRunCreatesTheEightValues();
    void existingFixedValuesAreNeverOverwritten_data();
    void existingFixedValuesAreNeverOverwritten();
    void everyLanguageKeepsItsNumberThroughTheStore();
    void languageOutOfRangeLoadsAsEnglishAndIsSavedAsEnglish_data();
    void languageOutOfRangeLoadsAsEnglishAndIsSavedAsEnglish();
    void storedValuesLoadByTheReadingRules_data();
    void storedValuesLoadByTheReadingRules();
    void wrongTypeOrSizeStopsTheLoad_data();
    void wrongTypeOrSizeStopsTheLoad();
    void storeInAnUnwritablePlaceFailsAndWritesNothing_data();
    void storeInAnUnwritablePlaceFailsAndWritesNothing();
    void lockThatCannotBeMadeIsNoOtherInstance();
    void unusableStoreIsKeptByteForByte_data();
    void unusableStoreIsKeptByteForByte();
    void keptCopiesOfUnusableStoresNeverReplaceEachOther();
    void storeTheUserCannotWriteIsNotOpened();
    void otherKeysAndValuesSurviveSavesUntouched();
    void symbolicLinkToTheStoreStaysALink();
    void linkedStoresShareOneLock();
    void userFilesNamedLikeTemporariesSurviveSaves_data();
    void userFilesNamedLikeTemporariesSurviveSaves();
    void nextSaveRemovesOnlyTheTemporaryTheLockRecords_data();
    void nextSaveRemovesOnlyTheTemporaryTheLockRecords();
    void lockLiesWhereTheUserAskedForFiles_data();
    void lockLiesWhereTheUserAskedForFiles();
    void storeThatIsNotARegularFileCreatesNothing_data();
    void storeThatIsNotARegularFileCreatesNothing();
    void danglingLinkGetsItsTargetCreated_data();
    void danglingLinkGetsItsTargetCreated();
    void savesWhereTheModeCannotBeKept();
    void storeHeldByAnotherInstanceFailsAfterTheWait();
    void saveStopsAtTheFirstValueThatCannotBeWritten_data();
    void saveStopsAtTheFirstValueThatCannotBeWritten();

    // From here on no form is built: the tests work on RegFile and Registry directly.
    void everyTypeAndSizeSurvivesARoundTrip_data();
    void everyTypeAndSizeSurvivesARoundTrip();
    void writtenValuesReadBackExactly_data();
    void writtenValuesReadBackExactly();
    void keyThatIsNotOpenHasNoValuesAndTakesNoWrites();
    void writeThatWouldOutgrowTheStoreFails();
};

void StoreTest::firstRunCreatesTheEightValues()
{
    // The form keeps using these dialogs through the pointer it is given, so they are declared
    // before it and outlive it.
    ScriptedDialogs dialogs;
    TestEnvironment env;
    // Building the form is the whole test action. No panel is clicked, so everything checked below
    // was written by the start alone.
    TForm1 form(&dialogs);

    QCOMPARE(errorsShown(dialogs), QStringList());
    // Checks the raw bytes, since the parser might also accept other line ends or spacing than the
    // ones written here.
    QVERIFY(env.storeText().startsWith("Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n"));
    const std::optional<RegFile::Key> key = storedKey(env);
    QVERIFY(key);
    QList<RegFile::Value> values;
    // A key's entries also hold lines that are not values, and those have no entry.value. They are
    // skipped so that the list can be compared as a whole.
    for (const RegFile::Entry& entry : key->entries) {
        if (entry.value)
            values.append(*entry.value);
    }
    // The lists are compared in order, so this fixes the order of writing as well as the defaults:
    // a separator that is switched on and is one space, the extension Jpg, and language 0, which
    // is English.
    const QList<RegFile::Value> expected = {
        value("DisplayName", RegFile::RegSz, text("Varnex")),
        value("Version", RegFile::RegSz, text("2.0")),
        value("SiteURL", RegFile::RegSz, text(BuildInfo::homePage)),
        value("Dir", RegFile::RegSz, text(QCoreApplication::applicationDirPath().toUtf8())),
        value("Ext", RegFile::RegSz, text("Jpg")),
        value("SeparatorEnable", RegFile::RegDword, dword(1)),
        value("Separator", RegFile::RegSz, text(" ")),
        value("Language", RegFile::RegDword, dword(0)),
    };
    QCOMPARE(values, expected);
    // Neither a temporary nor a kept copy is left beside the store. The lock file does stay behind
    // after the save, but in the runtime folder.
    QCOMPARE(filesBeside(env.storePath()), QStringList({u"Varnex.reg"_s}));
    QCOMPARE(filesIn(env.runtimeFolder()), QStringList({lockName(env.storePath())}));
}

void StoreTest::existingFixedValuesAreNeverOverwritten_data()
{
    // The column line is the value as the file spells it, and stored is the same value decoded.
    // Both are checked, so a rewrite that keeps the meaning but changes the spelling fails too.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<RegFile::Value>("stored");
    QTest::newRow("DisplayName, another text")
        << QByteArray("\"DisplayName\"=\"Something else\"") << QByteArray("DisplayName")
        << value("DisplayName", RegFile::RegSz, text("Something else"));
    // A first start writes Version as text. An integer in its place shows that the name alone
    // decides, whatever type the value has.
    QTest::newRow("Version, an integer") << QByteArray("\"Version\"=dword:00000007") << QByteArray("Version")
                                         << value("Version", RegFile::RegDword, dword(7));
    // A value with no data still counts as existing.
    QTest::newRow("SiteURL, empty binary")
        << QByteArray("\"SiteURL\"=hex:") << QByteArray("SiteURL") << value("SiteURL", RegFile::RegBinary, {});
}

void StoreTest::existingFixedValuesAreNeverOverwritten()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    QFETCH(RegFile::Value, stored);
    ScriptedDialogs dialogs;
    TestEnvironment env;
    // The store is filled before the form is built, because the start is the first moment at which
    // the value could be overwritten.
    env.writeStoreValues(line);
    {
        // The form lives in a block of its own so that the first run is over before the second
        // starts. The click saves the settings, which gives the program a second chance to touch
        // the value, and the form built after the block gives it a third.
        TForm1 form(&dialogs);
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("RusPanel")), Qt::LeftButton);
    }
    TForm1 again(&dialogs);

    QCOMPARE(errorsShown(dialogs), QStringList());
    QCOMPARE(storedValue(env, name), stored);
    // The raw line, line end included, has to be there unchanged.
    QVERIFY(env.storeText().contains(line + "\r\n"));
}

// Each language is stored as its designed number, and a start finds it again under that number.
void StoreTest::everyLanguageKeepsItsNumberThroughTheStore()
{
    // The loop below uses storedLanguageNumber both to write and to check, so it would still pass
    // if two languages swapped numbers. These two lines pin the numbers themselves.
    QCOMPARE(storedLanguageNumber(InterfaceLanguage::English), 0);
    QCOMPARE(storedLanguageNumber(InterfaceLanguage::Russian), 1);
    for (const InterfaceLanguage language : InterfaceLanguages) {
        const auto number = static_cast<quint32>(storedLanguageNumber(language));
        ScriptedDialogs dialogs;
        TestEnvironment env;
        // Written as eight hexadecimal digits, so 1 becomes 00000001.
        env.writeStoreValues("\"Language\"=dword:" + QByteArray::number(number, 16).rightJustified(8, '0'));
        TForm1 form(&dialogs);
        QCOMPARE(form.Language, language);
        // Saves what was just loaded, so the number makes a full circle: from the file to the form
        // and back to the file.
        form.SaveSettings();
        QCOMPARE(errorsShown(dialogs), QStringList());
        QCOMPARE(storedValue(env, "Language"), value("Language", RegFile::RegDword, dword(number)));
    }
}

void StoreTest::languageOutOfRangeLoadsAsEnglishAndIsSavedAsEnglish_data()
{
    QTest::addColumn<quint32>("stored");
    QTest::newRow("5") << 5u;
    // The first number past the two languages, 0 and 1.
    QTest::newRow("2") << 2u;
    // A REG_DWORD has no sign, so -1 is stored with all 32 bits set.
    QTest::newRow("-1") << 0xFFFFFFFFu;
}

void StoreTest::languageOutOfRangeLoadsAsEnglishAndIsSavedAsEnglish()
{
    QFETCH(quint32, stored);
    ScriptedDialogs dialogs;
    TestEnvironment env;
    env.writeStoreValues("\"Language\"=dword:" + QByteArray::number(stored, 16).rightJustified(8, '0'));
    // Starts as Russian so that English afterwards can only come from LoadSettings. Starting with
    // English would hide a load that leaves the variable alone.
    InterfaceLanguage language = InterfaceLanguage::Russian;
    LoadSettings(language);
    QCOMPARE(language, InterfaceLanguage::English);
    // Loading corrects the language in memory only, and the file still holds the number it had.
    QCOMPARE(storedValue(env, "Language"), value("Language", RegFile::RegDword, dword(stored)));

    TForm1 form(&dialogs);
    QCOMPARE(form.Language, InterfaceLanguage::English);
    // English is already in force here, yet choosing it has to leave 0 in the store in place of
    // the number that was out of range.
    form.EngLanguage();
    QCOMPARE(errorsShown(dialogs), QStringList());
    QCOMPARE(storedValue(env, "Language"), value("Language", RegFile::RegDword, dword(0)));
}

void StoreTest::storedValuesLoadByTheReadingRules_data()
{
    // lines is put into the program's section as it stands, setting names the variable to look at,
    // and loaded is the expected value, in the same QVariant type that the test reads out.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("loaded");
    QTest::newRow("empty Separator") << QByteArray("\"Separator\"=\"\"") << "Separator" << QVariant(QString());
    // hex(4) is the type of an integer, but with no bytes there is nothing of the wrong type to
    // read. Four bytes of this type would stop the load, as the row "Dir as an integer" of the
    // next test shows.
    QTest::newRow("size 0 of another type reads as empty text")
        << QByteArray("\"Separator\"=hex(4):") << "Separator" << QVariant(QString());
    // The data of a REG_EXPAND_SZ is UTF-16 with the low byte first: 25,00 is the percent sign,
    // 48,00 is H, and the last pair is the NUL. The text of a REG_SZ is UTF-8, one byte for each
    // of these letters.
    QTest::newRow("REG_EXPAND_SZ is not expanded")
        << QByteArray("\"Dir\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,2f,00,78,00,00,00") << "Dir"
        << QVariant(QStringLiteral("%HOME%/x"));
    // 42,6d,70 is Bmp. The x and y after the NUL are dropped.
    QTest::newRow("text ends at its first NUL")
        << QByteArray("\"Ext\"=hex(1):42,6d,70,00,78,79,00") << "Ext" << QVariant(QStringLiteral("Bmp"));
    // 50,6e,67 is Png. Without a NUL the text ends where the data ends.
    QTest::newRow("text without a NUL") << QByteArray("\"Ext\"=hex(1):50,6e,67") << "Ext"
                                        << QVariant(QStringLiteral("Png"));
    QTest::newRow("a longer Separator loads whole")
        << QByteArray("\"Separator\"=\"--\"") << "Separator" << QVariant(QStringLiteral("--"));
    // A backslash stands before each quote and each backslash in the file. Undone pair by pair,
    // the four leading backslashes become two, and the three before x become one backslash and a
    // quote.
    QTest::newRow("nested quotes and backslashes")
        << QByteArray(R"("Dir"="\\\\srv\\\"x\"\\")") << "Dir" << QVariant(QStringLiteral(R"(\\srv\"x"\)"));
    QTest::newRow("UTF-8 text") << QByteArray("\"Dir\"=\"/home/\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE\"") << "Dir"
                                << QVariant(QStringLiteral("/home/Фото"));
    // EF BB BF is U+FEFF in UTF-8. At the start of a value it is text and must not be dropped as a
    // byte order mark.
    QTest::newRow("text beginning with U+FEFF")
        << QByteArray("\"Separator\"=\"\xEF\xBB\xBF\"") << "Separator" << QVariant(QStringLiteral("\uFEFF"));
    // The same in UTF-16: ff,fe comes twice, followed by 62,00 for b. A decoder that takes the
    // first pair for a byte order mark would return one character too few.
    QTest::newRow("REG_EXPAND_SZ beginning with U+FEFF")
        << QByteArray("\"Ext\"=hex(2):ff,fe,ff,fe,62,00,00,00") << "Ext" << QVariant(QStringLiteral("\uFEFF\uFEFFb"));
    // The literal is split after \xBF because the E of Ext is a hexadecimal digit and would become
    // part of the escape. If the two names counted as one, the file would hold a duplicate and
    // could not be parsed at all.
    QTest::newRow("a name beginning with U+FEFF is another name") << QByteArray("\"\xEF\xBB\xBF"
                                                                                "Ext\"=\"Png\"\r\n\"Ext\"=\"Gif\"")
                                                                  << "Ext" << QVariant(QStringLiteral("Gif"));
    // A backslash at the end of a line carries the list on to the next. The bytes are 2f,00 for
    // the slash, 61,00 for a, and the NUL.
    QTest::newRow("continued hex list") << QByteArray("\"Dir\"=hex(2):2f,00,\\\r\n  61,00,\\\r\n  00,00") << "Dir"
                                        << QVariant(QStringLiteral("/a"));
    QTest::newRow("value names compare without case")
        << QByteArray("\"dIR\"=\"/x\"") << "Dir" << QVariant(QStringLiteral("/x"));
    QTest::newRow("comments and blank lines")
        << QByteArray("; kept\r\n\r\n\"Ext\"=\"Gif\"") << "Ext" << QVariant(QStringLiteral("Gif"));
    // Fewer than eight digits are accepted. Nine are not, even if the number is small, as the
    // table of unusable stores shows.
    QTest::newRow("short dword digits") << QByteArray("\"Language\"=dword:1") << "Language" << QVariant(1);
    // The missing high byte counts as zero, so 01,00,00 reads as 1.
    QTest::newRow("REG_DWORD of 3 bytes") << QByteArray("\"Language\"=hex(4):01,00,00") << "Language" << QVariant(1);
    QTest::newRow("REG_DWORD of 0 bytes")
        << QByteArray("\"SeparatorEnable\"=hex(4):") << "SeparatorEnable" << QVariant(false);
    // 80000000 is the smallest number of a signed 32-bit integer, so a test for "greater than 0"
    // would get this row wrong.
    QTest::newRow("any integer but 0 is true")
        << QByteArray("\"SeparatorEnable\"=dword:80000000") << "SeparatorEnable" << QVariant(true);
    QTest::newRow("0 is false") << QByteArray("\"SeparatorEnable\"=dword:00000000") << "SeparatorEnable"
                                << QVariant(false);
}

void StoreTest::storedValuesLoadByTheReadingRules()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, setting);
    QFETCH(QVariant, loaded);
    TestEnvironment env;
    env.writeStoreValues(lines);
    // English is also what a language that was not loaded would leave, so the rows for Language
    // expect 1.
    InterfaceLanguage language = InterfaceLanguage::English;
    // LoadSettings is called without the form, which would turn the exception into a dialog.
    // Catching it here puts its message into the test's failure.
    try {
        LoadSettings(language);
    } catch (const ERegistryException& error) {
        QFAIL(qPrintable(error.message()));
    }
    // Four of the settings are globals, while the language comes back through the reference. A
    // setting name that is not listed falls through to SeparatorEnable, so a new row for another
    // setting needs a branch here.
    const QVariant actual = setting == u"Dir"_s         ? QVariant(Dir)
                            : setting == u"Ext"_s       ? QVariant(Ext)
                            : setting == u"Separator"_s ? QVariant(Separator)
                            : setting == u"Language"_s  ? QVariant(storedLanguageNumber(language))
                                                        : QVariant(SeparatorEnable);
    QCOMPARE(actual, loaded);
    // Loading must not tidy up or rewrite the lines it has read.
    QVERIFY(env.storeText().contains(lines));
}

void StoreTest::wrongTypeOrSizeStopsTheLoad_data()
{
    // The two messages tell two checks apart. Reading an integer first fails on data of more than
    // 4 bytes ("Failed to get data"), and then on a wrong type ("Invalid data type").
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("Language as text \"1\"") << QByteArray("\"Language\"=\"1\"") << "Invalid data type for 'Language'";
    // The closing NUL makes "123" exactly 4 bytes, so it passes the size check and fails on its
    // type.
    QTest::newRow("Language as text \"123\", 4 bytes")
        << QByteArray("\"Language\"=\"123\"") << "Invalid data type for 'Language'";
    // One character more makes 5 bytes, and the size check fails before the type is looked at.
    QTest::newRow("Language as text \"1234\", 5 bytes")
        << QByteArray("\"Language\"=\"1234\"") << "Failed to get data for 'Language'";
    // The type is right here, so only the size can be at fault.
    QTest::newRow("REG_DWORD of 9 bytes")
        << QByteArray("\"Language\"=hex(4):01,00,00,00,00,00,00,00,00") << "Failed to get data for 'Language'";
    // A single byte is small enough for an integer, which leaves the type as the reason.
    QTest::newRow("SeparatorEnable as binary")
        << QByteArray("\"SeparatorEnable\"=hex:01") << "Invalid data type for 'SeparatorEnable'";
    QTest::newRow("Dir as an integer") << QByteArray("\"Dir\"=dword:00000001") << "Invalid data type for 'Dir'";
    QTest::newRow("Ext as REG_QWORD") << QByteArray("\"Ext\"=hex(b):01,00,00,00,00,00,00,00")
                                      << "Invalid data type for 'Ext'";
    QTest::newRow("Separator as REG_MULTI_SZ")
        << QByteArray("\"Separator\"=hex(7):5f,00,00,00,00,00") << "Invalid data type for 'Separator'";
}

void StoreTest::wrongTypeOrSizeStopsTheLoad()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, message);
    ScriptedDialogs dialogs;
    TestEnvironment env;
    env.writeStoreValues(line);
    TForm1 form(&dialogs);

    // Exactly one error for the whole start: the load ends at the value it cannot read and does
    // not go on to report others.
    QCOMPARE(errorsShown(dialogs), QStringList({message}));
    QVERIFY(env.storeText().contains(line + "\r\n"));
    // The fixed values are written all the same, so the failed load does not mean that the store
    // could not be used.
    QCOMPARE(storedValue(env, "DisplayName"), value("DisplayName", RegFile::RegSz, text("Varnex")));
}

void StoreTest::storeInAnUnwritablePlaceFailsAndWritesNothing_data()
{
    QTest::addColumn<bool>("storeIsAFolder");
    QTest::newRow("config home below a regular file") << false;
    QTest::newRow("store path is a folder") << true;
}

void StoreTest::storeInAnUnwritablePlaceFailsAndWritesNothing()
{
    QFETCH(bool, storeIsAFolder);
    ScriptedDialogs dialogs;
    TestEnvironment env;
    QTemporaryDir place;
    const QString blocker = place.filePath(QStringLiteral("blocker"));
    if (storeIsAFolder) {
        // The environment is changed before the form is built, because the start already looks for
        // the store.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(place.path()));
        // Makes a folder under the store's own name, so the path exists but cannot be read as a
        // file.
        QVERIFY(QDir().mkpath(env.storePath()));
    } else {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("a regular file") > 0);
        file.close();
        // No folder can be made below a regular file, whoever asks. Permission bits would not stop
        // a test that runs as root.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));
    }
    TForm1 form(&dialogs);
    QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("EngPanel")), Qt::LeftButton);

    // Two attempts, two errors: the start stops at DisplayName, its first value, and the save
    // after the click stops at Dir, the first value of a save. Nothing is reported for the values
    // that would have followed.
    QCOMPARE(errorsShown(dialogs),
             QStringList({u"Failed to set data for 'DisplayName'"_s, u"Failed to set data for 'Dir'"_s}));
    // The detail names the obstacle: something that is there but is no readable file, or a file
    // that cannot be made.
    const QString why = storeIsAFolder ? u"The settings file %1 cannot be read."_s
                                       : u"The settings file %1 cannot be written."_s;
    for (const ScriptedDialogs::Shown& shown : dialogs.shown)
        QCOMPARE(shown.detail, why.arg(Registry::defaultFilePath()));
    if (storeIsAFolder) {
        QCOMPARE(QDir(env.storePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(filesBeside(env.storePath()), QStringList({u"Varnex.reg"_s}));
        // Not even a lock file is made for a store that cannot be a file.
        QCOMPARE(filesIn(env.runtimeFolder()), QStringList());
    } else {
        QCOMPARE(QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({u"blocker"_s}));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("a regular file"));
    }
}

// Without a private runtime folder the lock lies beside the store; where it cannot be made
// there, no other instance is to blame.
void StoreTest::lockThatCannotBeMadeIsNoOtherInstance()
{
    ScriptedDialogs dialogs;
    TestEnvironment env;
    // A runtime folder that others may write to does not count as private, which moves the lock
    // beside the store.
    QVERIFY(::chmod(QFile::encodeName(env.runtimeFolder()).constData(), 0777) == 0);
    // A folder under the lock's name keeps the lock file from being made. This call also makes the
    // folder the store goes in.
    QVERIFY(QDir().mkpath(env.storePath() + u".lock"_s));
    TForm1 form(&dialogs);

    QVERIFY(!errorsShown(dialogs).isEmpty());
    // The detail speaks of a file that cannot be written. A store in use by another instance has a
    // message of its own, which must not appear here.
    for (const ScriptedDialogs::Shown& shown : dialogs.shown)
        QCOMPARE(shown.detail, u"The settings file %1 cannot be written."_s.arg(Registry::defaultFilePath()));
}

void StoreTest::unusableStoreIsKeptByteForByte_data()
{
    // header and key are valid pieces, and the rows for truncated or malformed files combine them
    // with one defect each, so that the defect is what makes the parser refuse the file.
    const QByteArray header = "Windows Registry Editor Version 5.00\r\n\r\n";
    const QByteArray key = "[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n";
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("replaced"); // false: a file that cannot be read in full, left as it is
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("zeros") << QByteArray(4096, '\0') << true;
    QTest::newRow("missing header") << key + "\"Ext\"=\"Jpg\"\r\n" << true;
    QTest::newRow("older format") << "REGEDIT4\r\n\r\n" + key << true;
    QTest::newRow("truncated in a text") << header + key + "\"Dir\"=\"/home/us" << true;
    // The file ends where the backslash promises another line.
    QTest::newRow("truncated after a continuation") << header + key + "\"Dir\"=hex(2):2f,00,\\\r\n" << true;
    QTest::newRow("truncated in a section") << header + "[HKEY_CURRENT_USER\\SOFT" << true;
    // The single backslash before P is not one of the escapes the format knows. A path has to be
    // written with doubled backslashes.
    QTest::newRow("unknown escape") << header + key + "\"Dir\"=\"C:\\Photos\"\r\n" << true;
    QTest::newRow("quote inside a text") << header + key + "\"Dir\"=\"a\"b\"\r\n" << true;
    // The number is only 1, but nine digits are one more than a dword can have.
    QTest::newRow("nine dword digits") << header + key + "\"Language\"=dword:000000001\r\n" << true;
    QTest::newRow("odd hex digits") << header + key + "\"Ext\"=hex:4,a\r\n" << true;
    QTest::newRow("value outside a section") << header + "\"Ext\"=\"Jpg\"\r\n" + key << true;
    // Names compare without case, so EXT is Ext a second time.
    QTest::newRow("duplicate value") << header + key + "\"Ext\"=\"Jpg\"\r\n\"EXT\"=\"Png\"\r\n" << true;
    QTest::newRow("duplicate section") << header + key + key << true;
    // In this format a minus sign in place of the data asks for a deletion. A store holds values,
    // not instructions, so such a file counts as unusable.
    QTest::newRow("deletion of a value") << header + key + "\"Ext\"=-\r\n" << true;
    QTest::newRow("deletion of a key") << header + "[-HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n" << true;
    // A text of 3 MiB without its closing quote. The file is still small enough to be read in
    // full, so it is copied and replaced like the others.
    QTest::newRow("enormous line") << header + key + "\"Dir\"=\"" + QByteArray(qsizetype{3} * 1024 * 1024, 'a') + "\r\n"
                                   << true;
    // The value alone has as many bytes as the whole store may have, so the file is over the
    // limit. What cannot be read in full cannot be kept as a copy either, and the file is left
    // alone.
    QTest::newRow("larger than the store may be")
        << header + key + "\"Dir\"=\"" + QByteArray(RegFile::MaxFileSize, 'a') + "\"\r\n"
        << false;
    // After the byte order mark FF FE come W and the code unit D800, the first half of a surrogate
    // pair without its second. The size is given because the bytes contain zeros.
    QTest::newRow("UTF-16 with a lone surrogate") << QByteArray("\xFF\xFE"
                                                                "W\0\x00\xD8",
                                                                6)
                                                  << true;
    // Puts the mark FF FE in front and copies the code units as they lie in memory, which fits
    // that mark on a little-endian machine. Each code unit takes two bytes.
    const auto utf16 = [](const QString& text) {
        return "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    const QString utf16Header = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                               "[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n");
    // Everything around the value is valid, so the test fails if a decoder quietly puts a
    // replacement character in place of D800: the kept settings would then differ from the file.
    QTest::newRow("UTF-16 with a lone surrogate in a value")
        << utf16(utf16Header + QStringLiteral("\"Other\"=\"a") + QChar(0xD800) + QStringLiteral("b\"\r\n")) << true;
    // A comment holds no setting, but its text has to decode as well, or it could not be written
    // back as it was.
    QTest::newRow("UTF-16 with a lone low surrogate in a comment")
        << utf16(utf16Header + QStringLiteral(";") + QChar(0xDC00) + QStringLiteral("\r\n\"Ext\"=\"Png\"\r\n")) << true;
}

// A file that cannot be used is reported by its name. One the program may replace is, by the
// first save, once what it held is kept beside it byte for byte; the settings then work.
void StoreTest::unusableStoreIsKeptByteForByte()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, replaced);
    ScriptedDialogs dialogs;
    TestEnvironment env;
    env.writeStore(contents);
    // Makes sure that the row really is a store the parser refuses. Otherwise the checks below
    // would be about an ordinary save.
    QVERIFY(!RegFile::parse(contents));
    const QString copy = env.storePath() + u".bak"_s;
    {
        TForm1 form(&dialogs);
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("RusPanel")), Qt::LeftButton);
    }
    const QString shownPath = env.storePath();
    if (!replaced) {
        // The start and the click each fail at their first value, as with any store that cannot be
        // used.
        QCOMPARE(errorsShown(dialogs),
                 QStringList({u"Failed to set data for 'DisplayName'"_s, u"Failed to set data for 'Dir'"_s}));
        // In the language in force: English until the switch to Russian.
        QCOMPARE(dialogs.shown.front().detail, u"The settings file %1 cannot be read."_s.arg(shownPath));
        QCOMPARE(dialogs.shown.back().detail, u"Файл настроек %1 не удаётся прочитать."_s.arg(shownPath));
        QCOMPARE(env.storeText(), contents);
        QCOMPARE(filesBeside(env.storePath()), QStringList({u"Varnex.reg"_s}));
        return;
    }
    QCOMPARE(errorsShown(dialogs), QStringList());
    // One warning for the two saves of the start and the click: the first save replaces the file,
    // and the second finds a good store.
    QCOMPARE(dialogs.count(ScriptedDialogs::Shown::Warning), 1);
    // An empty file gets a wording of its own, although it is handled like the other unusable
    // ones.
    const QString why = contents.isEmpty()
                            ? u"The settings file %1 is empty."_s.arg(shownPath)
                            : u"The settings file %1 is not in the format the program reads."_s.arg(shownPath);
    QCOMPARE(dialogs.shown.front().kind, ScriptedDialogs::Shown::Warning);
    QCOMPARE(dialogs.shown.front().text,
             why + u" The settings were written to it afresh; what it held is kept in %1."_s.arg(copy));
    QCOMPARE(fileText(copy), contents);
    // A single copy and no temporary: the second save must not make another .bak file.
    QCOMPARE(filesBeside(env.storePath()), QStringList({u"Varnex.reg"_s, u"Varnex.reg.bak"_s}));
    QCOMPARE(storedValue(env, "DisplayName"), value("DisplayName", RegFile::RegSz, text("Varnex")));
    // The click chose Russian, so 1 shows that settings are saved normally after the replacement.
    QCOMPARE(storedValue(env, "Language"), value("Language", RegFile::RegDword, dword(1)));

    // The next start finds its settings, and tells of nothing.
    dialogs.clear();
    TForm1 again(&dialogs);
    QCOMPARE(again.Language, InterfaceLanguage::Russian);
    QCOMPARE(dialogs.shown.size(), 0);
    QCOMPARE(fileText(copy), contents);
}

// A copy kept before is never written over: the next free name takes the new one.
void StoreTest::keptCopiesOfUnusableStoresNeverReplaceEachOther()
{
    ScriptedDialogs dialogs;
    TestEnvironment env;
    const QString first = env.storePath() + u".bak"_s;
    env.writeStore("not a store");
    // Takes the first name a copy would get. The store is written before this, since writeFile
    // makes no folders.
    QVERIFY(writeFile(first, "kept before"));
    TForm1 form(&dialogs);
    QCOMPARE(errorsShown(dialogs), QStringList());
    QCOMPARE(fileText(first), QByteArray("kept before"));
    // Counting starts at 2: the name after .bak is .bak-2.
    QCOMPARE(fileText(env.storePath() + u".bak-2"_s), QByteArray("not a store"));
    QVERIFY(dialogs.last().text.endsWith(u"is kept in %1.bak-2."_s.arg(env.storePath())));
    // The store has been written afresh and parses again.
    QVERIFY(storedKey(env));
}

void StoreTest::storeTheUserCannotWriteIsNotOpened()
{
    ScriptedDialogs dialogs;
    TestEnvironment env;
    env.writeStoreForFolder("\"Ext\"=\"Bmp\"\r\n\"Language\"=dword:00000001\r\n\"Separator\"=\"_\"\r\n");
    const QByteArray path = QFile::encodeName(env.storePath());
    const QByteArray folder = QFile::encodeName(QFileInfo(env.storePath()).path());
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    // Takes the write permission from the file but not from its folder. A save that puts a new
    // file in its place would therefore still succeed.
    QVERIFY(::chmod(path.constData(), 0444) == 0);

    // Root may write any file, so the program runs as a user who may not: nobody, owning the
    // folders (a replace needs only them) and the read-only file.
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (uid == 0) {
        // getpwnam returns memory that later calls may overwrite, so the two ids are copied out at
        // once.
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("running as root and there is no user 'nobody' to run the program as");
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        // The new owner must be able to enter these folders and make files in them. Without that
        // the program could fail for a reason other than the read-only file.
        for (const QByteArray& owned : {configHome, folder, path, QFile::encodeName(env.runtimeFolder())})
            QVERIFY(::chown(owned.constData(), uid, gid) == 0);
    }
    // Taken after the change of owner, so that the comparison at the end shows what the program
    // did and not what the test prepared.
    struct stat before {};
    QVERIFY(::stat(path.constData(), &before) == 0);
    const QByteArray contents = env.storeText();
    {
        // The block ends before the final checks, so they run under the test's own user again.
        // Leaving early through QSKIP also runs the destructor.
        const ActingUser user(uid, gid);
        if (!user.acting())
            QSKIP("running as root and cannot act as the user 'nobody'");
        // AT_EACCESS asks for the effective ids. The plain check uses the real ones, which are
        // still root's here. The pair of checks proves the setting: the folder may be written, the
        // file may not.
        QVERIFY(::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) == 0);
        QVERIFY(::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0);

        TForm1 form(&dialogs);
        // The file holds language 1, but a store that may not be written is not opened at all, so
        // none of its settings reach the form.
        QCOMPARE(form.Language, InterfaceLanguage::English);
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QString());
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Шаблон"));
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("EngPanel")), Qt::LeftButton);
    }

    QCOMPARE(errorsShown(dialogs),
             QStringList({u"Failed to set data for 'DisplayName'"_s, u"Failed to set data for 'Dir'"_s}));
    for (const ScriptedDialogs::Shown& shown : dialogs.shown)
        QCOMPARE(shown.detail, u"The settings file %1 may be read but not written."_s.arg(env.storePath()));
    QCOMPARE(env.storeText(), contents);
    struct stat after {};
    QVERIFY(::stat(path.constData(), &after) == 0);
    // A replaced file would have another inode, and a file written in place another modification
    // time. Together the comparisons rule out both ways of saving.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(filesBeside(env.storePath()), QStringList({u"Varnex.reg"_s}));
}

void StoreTest::otherKeysAndValuesSurviveSavesUntouched()
{
    // Holds what the program itself does not write: types it has no use for, a list wrapped over
    // two lines, text that is not UTF-8, the largest type number, a default value, and a subkey
    // with a Dir of its own. A save has to carry all of it through byte for byte.
    const QByteArray original =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; written by hand\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Corvale]\r\n"
        "\"Other\"=\"kept\"\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n"
        "\"DisplayName\"=\"Varnex\"\r\n"
        "\"Quota\"=hex(b):00,10,00,00,00,00,00,00\r\n"
        "\"Paths\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
        "\"Nothing\"=hex(0):\r\n"
        "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,\\\r\n"
        "  19,1a\r\n"
        "\"Raw\"=hex(1):ff,fe,00\r\n"
        "\"Huge type\"=hex(ffffffff):01\r\n"
        "@=\"default\"\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex\\Sub]\r\n"
        "\"Dir\"=\"not ours\"\r\n"
        "\r\n";
    ScriptedDialogs dialogs;
    TestEnvironment env;
    env.writeStore(original);
    {
        TForm1 form(&dialogs);
        // Two saves, so that a second one also has to put up with what the first wrote. English
        // comes last, which leaves language 0.
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("RusPanel")), Qt::LeftButton);
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("EngPanel")), Qt::LeftButton);
    }
    QCOMPARE(errorsShown(dialogs), QStringList());

    // The saved values go after the key's last value; every other line stays as it was.
    const QByteArray saved = env.storeText();
    // Each piece keeps its \r, and the piece after the last \n is empty. The loop therefore stops
    // one short of the end and puts the \n back on.
    const QList<QByteArray> savedLines = saved.split('\n');
    QByteArray others;
    QList<QByteArray> programLines;
    for (qsizetype i = 0; i + 1 < savedLines.size(); ++i) {
        const QByteArray line = savedLines[i] + '\n';
        // Counted from 0, the original's first 16 lines end with the default value. The seven new
        // lines follow as 16 to 22, ahead of the blank line that closed the section.
        if (i >= 16 && i < 23)
            programLines.append(line);
        else
            others.append(line);
    }
    QCOMPARE(others, original);
    // Seven lines and not eight, because DisplayName was already there. Dir is among them although
    // the subkey has one: the values of another key do not count.
    QCOMPARE(programLines, QList<QByteArray>({"\"Version\"=\"2.0\"\r\n",
                                              "\"SiteURL\"=\"" + QByteArray(BuildInfo::homePage) + "\"\r\n",
                                              "\"Dir\"=\"" + QCoreApplication::applicationDirPath().toUtf8() + "\"\r\n",
                                              "\"Ext\"=\"Jpg\"\r\n", "\"SeparatorEnable\"=dword:00000001\r\n",
                                              "\"Separator\"=\" \"\r\n", "\"Language\"=dword:00000000\r\n"}));
}

void StoreTest::symbolicLinkToTheStoreStaysALink()
{
    ScriptedDialogs dialogs;
    TestEnvironment env;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("settings.reg"));
    env.writeStoreValues("\"Ext\"=\"Png\"");
    // Moves the store away and puts a link in its place, as a user does who keeps the file
    // somewhere else.
    QVERIFY(QFile::rename(env.storePath(), target));
    QVERIFY(QFile::link(target, env.storePath()));

    TForm1 form(&dialogs);
    form.RusLanguage();

    QCOMPARE(errorsShown(dialogs), QStringList());
    // A save that renamed its new file onto the store's path would leave a regular file here. The
    // link has to be followed and its target replaced.
    QCOMPARE(QFileInfo(env.storePath()).symLinkTarget(), target);
    QCOMPARE(storedValue(env, "Language"), value("Language", RegFile::RegDword, dword(1)));
    // Neither the lock nor a temporary is left in the folder of the real file.
    QCOMPARE(filesIn(elsewhere.path()), QStringList({u"settings.reg"_s}));
    QCOMPARE(filesBeside(env.storePath()), QStringList({u"Varnex.reg"_s}));
}

// Two users of one store through links in their own config folders: one lock for both, so
// the temporary a save records there is only ever one of a save that held that lock. The lock
// lies in neither config folder nor beside the real file.
void StoreTest::linkedStoresShareOneLock()
{
    ScriptedDialogs dialogs;
    TestEnvironment env;
    QTemporaryDir elsewhere;
    QTemporaryDir otherConfig;
    const QString target = elsewhere.filePath(QStringLiteral("settings.reg"));
    const QString otherStore = otherConfig.filePath(QStringLiteral("Corvale/Varnex.reg"));
    env.writeStoreValues("\"Ext\"=\"Png\"");
    QVERIFY(QFile::rename(env.storePath(), target));
    QVERIFY(QFile::link(target, env.storePath()));
    QVERIFY(QDir().mkpath(QFileInfo(otherStore).path()));
    QVERIFY(QFile::link(target, otherStore));

    Registry registry;
    // An open key holds the store's lock until CloseKey. The argument false means that a missing
    // key is not to be created.
    QVERIFY(registry.OpenKey(QString::fromLatin1(StoreKeyPath), false));
    // With a wait of 0 the attempt returns at once. It goes through the other link, so it fails
    // only if both links lead to the same lock.
    QVERIFY2(!RegFile::StoreLock::acquire(otherStore, std::chrono::milliseconds(0)),
             "the other link's user could save while the store is locked");
    registry.CloseKey();
    // Shows that it was the open key that stood in the way. The lock taken here is given up again
    // at the end of the statement.
    QVERIFY(RegFile::StoreLock::acquire(otherStore, std::chrono::milliseconds(0)));
    QCOMPARE(filesBeside(env.storePath()), QStringList({u"Varnex.reg"_s}));
    QCOMPARE(filesBeside(otherStore), QStringList({u"Varnex.reg"_s}));
    QCOMPARE(filesIn(elsewhere.path()), QStringList({u"settings.reg"_s}));
}

void StoreTest::userFilesNamedLikeTemporariesSurviveSaves_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("beside the store") << false;
    QTest::newRow("beside a linked store's real file") << true;
}

// Files of the user's that look like a save's temporaries are the user's: only a name the
// program recorded for its own save is ever removed.
void StoreTest::userFilesNamedLikeTemporariesSurviveSaves()
{
    QFETCH(bool, linked);
    ScriptedDialogs dialogs;
    TestEnvironment env;
    QTemporaryDir repository;
    env.writeStoreValues("\"Ext\"=\"Png\"");
    QString realFile = env.storePath();
    if (linked) {
        realFile = repository.filePath(QStringLiteral("Varnex.reg"));
        QVERIFY(QFile::rename(env.storePath(), realFile));
        QVERIFY(QFile::link(realFile, env.storePath()));
    }
    const QString folder = QFileInfo(realFile).path();
    // Both names have the form of a save's temporary: a dot, the store's name, .tmp- and six
    // characters. The second is also what an unfilled mkstemp template looks like.
    const QStringList userFiles = {u".Varnex.reg.tmp-abc123"_s, u".Varnex.reg.tmp-XXXXXX"_s};
    for (const QString& name : userFiles)
        QVERIFY(writeFile(folder + u'/' + name, "mine: " + name.toUtf8()));

    // Three starts with two clicks each give a cleanup many occasions to remove the files by
    // mistake. The last click leaves English.
    for (int save = 0; save < 3; ++save) {
        TForm1 form(&dialogs);
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("RusPanel")), Qt::LeftButton);
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("EngPanel")), Qt::LeftButton);
    }

    QCOMPARE(errorsShown(dialogs), QStringList());
    QCOMPARE(storedValue(env, "Language"), value("Language", RegFile::RegDword, dword(0)));
    QCOMPARE(storedValue(env, "Ext"), value("Ext", RegFile::RegSz, text("Png")));
    for (const QString& name : userFiles)
        QCOMPARE(fileText(folder + u'/' + name), "mine: " + name.toUtf8());
    // The list is copied because << would change it. The expected order is that of filesIn:
    // without regard to case, abc123 comes before XXXXXX, and names with a dot come before the
    // store.
    QCOMPARE(filesIn(folder), QStringList(userFiles) << u"Varnex.reg"_s);
}

// What stands at the recorded name when the next save comes to clean up.
enum class RecordedEntry { File, Link, Folder, OtherUsersFile };
Q_DECLARE_METATYPE(RecordedEntry)

void StoreTest::nextSaveRemovesOnlyTheTemporaryTheLockRecords_data()
{
    // record is the raw content of the lock file after its lock bytes, entry is the file or folder
    // put in the store's folder, and removed says whether it has to be gone after the save.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("entry"); // relative to the store's folder
    QTest::addColumn<RecordedEntry>("kind");
    QTest::addColumn<bool>("removed");

    const QString temporary = u".Varnex.reg.tmp-Ab12Cd"_s;
    // The line feed at the end marks the record as complete.
    const QByteArray recorded = temporary.toUtf8() + '\n';
    QTest::newRow("the recorded temporary") << recorded << temporary << RecordedEntry::File << true;
    // The same name without its line feed may be the front part of a longer one, so it is not
    // acted on.
    QTest::newRow("a record cut short") << temporary.toUtf8() << temporary << RecordedEntry::File << false;
    // The name and its line feed are right, but a proper record has nothing after them.
    QTest::newRow("a record with more behind it") << recorded + QByteArray(300, 'x') + '\n'
                                                  << temporary << RecordedEntry::File << false;
    // Seven characters follow the last hyphen, where a temporary has six.
    QTest::newRow("a name too long") << QByteArray(".Varnex.reg.tmp-abc1234\n") << u".Varnex.reg.tmp-abc1234"_s
                                     << RecordedEntry::File << false;
    // Six characters this time, but a temporary's are letters and digits, without dots.
    QTest::newRow("a name with dots") << QByteArray(".Varnex.reg.tmp-ab..cd\n") << u".Varnex.reg.tmp-ab..cd"_s
                                      << RecordedEntry::File << false;
    // The last part would be a proper name. The slash is what rules it out, as in the next row: a
    // record names a file in the folder of the store and nowhere else.
    QTest::newRow("a path into a subfolder") << QByteArray("sub/.Varnex.reg.tmp-abc123\n")
                                             << u"sub/.Varnex.reg.tmp-abc123"_s << RecordedEntry::File << false;
    QTest::newRow("a path out of the folder")
        << QByteArray("../.Varnex.reg.tmp-abc123\n") << u"../.Varnex.reg.tmp-abc123"_s << RecordedEntry::File << false;
    // The record is the parent folder itself. A file in it serves as the witness that nothing
    // there was removed.
    QTest::newRow("the parent folder") << QByteArray("..\n") << u"../kept"_s << RecordedEntry::File << false;
    QTest::newRow("the store itself") << QByteArray("Varnex.reg\n") << u"Varnex.reg"_s << RecordedEntry::File << false;
    QTest::newRow("a link in its place") << recorded << temporary << RecordedEntry::Link << false;
    QTest::newRow("a folder in its place") << recorded << temporary << RecordedEntry::Folder << false;
    QTest::newRow("another user's file in its place")
        << recorded << temporary << RecordedEntry::OtherUsersFile << false;
}

// What the lock file records is checked before anything is removed: a record this program
// could not have written, or one whose name now holds anything but a file of this user's,
// removes nothing. Either way the record is gone after the save.
void StoreTest::nextSaveRemovesOnlyTheTemporaryTheLockRecords()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, entry);
    QFETCH(RecordedEntry, kind);
    QFETCH(bool, removed);
    // Only root may give a file away, so this row is left out for other users.
    if (kind == RecordedEntry::OtherUsersFile && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    TestEnvironment env;
    env.writeStoreValues("\"Ext\"=\"Png\"");
    const QString folder = QFileInfo(env.storePath()).path();
    const QString entryPath = folder + u'/' + entry;
    const QString linkTarget = env.folder() + QStringLiteral("/target");
    // Needed for the rows whose entry lies in a subfolder. For the others the folder already
    // exists.
    QVERIFY(QDir().mkpath(QFileInfo(entryPath).path()));
    // In this row the entry is the store written above. It must not be overwritten with the test's
    // dummy content, and its content is not compared at the end, because the save changes it.
    const bool isStore = entry == u"Varnex.reg"_s;
    if (kind == RecordedEntry::Folder) {
        QVERIFY(QDir().mkpath(entryPath));
    } else if (kind == RecordedEntry::Link) {
        QVERIFY(writeFile(linkTarget, "target"));
        QVERIFY(QFile::link(linkTarget, entryPath));
    } else if (!isStore) {
        QVERIFY(writeFile(entryPath, "entry"));
    }
    // The test runs as root here, so this id is surely another user's.
    if (kind == RecordedEntry::OtherUsersFile)
        QVERIFY(::chown(QFile::encodeName(entryPath).constData(), 65534, 65534) == 0);
    {
        // The block closes the file, and so writes it out, before the registry below opens the
        // lock.
        QFile lock(QFile::decodeName(RegFile::storeLockPath(env.storePath())));
        // After the two bytes the lock takes.
        QVERIFY(lock.open(QIODevice::WriteOnly) && lock.seek(2) && lock.write(record) == record.size());
    }

    // Opening the key takes the lock and writing the value is the save, so the leftover is dealt
    // with in these four lines.
    Registry registry;
    QVERIFY(registry.OpenKey(QString::fromLatin1(StoreKeyPath), false));
    registry.WriteString(QStringLiteral("Dir"), QStringLiteral("saved"));
    registry.CloseKey();

    QCOMPARE(storedValue(env, "Dir"), value("Dir", RegFile::RegSz, text("saved")));
    // exists() follows links, so isSymLink is asked as well. A link that had lost its target would
    // otherwise count as removed.
    QCOMPARE(QFileInfo(entryPath).exists() || QFileInfo(entryPath).isSymLink(), !removed);
    // The link itself survived. This makes sure that the file it points to was not removed or
    // emptied through it.
    if (kind == RecordedEntry::Link)
        QCOMPARE(fileText(linkTarget), QByteArray("target"));
    else if (kind != RecordedEntry::Folder && !isStore && !removed)
        QCOMPARE(fileText(entryPath), QByteArray("entry"));
    // Taking the lock again is the way to read its record. It succeeds without a wait because
    // CloseKey has released the store.
    const std::optional<RegFile::StoreLock> lock = RegFile::StoreLock::acquire(env.storePath(),
                                                                               std::chrono::milliseconds(0));
    QVERIFY(lock);
    QCOMPARE(lock->recordedTemporary(), QByteArray());
}

// The states of the runtime folder. Only the first may hold the lock, and the others send it to
// the folder of the store's link.
enum class RuntimeFolder { Private, Unset, Relative, NotAFolder, OthersMayWrite };
Q_DECLARE_METATYPE(RuntimeFolder)

void StoreTest::lockLiesWhereTheUserAskedForFiles_data()
{
    QTest::addColumn<RuntimeFolder>("runtime");
    QTest::newRow("private runtime folder") << RuntimeFolder::Private;
    QTest::newRow("no runtime folder") << RuntimeFolder::Unset;
    QTest::newRow("a relative runtime folder") << RuntimeFolder::Relative;
    QTest::newRow("a runtime folder that is a file") << RuntimeFolder::NotAFolder;
    QTest::newRow("a runtime folder others may write") << RuntimeFolder::OthersMayWrite;
}

// The store is a link into the user's dotfiles repository. Saves go through, one at a time,
// and make nothing in the repository but the store itself: the lock lies in the private
// runtime folder, or, without one, in the config folder beside the link.
void StoreTest::lockLiesWhereTheUserAskedForFiles()
{
    QFETCH(RuntimeFolder, runtime);
    ScriptedDialogs dialogs;
    TestEnvironment env;
    QTemporaryDir repository;
    const QString target = repository.filePath(QStringLiteral("Varnex.reg"));
    env.writeStoreValues("\"Ext\"=\"Png\"");
    QVERIFY(QFile::rename(env.storePath(), target));
    QVERIFY(QFile::link(target, env.storePath()));
    const QString runtimeFile = env.runtimeFolder() + QStringLiteral("/not-a-folder");
    switch (runtime) {
    case RuntimeFolder::Private:
        break;
    case RuntimeFolder::Unset:
        qunsetenv("XDG_RUNTIME_DIR");
        break;
    case RuntimeFolder::Relative:
        // What a relative path leads to depends on the folder the program was started in, so two
        // instances could end up with different locks.
        qputenv("XDG_RUNTIME_DIR", "runtime");
        break;
    // The braces give the file a scope of its own. Without them the later case label would jump
    // past its initialisation, which does not compile.
    case RuntimeFolder::NotAFolder: {
        QFile file(runtimeFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFile));
        break;
    }
    case RuntimeFolder::OthersMayWrite:
        // Others could remove or replace files in such a folder, so a lock in it would not hold
        // between instances.
        QVERIFY(::chmod(QFile::encodeName(env.runtimeFolder()).constData(), 0777) == 0);
        break;
    }
    const bool inRuntimeFolder = runtime == RuntimeFolder::Private;

    {
        TForm1 form(&dialogs);
        form.RusLanguage();
        const std::optional<RegFile::StoreLock> held = RegFile::StoreLock::acquire(env.storePath(),
                                                                                   std::chrono::milliseconds(0));
        // The save has given the lock back, or it could not be taken here without a wait.
        QVERIFY(held);
        // The second attempt comes from the same process. The lock therefore has to work between
        // two holders inside one process and not only between processes.
        QVERIFY2(!RegFile::StoreLock::acquire(env.storePath(), std::chrono::milliseconds(0)),
                 "a second save could run while the store is locked");
    }

    QCOMPARE(errorsShown(dialogs), QStringList());
    QCOMPARE(storedValue(env, "Language"), value("Language", RegFile::RegDword, dword(1)));
    QCOMPARE(storedValue(env, "Ext"), value("Ext", RegFile::RegSz, text("Png")));
    QCOMPARE(filesIn(repository.path()), QStringList({u"Varnex.reg"_s}));
    // The lock file stays where it was made after its release, so the folder still shows which
    // place was chosen.
    QCOMPARE(filesBeside(env.storePath()),
             inRuntimeFolder ? QStringList({u"Varnex.reg"_s}) : QStringList({u"Varnex.reg"_s, u"Varnex.reg.lock"_s}));
    QStringList inRuntime = filesIn(env.runtimeFolder());
    // Takes out the file this test made itself. In the other rows the name is missing and the call
    // does nothing.
    inRuntime.removeOne(QStringLiteral("not-a-folder"));
    QCOMPARE(inRuntime.size(), inRuntimeFolder ? 1 : 0);
}

void StoreTest::storeThatIsNotARegularFileCreatesNothing_data()
{
    QTest::addColumn<QString>("kind");
    // Reading /dev/zero has no end, and opening a FIFO to read it waits for a writer. A program
    // that tried either would hang and not merely fail, so the kind of file has to be checked
    // first.
    QTest::newRow("a link to /dev/zero") << "device";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to a FIFO elsewhere") << "linked fifo";
    QTest::newRow("a link to a folder elsewhere") << "linked folder";
    QTest::newRow("a loop of links") << "loop";
}

// Such a store is never read or replaced: every save fails with the store's message, and
// nothing is made for it anywhere, its lock included.
void StoreTest::storeThatIsNotARegularFileCreatesNothing()
{
    QFETCH(QString, kind);
    ScriptedDialogs dialogs;
    TestEnvironment env;
    QTemporaryDir elsewhere;
    const QByteArray store = QFile::encodeName(env.storePath());
    const QByteArray other = QFile::encodeName(elsewhere.filePath(QStringLiteral("other")));
    // Only the folder is made. What stands at the store's path is put there by the branches below.
    QVERIFY(QDir().mkpath(QFileInfo(env.storePath()).path()));
    if (kind == u"device"_s) {
        QVERIFY(::symlink("/dev/zero", store.constData()) == 0);
    } else if (kind == u"fifo"_s) {
        QVERIFY(::mkfifo(store.constData(), 0600) == 0);
    } else if (kind == u"linked fifo"_s) {
        QVERIFY(::mkfifo(other.constData(), 0600) == 0);
        QVERIFY(::symlink(other.constData(), store.constData()) == 0);
    } else if (kind == u"linked folder"_s) {
        QVERIFY(::mkdir(other.constData(), 0700) == 0);
        QVERIFY(::symlink(other.constData(), store.constData()) == 0);
    } else {
        // Two links that point at each other, so following them never reaches a file.
        QVERIFY(::symlink(other.constData(), store.constData()) == 0);
        QVERIFY(::symlink(store.constData(), other.constData()) == 0);
    }
    // Taken after the set-up, so that the entry the test made itself does not count as something
    // the program created.
    const QStringList elsewhereBefore = filesIn(elsewhere.path());
    const QString deviceLock = QStringLiteral("/dev/zero.lock");
    // A test running as root could write to /dev. If the file was there before, it is neither
    // judged nor removed.
    const bool deviceLockBefore = QFileInfo::exists(deviceLock);
    // A failed QCOMPARE leaves the function at once, so the cleanup hangs on the scope and not on
    // the last line being reached.
    const auto removeStrayDeviceLock = qScopeGuard([&] {
        if (!deviceLockBefore)
            QFile::remove(deviceLock);
    });

    TForm1 form(&dialogs);
    QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("RusPanel")), Qt::LeftButton);

    QCOMPARE(errorsShown(dialogs),
             QStringList({u"Failed to set data for 'DisplayName'"_s, u"Failed to set data for 'Dir'"_s}));
    QCOMPARE(filesBeside(env.storePath()), QStringList({u"Varnex.reg"_s}));
    QCOMPARE(filesIn(env.runtimeFolder()), QStringList());
    QCOMPARE(filesIn(elsewhere.path()), elsewhereBefore);
    // A lock or a temporary could also have been made inside the folder the link leads to.
    if (kind == u"linked folder"_s)
        QCOMPARE(filesIn(QFile::decodeName(other)), QStringList());
    if (!deviceLockBefore)
        QVERIFY2(!QFileInfo::exists(deviceLock), "a lock was made beside /dev/zero");
}

void StoreTest::danglingLinkGetsItsTargetCreated_data()
{
    QTest::addColumn<QString>("linkText"); // %1: the folder the target goes in
    QTest::addColumn<bool>("throughASecondLink");
    QTest::newRow("absolute") << QStringLiteral("%1/settings.reg") << false;
    // %2 stands for the folder's name alone. The link lies one folder below the config home, so
    // two steps up lead to the parent of the config home, where the target's folder is.
    QTest::newRow("relative") << QStringLiteral("../../%2/settings.reg") << false;
    QTest::newRow("through a second link") << QStringLiteral("%1/first.reg") << true;
}

void StoreTest::danglingLinkGetsItsTargetCreated()
{
    QFETCH(QString, linkText);
    QFETCH(bool, throughASecondLink);
    ScriptedDialogs dialogs;
    TestEnvironment env;
    // Beside the config home, so that a relative link can reach it.
    const QString configHome = QFileInfo(QFileInfo(env.storePath()).path()).path();
    // For a config home /x/config this is /x/config-elsewhere, right beside it.
    const QString targetFolder = configHome + QStringLiteral("-elsewhere");
    QVERIFY(QDir().mkpath(targetFolder));
    QVERIFY(QDir().mkpath(QFileInfo(env.storePath()).path()));
    // The markers are replaced by name. With arg() the first argument would go to the lowest
    // number present, so a text that holds only %2 would get the full path meant for %1.
    const QString linkTarget = QString(linkText)
                                   .replace(QLatin1String("%1"), targetFolder)
                                   .replace(QLatin1String("%2"), QFileInfo(targetFolder).fileName());
    QVERIFY(::symlink(QFile::encodeName(linkTarget).constData(), QFile::encodeName(env.storePath()).constData()) == 0);
    // The second link is relative to its own folder, so following the chain means starting afresh
    // from there and not from the store's folder.
    if (throughASecondLink)
        QVERIFY(::symlink("settings.reg", QFile::encodeName(targetFolder + QStringLiteral("/first.reg")).constData())
                == 0);

    {
        TForm1 form(&dialogs);
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("RusPanel")), Qt::LeftButton);
    }

    QCOMPARE(errorsShown(dialogs), QStringList());
    QVERIFY(QFileInfo(env.storePath()).isSymLink());
    // Reading goes through the link, so this value proves that the new file was made at the link's
    // target.
    QCOMPARE(storedValue(env, "Language"), value("Language", RegFile::RegDword, dword(1)));
    QCOMPARE(storedValue(env, "Ext"), value("Ext", RegFile::RegSz, text("Jpg")));
    QStringList expected{QStringLiteral("settings.reg")};
    if (throughASecondLink)
        expected.prepend(QStringLiteral("first.reg"));
    // The link of the set-up and the new file, but no lock and no temporary.
    QCOMPARE(QDir(targetFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expected);
    QVERIFY(QFileInfo(targetFolder + QStringLiteral("/settings.reg")).isFile());
    QVERIFY(!QFileInfo(targetFolder + QStringLiteral("/settings.reg")).isSymLink());
    // The folder lies outside the config home, so the test removes it itself.
    QVERIFY(QDir(targetFolder).removeRecursively());
}

// Keeping the store's mode is a courtesy: where the file system keeps no modes, saves work.
void StoreTest::savesWhereTheModeCannotBeKept()
{
    // Without the shim there is no way to play a file system that keeps no modes, so the test
    // depends on it.
    REQUIRE_FILE_SYSTEM_SHIM();
    ScriptedDialogs dialogs;
    TestEnvironment env;
    env.writeStoreValues("\"Ext\"=\"Png\"");
    // In force until the end of the test. It is set before the form is built, so the saves of both
    // the start and the click run under it.
    const FileSystemShimMode noModes("no-chmod");
    {
        TForm1 form(&dialogs);
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("RusPanel")), Qt::LeftButton);
    }
    QCOMPARE(errorsShown(dialogs), QStringList());
    QCOMPARE(storedValue(env, "Language"), value("Language", RegFile::RegDword, dword(1)));
    QCOMPARE(storedValue(env, "Ext"), value("Ext", RegFile::RegSz, text("Png")));
}

// Another instance that holds the store longer than the wait: the save fails with the
// store's own message, having changed nothing.
void StoreTest::storeHeldByAnotherInstanceFailsAfterTheWait()
{
    ScriptedDialogs dialogs;
    TestEnvironment env;
    env.writeStoreValues("\"Ext\"=\"Png\"");
    // Built before the lock is taken, so that the start succeeds and only the click runs into the
    // held store.
    TForm1 form(&dialogs);
    QCOMPARE(errorsShown(dialogs), QStringList());
    const QByteArray before = env.storeText();
    {
        const std::optional<RegFile::StoreLock> held = RegFile::StoreLock::acquire(env.storePath(),
                                                                                   std::chrono::milliseconds(0));
        QVERIFY(held);
        QElapsedTimer waited;
        waited.start();
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("RusPanel")), Qt::LeftButton);
        // The click does not return until the save gives up, so the time it took is the wait.
        // Anything shorter than 4900 ms means that the save gave up too early.
        QVERIFY2(waited.elapsed() >= 4900, QByteArray::number(waited.elapsed()).constData());
    }
    // Dir is the first value of a save, and the failure is reported once.
    QCOMPARE(errorsShown(dialogs), QStringList({u"Failed to set data for 'Dir'"_s}));
    // The message is in Russian because the click had switched the window's language before the
    // save failed.
    QCOMPARE(dialogs.last().detail, u"Файл настроек %1 занят другим экземпляром программы."_s.arg(env.storePath()));
    QCOMPARE(env.storeText(), before);
    // The same click again with the store free: the list of errors does not grow, and the language
    // is now stored. The failure has left nothing behind that blocks later saves.
    QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("RusPanel")), Qt::LeftButton);
    QCOMPARE(errorsShown(dialogs), QStringList({u"Failed to set data for 'Dir'"_s}));
    QCOMPARE(storedValue(env, "Language"), value("Language", RegFile::RegDword, dword(1)));
}

void StoreTest::saveStopsAtTheFirstValueThatCannotBeWritten_data()
{
    QTest::addColumn<QByteArray>("failing"); // the value with no room left for it
    // The values that come before the failing one in the order of a save. They are expected with
    // their new data.
    QTest::addColumn<QList<QByteArray>>("writtenBefore");
    QTest::newRow("Dir") << QByteArray("Dir") << QList<QByteArray>{};
    QTest::newRow("Ext") << QByteArray("Ext") << QList<QByteArray>{"Dir"};
    QTest::newRow("Separator") << QByteArray("Separator") << QList<QByteArray>{"Dir", "Ext"};
    QTest::newRow("SeparatorEnable") << QByteArray("SeparatorEnable") << QList<QByteArray>{"Dir", "Ext", "Separator"};
    QTest::newRow("Language") << QByteArray("Language")
                              << QList<QByteArray>{"Dir", "Ext", "Separator", "SeparatorEnable"};
    QTest::newRow("all five fit") << QByteArray()
                                  << QList<QByteArray>{"Dir", "Ext", "Separator", "SeparatorEnable", "Language"};
}

// A save writes Dir, Ext, Separator, SeparatorEnable and Language in this order, and a value
// that cannot be written ends it there with that value's error; the values written before
// it stay written. The store is filled to its size limit with every value but one, whose
// new value has the size of the old one, so only the missing value finds no room.
void StoreTest::saveStopsAtTheFirstValueThatCannotBeWritten()
{
    QFETCH(QByteArray, failing);
    QFETCH(QList<QByteArray>, writtenBefore);
    ScriptedDialogs dialogs;
    TestEnvironment env;
    // The first start runs on an ordinary store. The full one is written over it afterwards, so
    // that only the save after the click meets the limit.
    TForm1 form(&dialogs);
    QCOMPARE(errorsShown(dialogs), QStringList());

    // Each value appears twice: decoded, to compare with what is read back, and as the line that
    // goes into the file.
    const QList<std::pair<RegFile::Value, QByteArray>> oldValues = {
        {value("Dir", RegFile::RegSz, text("/dir-old")), "\"Dir\"=\"/dir-old\""},
        {value("Ext", RegFile::RegSz, text("old")), "\"Ext\"=\"old\""},
        {value("Separator", RegFile::RegSz, text("o")), "\"Separator\"=\"o\""},
        {value("SeparatorEnable", RegFile::RegDword, dword(0)), "\"SeparatorEnable\"=dword:00000000"},
        {value("Language", RegFile::RegDword, dword(0)), "\"Language\"=dword:00000000"},
    };
    // Each new value has as many bytes as its old one, as /dir-new and /dir-old do, and so has its
    // line. Replacing one therefore leaves the size of the file unchanged.
    const QList<RegFile::Value> newValues = {
        value("Dir", RegFile::RegSz, text("/dir-new")), value("Ext", RegFile::RegSz, text("new")),
        value("Separator", RegFile::RegSz, text("n")), value("SeparatorEnable", RegFile::RegDword, dword(1)),
        value("Language", RegFile::RegDword, dword(1))};
    QByteArray valueLines;
    for (const auto& [old, line] : oldValues) {
        if (old.name != failing)
            valueLines += line + "\r\n";
    }
    // The semicolon at the end makes the filler that follows a comment, so the padded file still
    // parses.
    const QByteArray head = "Windows Registry Editor Version 5.00\r\n\r\n;";
    const QByteArray tail = "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n" + valueLines + "\r\n";
    // The shortest line is that of Ext: 11 characters and its line end make 13 bytes, one more
    // than there is room for.
    const qsizetype room = 12; // less than any value's line
    // The filler takes up what the other two parts leave, so the file is exactly 12 bytes below
    // the limit.
    env.writeStore(head + QByteArray(RegFile::MaxFileSize - room - head.size() - tail.size(), 'x') + tail);

    // Dir and Ext are taken from the globals, the separator from the window's field. The check box
    // is still on from the first start, which gives SeparatorEnable 1 against the old 0.
    Dir = QStringLiteral("/dir-new");
    Ext = QStringLiteral("new");
    WindowProbe window{form};
    window.edit(3)->setText(QStringLiteral("n"));
    QVERIFY(window.separatorCheck()->isChecked());
    window.clickPanel("RusPanel");

    QCOMPARE(errorsShown(dialogs),
             failing.isEmpty()
                 ? QStringList()
                 : QStringList{QStringLiteral("Failed to set data for '%1'").arg(QString::fromLatin1(failing))});
    for (qsizetype i = 0; i < newValues.size(); ++i) {
        const QByteArray& name = newValues[i].name;
        // Three outcomes: new data before the failing value, no value for the failing one, and old
        // data after it. With Ext failing, Dir is new, Ext is missing, and Separator,
        // SeparatorEnable and Language are old.
        const RegFile::Value expected = writtenBefore.contains(name) ? newValues[i]
                                        : name == failing            ? RegFile::Value{"<missing>", 0, {}}
                                                                     : oldValues[i].first;
        QCOMPARE(storedValue(env, name), expected);
    }
}

void StoreTest::everyTypeAndSizeSurvivesARoundTrip_data()
{
    QTest::addColumn<RegFile::Value>("stored");
    // The rows show which spelling is chosen. A REG_SZ is quoted when it is valid UTF-8 without
    // control characters and has one NUL, at its end; otherwise its bytes are listed as hex(1). A
    // REG_DWORD is written as dword: only when it has 4 bytes.
    QTest::addColumn<QByteArray>("written"); // how the value's line begins
    QTest::newRow("text") << value("v", RegFile::RegSz, text("Jpg")) << QByteArray("\"v\"=\"Jpg\"");
    QTest::newRow("text with quotes and backslashes")
        << value("v", RegFile::RegSz, text(R"(a\"b\\)")) << QByteArray(R"("v"="a\\\"b\\\\")");
    // One byte of data, the NUL. The next row has none at all, and the two must not fall together,
    // so the latter is listed in hex.
    QTest::newRow("empty text") << value("v", RegFile::RegSz, text("")) << QByteArray("\"v\"=\"\"");
    QTest::newRow("REG_SZ of size 0") << value("v", RegFile::RegSz, {}) << QByteArray("\"v\"=hex(1):");
    QTest::newRow("REG_SZ without a NUL") << value("v", RegFile::RegSz, "ab") << QByteArray("\"v\"=hex(1):61,62");
    // The size is given because the constructor would otherwise stop at the NUL. With the one
    // added by text() the data ends in two, which a quoted text could not show.
    QTest::newRow("REG_SZ with two NULs")
        << value("v", RegFile::RegSz, text(QByteArray("a\0", 2))) << QByteArray("\"v\"=hex(1):61,00,00");
    // C0 AF is not a valid UTF-8 sequence, so quoting it would spoil the file's text.
    QTest::newRow("REG_SZ not UTF-8") << value("v", RegFile::RegSz, text("\xC0\xAF"))
                                      << QByteArray("\"v\"=hex(1):c0,af,00");
    // A line break inside the quotes would end the line in the middle of the value.
    QTest::newRow("REG_SZ with a line break")
        << value("v", RegFile::RegSz, text("a\r\nb")) << QByteArray("\"v\"=hex(1):61,0d,0a,62,00");
    QTest::newRow("REG_SZ with a tab") << value("v", RegFile::RegSz, text("a\tb"))
                                       << QByteArray("\"v\"=hex(1):61,09,62,00");
    // Three bytes are no whole number of UTF-16 units, but the data is kept as it is.
    QTest::newRow("REG_EXPAND_SZ of odd size")
        << value("v", RegFile::RegExpandSz, QByteArray("%\0H", 3)) << QByteArray("\"v\"=hex(2):25,00,48");
    QTest::newRow("dword") << value("v", RegFile::RegDword, dword(0xA)) << QByteArray("\"v\"=dword:0000000a");
    QTest::newRow("REG_DWORD of 0 bytes") << value("v", RegFile::RegDword, {}) << QByteArray("\"v\"=hex(4):");
    QTest::newRow("REG_DWORD of 3 bytes")
        << value("v", RegFile::RegDword, "\x01\x02\x03") << QByteArray("\"v\"=hex(4):01,02,03");
    QTest::newRow("REG_DWORD of 5 bytes")
        << value("v", RegFile::RegDword, QByteArray(5, '\xFF')) << QByteArray("\"v\"=hex(4):ff,ff,ff,ff,ff");
    QTest::newRow("binary") << value("v", RegFile::RegBinary, QByteArray("\x00\x7F", 2))
                            << QByteArray("\"v\"=hex:00,7f");
    // Only the start is compared, because the list is carried on over several lines. Reading the
    // file back checks the remaining bytes.
    QTest::newRow("long binary wraps") << value("v", RegFile::RegBinary, QByteArray(300, '\x5A'))
                                       << QByteArray("\"v\"=hex:5a,5a,");
    QTest::newRow("REG_NONE") << value("v", RegFile::RegNone, "x") << QByteArray("\"v\"=hex(0):78");
    QTest::newRow("REG_QWORD") << value("v", 0xB, QByteArray(8, '\1')) << QByteArray("\"v\"=hex(b):01,01");
    QTest::newRow("largest type") << value("v", 0xFFFFFFFF, {}) << QByteArray("\"v\"=hex(ffffffff):");
    // The value without a name is the key's default value, which the format writes as an at sign
    // without quotes.
    QTest::newRow("default value") << value("", RegFile::RegSz, text("d")) << QByteArray("@=\"d\"");
    QTest::newRow("name with quotes") << value(R"(a"\)", RegFile::RegDword, dword(1))
                                      << QByteArray(R"("a\"\\"=dword:00000001)");
    QTest::newRow("Cyrillic name and text")
        << value("\xD0\xAF", RegFile::RegSz, text("\xD0\xAF")) << QByteArray("\"\xD0\xAF\"=\"\xD0\xAF\"");
}

void StoreTest::everyTypeAndSizeSurvivesARoundTrip()
{
    QFETCH(RegFile::Value, stored);
    QFETCH(QByteArray, written);
    // Files with Windows and with Unix line ends have to come through alike.
    for (const QByteArray& lineEnd : {QByteArray("\r\n"), QByteArray("\n")}) {
        RegFile::Document document;
        document.lineEnd = lineEnd;
        RegFile::setValue(document.addKey(ProgramKey), stored);
        const QByteArray file = RegFile::serialize(document);
        // The line end in front proves both that the value starts a line and that the chosen line
        // end is in use.
        QVERIFY2(file.contains(lineEnd + written), file.constData());

        const std::optional<RegFile::Document> read = RegFile::parse(file);
        QVERIFY(read);
        const RegFile::Key* key = read->findKey(ProgramKey);
        QVERIFY(key);
        const RegFile::Value* found = RegFile::findValue(*key, stored.name);
        QVERIFY(found);
        QCOMPARE(*found, stored);
        // Writing the parsed document again gives the same bytes, so the parser must have kept the
        // line end as well as the value. Repeated saves do not change a file step by step.
        QCOMPARE(RegFile::serialize(*read), file);
    }
}

void StoreTest::writtenValuesReadBackExactly_data()
{
    // The QVariant's type decides which write and read methods the test uses, so a row for an
    // integer has to hold an int and not a quint32.
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<RegFile::Value>("stored");
    QTest::newRow("text") << QVariant(QStringLiteral("C:\\\"x\"")) << value("v", RegFile::RegSz, text(R"(C:\"x")"));
    QTest::newRow("empty text") << QVariant(QString()) << value("v", RegFile::RegSz, text(""));
    QTest::newRow("Cyrillic text") << QVariant(QStringLiteral("Фото")) << value("v", RegFile::RegSz, text("Фото"));
    QTest::newRow("text with a line break")
        << QVariant(QStringLiteral("a\nb")) << value("v", RegFile::RegSz, text("a\nb"));
    // U+FEFF becomes the bytes EF BB BF at the front of the data and has to be there again when
    // the text is read.
    QTest::newRow("text beginning with U+FEFF")
        << QVariant(QStringLiteral("\uFEFFJpg")) << value("v", RegFile::RegSz, text("\xEF\xBB\xBFJpg"));
    QTest::newRow("text of two U+FEFF") << QVariant(QStringLiteral("\uFEFF\uFEFF"))
                                        << value("v", RegFile::RegSz, text("\xEF\xBB\xBF\xEF\xBB\xBF"));
    QTest::newRow("0") << QVariant(0) << value("v", RegFile::RegDword, dword(0));
    // A negative number is stored as its 32-bit two's complement, and reading has to bring the
    // sign back.
    QTest::newRow("-1") << QVariant(-1) << value("v", RegFile::RegDword, dword(0xFFFFFFFF));
    QTest::newRow("smallest") << QVariant(INT_MIN) << value("v", RegFile::RegDword, dword(0x80000000));
    QTest::newRow("true") << QVariant(true) << value("v", RegFile::RegDword, dword(1));
}

void StoreTest::writtenValuesReadBackExactly()
{
    QFETCH(QVariant, written);
    QFETCH(RegFile::Value, stored);
    TestEnvironment env;
    Registry writer;
    // The store does not exist yet, so the key has to be opened with leave to create it.
    QVERIFY(writer.OpenKey(QString::fromLatin1(StoreKeyPath), true));
    if (written.typeId() == QMetaType::QString)
        writer.WriteString(QStringLiteral("v"), written.toString());
    else if (written.typeId() == QMetaType::Bool)
        writer.WriteBool(QStringLiteral("v"), written.toBool());
    else
        writer.WriteInteger(QStringLiteral("v"), written.toInt());
    // An open key holds the lock, so the reader below could not open the store before the writer
    // has closed it.
    writer.CloseKey();

    QCOMPARE(storedValue(env, "v"), stored);
    Registry reader;
    QVERIFY(reader.OpenKey(QString::fromLatin1(StoreKeyPath), false));
    // Asked for with a capital V although it was written as v, because names compare without case.
    QVERIFY(reader.ValueExists(QStringLiteral("V")));
    if (written.typeId() == QMetaType::QString)
        QCOMPARE(reader.ReadString(QStringLiteral("v")), written.toString());
    else if (written.typeId() == QMetaType::Bool)
        QCOMPARE(reader.ReadBool(QStringLiteral("v")), written.toBool());
    else
        QCOMPARE(reader.ReadInteger(QStringLiteral("v")), written.toInt());
}

void StoreTest::keyThatIsNotOpenHasNoValuesAndTakesNoWrites()
{
    TestEnvironment env;
    Registry registry;
    // No store and no leave to create one: the call fails, and the next check shows that it made
    // no file either.
    QVERIFY(!registry.OpenKey(QString::fromLatin1(StoreKeyPath), false));
    QVERIFY(!QFile::exists(env.storePath()));
    QVERIFY(!registry.ValueExists(QStringLiteral("Dir")));
    // Runs the call and returns the text of the ERegistryException, or an empty string if nothing
    // was thrown. A call that wrongly succeeds thus shows up as a failed comparison.
    const auto message = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const ERegistryException& error) {
            return error.message();
        }
        return QString();
    };
    QCOMPARE(message([&] { registry.ReadString(QStringLiteral("Dir")); }),
             QStringLiteral("Failed to get data for 'Dir'"));
    QCOMPARE(message([&] { registry.ReadInteger(QStringLiteral("Language")); }),
             QStringLiteral("Failed to get data for 'Language'"));
    QCOMPARE(message([&] { registry.WriteBool(QStringLiteral("SeparatorEnable"), true); }),
             QStringLiteral("Failed to set data for 'SeparatorEnable'"));

    QVERIFY(registry.OpenKey(QString::fromLatin1(StoreKeyPath), true));
    // The key is open now but has no such value. The message is the same as for a key that is not
    // open.
    QCOMPARE(message([&] { registry.ReadInteger(QStringLiteral("Language")); }),
             QStringLiteral("Failed to get data for 'Language'"));
    registry.WriteString(QStringLiteral("Ext"), QStringLiteral("Jpg"));
    registry.CloseKey();
    // Closing puts the object back into the state it started in: the write is refused, and the
    // value written before stays.
    QCOMPARE(message([&] { registry.WriteString(QStringLiteral("Ext"), QStringLiteral("Png")); }),
             QStringLiteral("Failed to set data for 'Ext'"));
    QCOMPARE(storedValue(env, "Ext"), value("Ext", RegFile::RegSz, text("Jpg")));
}

void StoreTest::writeThatWouldOutgrowTheStoreFails()
{
    TestEnvironment env;
    // Apart from the filler the text has 88 bytes, so the file is 112 bytes below the limit. The
    // line of Ext takes 13 of them, and the 300 characters of Dir do not fit into the 99 that
    // remain.
    const QByteArray nearlyFull = "Windows Registry Editor Version 5.00\r\n\r\n;"
                                  + QByteArray(RegFile::MaxFileSize - 200, 'x')
                                  + "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n";
    env.writeStore(nearlyFull);
    Registry registry;
    QVERIFY(registry.OpenKey(QString::fromLatin1(StoreKeyPath), false));
    registry.WriteString(QStringLiteral("Ext"), QStringLiteral("Jpg"));
    QVERIFY_THROWS_EXCEPTION(ERegistryException,
                             registry.WriteString(QStringLiteral("Dir"), QString(300, QLatin1Char('d'))));
    registry.CloseKey();
    // The refused write leaves no trace, and the one before it is kept. The key had no values, so
    // the new line comes right after its section line.
    QCOMPARE(env.storeText(), nearlyFull + "\"Ext\"=\"Jpg\"\r\n");
}

// Supplies main with the application object that widgets need. The moc output is included below it
// because the class with Q_OBJECT is declared in a .cpp file and not in a header.
QTEST_MAIN(StoreTest)
#include "tst_store.moc"
