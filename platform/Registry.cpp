// Placeholder until the store lands: keeps values in memory only.
#include "Registry.h"

#include <QDir>
#include <QMap>
#include <QVariant>

// Reads and writes go through one map from value name to QVariant, so a later write replaces an
// earlier one of another type and reads convert what they find.
ERegistryException::ERegistryException(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

// The constructor stored the text as UTF-8, which fromStdString() decodes, so non-ASCII messages
// survive.
QString ERegistryException::message() const { return QString::fromStdString(what()); }

struct Registry::Impl {
    QString filePath;
    QMap<QString, QVariant> values;
};

Registry::Registry() : Registry(defaultFilePath()) {}
Registry::Registry(QString filePath) : d(std::make_unique<Impl>()) { d->filePath = std::move(filePath); }
Registry::~Registry() = default;

QString Registry::defaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Unset and empty variables both read as empty here, so both fall back to ~/.config.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Corvale/Varnex.reg");
}

bool Registry::OpenKey(const QString&, bool) { return true; }
void Registry::CloseKey() {}
bool Registry::ValueExists(const QString& name) const { return d->values.contains(name); }
QString Registry::ReadString(const QString& name) { return d->values.value(name).toString(); }
// A missing name or non-numeric text gives 0, while the string "12" reads as 12.
int Registry::ReadInteger(const QString& name) { return d->values.value(name).toInt(); }
bool Registry::ReadBool(const QString& name) { return ReadInteger(name) != 0; }
void Registry::WriteString(const QString& name, const QString& value) { d->values[name] = value; }
void Registry::WriteInteger(const QString& name, int value) { d->values[name] = value; }
// Stored as an int, so ReadInteger gives 1 or 0 and ReadBool's test works.
void Registry::WriteBool(const QString& name, bool value) { d->values[name] = value ? 1 : 0; }
