#include "Settings.h"

#include "BuildInfo.h"
#include "Registry.h"

#include <QCoreApplication>
#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

QString Dir;
QString Ext;
QString Separator;
bool SeparatorEnable = true;
bool RenameInProgress = false;

namespace {

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

// The values in the order the load visits them: each one present is read into its setting,
// each one missing gets its default written. Reads come first and the writes then go to the
// store together, in one replacement; the settings take what was read only up to the value
// where an error stopped the load, so the outcome is that of visiting the values one by one.
void LoadSettings(qint32& language)
{
    Dir = programFolder();
    Ext = QStringLiteral("Jpg");
    language = 0;
    SeparatorEnable = true;
    Separator = QStringLiteral(" ");

    QString loadedDir, loadedExt, loadedSeparator;
    bool loadedSeparatorEnable = true;
    qint32 loadedLanguage = 0;
    struct Value {
        const char* name;
        std::function<void(Registry&)> read; // none for the values the program only writes
        std::function<void(Registry&)> writeDefault;
        std::function<void()> apply;
    };
    const auto text = [](const char* name, QString& loaded, QString& setting) {
        return Value{name, [name, &loaded](Registry& r) { loaded = r.ReadString(QLatin1String(name)); },
                     [name, &setting](Registry& r) { r.WriteString(QLatin1String(name), setting); },
                     [&loaded, &setting] { setting = loaded; }};
    };
    const auto fixed = [](const char* name, QString value) {
        return Value{name, nullptr, [name, value](Registry& r) { r.WriteString(QLatin1String(name), value); }, nullptr};
    };
    const std::vector<Value> values{
        fixed("DisplayName", QStringLiteral("Varnex")),
        fixed("Version", QStringLiteral("2.0")),
        fixed("SiteURL", QString::fromUtf8(BuildInfo::homePage)),
        text("Dir", loadedDir, Dir),
        text("Ext", loadedExt, Ext),
        {"SeparatorEnable", [&](Registry& r) { loadedSeparatorEnable = r.ReadBool(QStringLiteral("SeparatorEnable")); },
         [](Registry& r) { r.WriteBool(QStringLiteral("SeparatorEnable"), SeparatorEnable); },
         [&] { SeparatorEnable = loadedSeparatorEnable; }},
        text("Separator", loadedSeparator, Separator),
        {"Language", [&](Registry& r) { loadedLanguage = r.ReadInteger(QStringLiteral("Language")); },
         [&language](Registry& r) { r.WriteInteger(QStringLiteral("Language"), language); },
         [&] { language = loadedLanguage; }},
    };

    Registry registry;
    registry.OpenKey(QString::fromLatin1(StoreKeyPath), true);

    std::size_t end = values.size(); // where an error stopped the load
    std::exception_ptr failure;
    std::vector<bool> missing(values.size(), false);
    for (std::size_t i = 0; i < values.size() && !failure; ++i) {
        missing[i] = !registry.ValueExists(QLatin1String(values[i].name));
        if (missing[i] || !values[i].read)
            continue;
        try {
            values[i].read(registry);
        } catch (const ERegistryException&) {
            end = i;
            failure = std::current_exception();
        }
    }
    try {
        for (std::size_t i = 0; i < end; ++i) {
            if (missing[i])
                values[i].writeDefault(registry);
        }
        registry.CloseKey();
    } catch (const ERegistryException& error) {
        const auto failed = std::find_if(values.begin(), values.end(), [&](const Value& value) {
            return error.valueName() == QLatin1String(value.name);
        });
        end = std::min(end, static_cast<std::size_t>(failed - values.begin()));
        failure = std::current_exception();
    }
    for (std::size_t i = 0; i < end; ++i) {
        if (!missing[i] && values[i].apply)
            values[i].apply();
    }
    if (failure)
        std::rethrow_exception(failure);

    if (language < 0 || language > 1)
        language = 0;
}

QString LastPathComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
