// The settings store over the real registry (Wine's, in the checks' own prefix): what it
// writes is read back with the registry's own calls, and what other programs left there is
// read by the store's rules.
#include "platform/Registry.h"

#include <QTest>
#include <windows.h>

namespace {

// Runs the Registry class against HKEY_CURRENT_USER from both sides. What the store writes is
// checked through rawValue, and what plant leaves with the system's calls is read through the
// store, with raised turning a thrown error into a string to compare. The cases share one real
// key, which init deletes before each of them, so none relies on another's values. The last case
// leaves its values behind on purpose, so it has to stay last.
const QString KeyPath = QStringLiteral("\\SOFTWARE\\Corvale\\Varnex");
// The same key as KeyPath, without the leading backslash: the system's calls take a path relative
// to the root key they are given.
const wchar_t* const SubKey = L"SOFTWARE\\Corvale\\Varnex";
const wchar_t* const MissingSubKey = L"SOFTWARE\\Corvale\\VarnexNeverMade";

// The exists flag tells a missing value from one of no bytes, since data is empty in both cases.
struct RawValue {
    DWORD type = REG_NONE;
    QByteArray data;
    bool exists = false;
};

// The value exactly as the registry holds it (RegGetValueW would mend a missing NUL).
RawValue rawValue(const wchar_t* name)
{
    RawValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SubKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return value;
    // The first query passes no buffer and only learns the type and size; the second fills a
    // buffer of that size. The final truncate keeps just the bytes the second query reported.
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        value.exists = RegQueryValueExW(key, name, nullptr, &value.type,
                                        reinterpret_cast<BYTE*>(value.data.data()), &size)
                       == ERROR_SUCCESS;
        value.data.truncate(size);
    }
    RegCloseKey(key);
    return value;
}

// Makes the key if init has removed it, so a case can plant before any store is opened. A failed
// QCOMPARE leaves only this helper, and the calling case runs on.
void plant(const wchar_t* name, DWORD type, const QByteArray& data)
{
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, SubKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
             ERROR_SUCCESS);
    // The status is kept and compared only after the key is closed, because a failing QCOMPARE
    // returns at once and would leave the handle open.
    const LSTATUS status =
        RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.constData()), DWORD(data.size()));
    RegCloseKey(key);
    QCOMPARE(status, ERROR_SUCCESS);
}

// Counts bytes, two to each UTF-16 unit: "Jpg" gives 8 with its NUL and 6 without. Reading one
// unit past the text is allowed because QString::utf16() ends in a NUL.
QByteArray utf16(const QString& text, bool withNul = true)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), (text.size() + (withNul ? 1 : 0)) * 2);
}

// The number in memory order, which is little-endian on Windows: 5 becomes 05 00 00 00, as a
// REG_DWORD is stored.
QByteArray dword(quint32 number)
{
    return QByteArray(reinterpret_cast<const char*>(&number), 4);
}

// The message a store call raised, or empty when it raised none.
template <typename Call> QString raised(Call call)
{
    // Only ERegistryException is turned into text; another exception type would pass through and
    // fail the case.
    try {
        call();
    } catch (const ERegistryException& error) {
        return error.message();
    }
    return {};
}

} // namespace

class RegistryStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and each data row. The result is not checked,
    // since on a first run there is no key to delete. The whole tree goes, along with whatever was
    // stored under it before the run.
    void init() { RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Corvale"); }

    void opensTheKeyItCreatesAndNoOther()
    {
        Registry registry;
        QVERIFY(!registry.OpenKey(KeyPath, false));
        QVERIFY(registry.OpenKey(KeyPath, true));
        registry.CloseKey();
        QVERIFY(registry.OpenKey(KeyPath, false));
    }

    void writesLandAsTheirRegistryTypes()
    {
        const QString folder = QStringLiteral(u"C:\\Фото\\Отпуск 2026");
        {
            // The writing store goes out of scope before the raw reads, and a second store does
            // the reading back further down, so the values have to come from the registry itself.
            Registry registry;
            QVERIFY(registry.OpenKey(KeyPath, true));
            registry.WriteString(QStringLiteral("Dir"), folder);
            registry.WriteString(QStringLiteral("Separator"), QString());
            registry.WriteInteger(QStringLiteral("Language"), 1);
            registry.WriteBool(QStringLiteral("SeparatorEnable"), true);
            registry.WriteInteger(QStringLiteral("Negative"), -2);
        }
        const RawValue dir = rawValue(L"Dir");
        QCOMPARE(dir.type, DWORD(REG_SZ));
        QCOMPARE(dir.data, utf16(folder));
        // Even a null QString is stored as a lone NUL, two bytes, and not as a value of no bytes.
        QCOMPARE(rawValue(L"Separator").data, utf16(QString()));
        QCOMPARE(rawValue(L"Language").type, DWORD(REG_DWORD));
        QCOMPARE(rawValue(L"Language").data, dword(1));
        QCOMPARE(rawValue(L"SeparatorEnable").data, dword(1));
        // REG_DWORD has no sign: -2 is kept as its 32-bit two's complement, 0xFFFFFFFE, and
        // ReadInteger has to turn it back into -2.
        QCOMPARE(rawValue(L"Negative").data, dword(0xFFFFFFFEu));

        Registry registry;
        QVERIFY(registry.OpenKey(KeyPath, false));
        QCOMPARE(registry.ReadString(QStringLiteral("Dir")), folder);
        QCOMPARE(registry.ReadString(QStringLiteral("Separator")), QString());
        QCOMPARE(registry.ReadInteger(QStringLiteral("Language")), 1);
        QCOMPARE(registry.ReadBool(QStringLiteral("SeparatorEnable")), true);
        QCOMPARE(registry.ReadInteger(QStringLiteral("Negative")), -2);
    }

    void readsWhatOthersLeftByTheStoreRules_data()
    {
        // Each row plants one raw value and states what both reads make of it. An error message in
        // a result column means that read has to throw.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");      // ReadString's result, or its error
        QTest::addColumn<QString>("integer");   // ReadInteger's result, or its error

        const QString invalid = QStringLiteral("Invalid data type for 'Value'");
        const QString noData = QStringLiteral("Failed to get data for 'Value'");
        QTest::newRow("REG_SZ") << int(REG_SZ) << utf16(QStringLiteral("Jpg")) << "Jpg" << invalid;
        // A text read as a number: told apart by its size in 8-bit text, with its NUL.
        QTest::newRow("REG_SZ of one character") << int(REG_SZ) << utf16(QStringLiteral("1")) << "1" << invalid;
        // Three characters and the NUL make 4 bytes, so the type is reported as wrong. Four
        // characters make 5, more than a 32-bit integer holds, and the error becomes the failure
        // to get data.
        QTest::newRow("REG_SZ of three characters")
            << int(REG_SZ) << utf16(QStringLiteral("123")) << "123" << invalid;
        QTest::newRow("REG_SZ of four characters")
            << int(REG_SZ) << utf16(QStringLiteral("1234")) << "1234" << noData;
        // Planted without its NUL, yet counted with one: 3 + 1 = 4 bytes, still the type error.
        QTest::newRow("REG_EXPAND_SZ of three characters")
            << int(REG_EXPAND_SZ) << utf16(QStringLiteral("%A%"), false) << "%A%" << invalid;
        // The text stops at "ab", but the integer read counts all that was stored: 5 characters
        // and the NUL make 6, hence the data error. Counting "ab" alone would give 3 and the type
        // error.
        QTest::newRow("REG_SZ ends at its first NUL")
            << int(REG_SZ) << utf16(QStringLiteral(u"ab\u0000cd")) << "ab" << noData;
        QTest::newRow("REG_SZ without its NUL")
            << int(REG_SZ) << utf16(QStringLiteral("Bmp"), false) << "Bmp" << invalid;
        QTest::newRow("REG_EXPAND_SZ, not expanded")
            << int(REG_EXPAND_SZ) << utf16(QStringLiteral("%TEMP%\\x")) << "%TEMP%\\x" << noData;
        QTest::newRow("REG_SZ of no bytes") << int(REG_SZ) << QByteArray() << "" << invalid;
        // With no bytes, even a binary value reads as empty text; the row below shows that a
        // single byte is enough for the type to be refused.
        QTest::newRow("REG_BINARY of no bytes") << int(REG_BINARY) << QByteArray() << "" << invalid;
        QTest::newRow("REG_BINARY") << int(REG_BINARY) << QByteArray("\x01", 1) << invalid << invalid;
        QTest::newRow("REG_DWORD") << int(REG_DWORD) << dword(5) << invalid << "5";
        // The two bytes fill the low half and the rest stays zero: 34 12 is 0x1234, or 4660.
        QTest::newRow("REG_DWORD of two bytes") << int(REG_DWORD) << QByteArray("\x34\x12", 2) << invalid << "4660";
        QTest::newRow("REG_DWORD of no bytes") << int(REG_DWORD) << QByteArray() << "" << "0";
        // Eight bytes exceed the four of an integer, so this fails as the longer texts do, and not
        // by type.
        QTest::newRow("REG_QWORD") << int(REG_QWORD) << QByteArray(8, '\1') << invalid << noData;
    }

    void readsWhatOthersLeftByTheStoreRules()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        QFETCH(QString, integer);
        plant(L"Value", DWORD(type), data);

        Registry registry;
        QVERIFY(registry.OpenKey(KeyPath, false));
        QVERIFY(registry.ValueExists(QStringLiteral("Value")));
        QString readText;
        const QString textError = raised([&] { readText = registry.ReadString(QStringLiteral("Value")); });
        // Result and error are folded into one string so that a single column can state either.
        QCOMPARE(textError.isEmpty() ? readText : textError, text);
        int readInteger = 0;
        const QString integerError = raised([&] { readInteger = registry.ReadInteger(QStringLiteral("Value")); });
        QCOMPARE(integerError.isEmpty() ? QString::number(readInteger) : integerError, integer);
    }

    void aMissingValueCannotBeRead()
    {
        Registry registry;
        QVERIFY(registry.OpenKey(KeyPath, true));
        QVERIFY(!registry.ValueExists(QStringLiteral("Ext")));
        // A missing value throws and gives no default, so a caller has to ask ValueExists first
        // where a value may be absent.
        QCOMPARE(raised([&] { registry.ReadString(QStringLiteral("Ext")); }),
                 QStringLiteral("Failed to get data for 'Ext'"));
        QCOMPARE(raised([&] { registry.ReadBool(QStringLiteral("SeparatorEnable")); }),
                 QStringLiteral("Failed to get data for 'SeparatorEnable'"));
    }

    // As when the key cannot be opened: nothing exists, and every write fails by its name.
    void withoutTheKeyNothingExistsAndNoWriteLands()
    {
        Registry registry;
        QVERIFY(!registry.OpenKey(QString::fromWCharArray(MissingSubKey), false));
        QVERIFY(!registry.ValueExists(QStringLiteral("Dir")));
        QCOMPARE(raised([&] { registry.WriteString(QStringLiteral("Dir"), QStringLiteral("C:\\")); }),
                 QStringLiteral("Failed to set data for 'Dir'"));
        QCOMPARE(raised([&] { registry.WriteInteger(QStringLiteral("Language"), 0); }),
                 QStringLiteral("Failed to set data for 'Language'"));
        // Looks past the errors: neither the failed open nor the failed writes may have made the
        // key.
        HKEY key = nullptr;
        QCOMPARE(RegOpenKeyExW(HKEY_CURRENT_USER, MissingSubKey, 0, KEY_READ, &key), LSTATUS(ERROR_FILE_NOT_FOUND));
    }

    void aNameWithANulIsRefusedNotCut()
    {
        Registry registry;
        QVERIFY(registry.OpenKey(KeyPath, true));
        // The literal keeps its embedded NUL, so the name is 8 characters long, while a call that
        // takes a NUL-ended string would see only "Dir".
        const QString name = QStringLiteral(u"Dir\u0000Evil");
        QVERIFY(!raised([&] { registry.WriteString(name, QStringLiteral("x")); }).isEmpty());
        // A name cut at the NUL would have landed here, under another setting's name.
        QVERIFY(!rawValue(L"Dir").exists);
    }

    // Left in the registry for the check that reads Wine's user.reg after this suite.
    void leavesTheDesignedFirstRunValues()
    {
        // QtTest runs the cases in the order they are declared and init wipes the tree before
        // each, so a case added after this one would erase these values.
        Registry registry;
        QVERIFY(registry.OpenKey(KeyPath, true));
        registry.WriteString(QStringLiteral("DisplayName"), QStringLiteral("Varnex"));
        registry.WriteString(QStringLiteral("Version"), QStringLiteral("2.0"));
        registry.WriteString(QStringLiteral("Dir"), QStringLiteral("C:\\Program Files\\Varnex"));
        registry.WriteString(QStringLiteral("Ext"), QStringLiteral("Jpg"));
        registry.WriteBool(QStringLiteral("SeparatorEnable"), true);
        registry.WriteString(QStringLiteral("Separator"), QStringLiteral(" "));
        registry.WriteInteger(QStringLiteral("Language"), 0);
        registry.CloseKey();
        QVERIFY(rawValue(L"Language").exists);
    }
};

QTEST_GUILESS_MAIN(RegistryStoreTest)
#include "RegistryStoreTest.moc"
