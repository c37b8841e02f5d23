#include "app/Settings.h"

#include "BuildInfo.h"
#include "app/texts/Texts.h"
#include "platform/DirectoryListing.h"
#include "platform/ProgramFolders.h"
#include "platform/Registry.h"
#include "platform/ShownNames.h"
#include "platform/SystemFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <exception>
#include <variant>
#include <vector>

QString Dir;
QString Ext;
QString Separator;
bool SeparatorEnable = true;
bool RenameInProgress = false;

namespace {

QString defaultFolder()
{
    return firstStartFolder(programFolder());
}

// One load of the settings, value by value in the order of the calls: a value present is
// read into its setting, a value missing gets the setting's default written. The defaults
// reach the store together when the load finishes, in one replacement rather than one per
// value, and a setting takes what was read only if every value before it could be written:
// the outcome is that of visiting the values one by one and stopping at the first error.
class SettingsLoad {
public:
    SettingsLoad() { registry_.OpenKey(QString::fromLatin1(StoreKeyPath), true); }

    void writeIfMissing(const char* name, const QString& value) { visit(name, std::monostate(), value); }
    void read(const char* name, QString& setting) { visit(name, &setting, setting); }
    void read(const char* name, bool& setting) { visit(name, &setting, setting); }
    void read(const char* name, qint32& setting) { visit(name, &setting, setting); }

    // Writes the missing values, closes the key and raises the first error of the load.
    void finish();
    std::optional<StoreFileFault> replacedStore() const { return registry_.replacedStore(); }

private:
    using Setting = std::variant<std::monostate, QString*, bool*, qint32*>; // none: a value only written
    using Value = std::variant<QString, bool, qint32>;
    struct Visited {
        QString name;
        bool missing;
        Setting setting;
        Value value; // the default to write, or what was read
    };
    void visit(const char* name, Setting setting, Value defaultValue);
    Value readAs(const QString& name, const Value& type);
    void write(const Visited& visited);
    static void apply(const Visited& read);

    Registry registry_;
    std::vector<Visited> visited_;
    std::exception_ptr readFailure_; // visiting stops at it
};

void SettingsLoad::visit(const char* name, Setting setting, Value defaultValue)
{
    if (readFailure_)
        return;
    const QString valueName = QLatin1String(name);
    if (!registry_.ValueExists(valueName)) {
        visited_.push_back({valueName, true, setting, std::move(defaultValue)});
        return;
    }
    if (std::holds_alternative<std::monostate>(setting))
        return;
    try {
        visited_.push_back({valueName, false, setting, readAs(valueName, defaultValue)});
    } catch (const ERegistryException&) {
        readFailure_ = std::current_exception();
    }
}

SettingsLoad::Value SettingsLoad::readAs(const QString& name, const Value& type)
{
    if (std::holds_alternative<QString>(type))
        return registry_.ReadString(name);
    if (std::holds_alternative<bool>(type))
        return registry_.ReadBool(name);
    return registry_.ReadInteger(name);
}

void SettingsLoad::write(const Visited& visited)
{
    if (const auto* text = std::get_if<QString>(&visited.value))
        registry_.WriteString(visited.name, *text);
    else if (const auto* flag = std::get_if<bool>(&visited.value))
        registry_.WriteBool(visited.name, *flag);
    else
        registry_.WriteInteger(visited.name, std::get<qint32>(visited.value));
}

void SettingsLoad::apply(const Visited& read)
{
    if (QString* const* text = std::get_if<QString*>(&read.setting))
        **text = std::get<QString>(read.value);
    else if (bool* const* flag = std::get_if<bool*>(&read.setting))
        **flag = std::get<bool>(read.value);
    else if (qint32* const* number = std::get_if<qint32*>(&read.setting))
        **number = std::get<qint32>(read.value);
}

void SettingsLoad::finish()
{
    std::exception_ptr failure = readFailure_;
    auto applied = visited_.end();
    try {
        for (const Visited& visited : visited_) {
            if (visited.missing)
                write(visited);
        }
        registry_.CloseKey();
    } catch (const ERegistryException& error) {
        // A value that could not be written stops the load there, before the read of any later one.
        applied = std::find_if(visited_.begin(), visited_.end(),
                               [&error](const Visited& visited) { return visited.name == error.valueName(); });
        failure = std::current_exception();
    }
    for (auto visited = visited_.begin(); visited != applied; ++visited) {
        if (!visited->missing)
            apply(*visited);
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

void LoadSettings(InterfaceLanguage& language, std::optional<StoreFileFault>* replaced)
{
    Dir = defaultFolder();
    Ext = QStringLiteral("Jpg");
    language = InterfaceLanguage::English;
    qint32 languageNumber = storedLanguageNumber(language);
    SeparatorEnable = true;
    Separator = QStringLiteral(" ");

    SettingsLoad load;
    load.writeIfMissing("DisplayName", QStringLiteral("Varnex"));
    load.writeIfMissing("Version", QStringLiteral("2.0"));
    load.writeIfMissing("SiteURL", QString::fromUtf8(BuildInfo::homePage));
    load.read("Dir", Dir);
    load.read("Ext", Ext);
    load.read("SeparatorEnable", SeparatorEnable);
    load.read("Separator", Separator);
    load.read("Language", languageNumber);
    const auto tellReplaced = [&] {
        if (replaced)
            *replaced = load.replacedStore();
    };
    try {
        load.finish();
    } catch (const ERegistryException&) {
        tellReplaced();
        language = languageOfStoredNumber(languageNumber);
        throw;
    }
    tellReplaced();
    // The number stays in the store as it is until the next save.
    language = languageOfStoredNumber(languageNumber);
}

QString LastPathComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QDir::separator()) + 1);
}

QString storeFaultText(InterfaceLanguage language, const StoreFileFault& fault)
{
    using Kind = StoreFileFault::Kind;
    const QString file = shownName(fileSystemName(fault.file));
    switch (fault.kind) {
    case Kind::None:
        break;
    case Kind::Empty:
        return localized(language, Texts::StoreFileEmpty, file);
    case Kind::NotParsed:
        return localized(language, Texts::StoreFileNotParsed, file);
    case Kind::Unreadable:
        return localized(language, Texts::StoreFileUnreadable, file);
    case Kind::ReadOnly:
        return localized(language, Texts::StoreFileReadOnly, file);
    case Kind::Busy:
        return localized(language, Texts::StoreFileBusy, file);
    case Kind::Unwritable:
        return localized(language, Texts::StoreFileUnwritable, file);
    }
    return QString();
}

QString storeReplacedText(InterfaceLanguage language, const StoreFileFault& replaced)
{
    return localized(language, Texts::StoreFileReplaced, storeFaultText(language, replaced),
                     shownName(fileSystemName(replaced.keptCopy)));
}
