#include "Settings.h"

#include "BuildInfo.h"
#include "Registry.h"

#include <QCoreApplication>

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

void LoadSettings(qint32& language)
{
    Dir = programFolder();
    Ext = QStringLiteral("Jpg");
    language = 0;
    SeparatorEnable = true;
    Separator = QStringLiteral(" ");

    Registry registry;
    registry.OpenKey(QString::fromLatin1(StoreKeyPath), true);

    const std::pair<const char*, QString> fixedValues[] = {
        {"DisplayName", QStringLiteral("Varnex")},
        {"Version", QStringLiteral("2.0")},
        {"SiteURL", QString::fromUtf8(BuildInfo::homePage)},
    };
    for (const auto& [name, value] : fixedValues) {
        if (!registry.ValueExists(QLatin1String(name)))
            registry.WriteString(QLatin1String(name), value);
    }

    const auto loadString = [&registry](const char* name, QString& setting) {
        if (registry.ValueExists(QLatin1String(name)))
            setting = registry.ReadString(QLatin1String(name));
        else
            registry.WriteString(QLatin1String(name), setting);
    };
    loadString("Dir", Dir);
    loadString("Ext", Ext);
    if (registry.ValueExists(QStringLiteral("SeparatorEnable")))
        SeparatorEnable = registry.ReadBool(QStringLiteral("SeparatorEnable"));
    else
        registry.WriteBool(QStringLiteral("SeparatorEnable"), SeparatorEnable);
    loadString("Separator", Separator);
    if (registry.ValueExists(QStringLiteral("Language")))
        language = registry.ReadInteger(QStringLiteral("Language"));
    else
        registry.WriteInteger(QStringLiteral("Language"), language);

    if (language < 0 || language > 1)
        language = 0;
    registry.CloseKey();
}

QString LastPathComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
