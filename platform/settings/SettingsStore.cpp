#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace zandle::platform {

namespace {

QString userConfigFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    return folder;
}

// Value names are plain names; a slash or backslash would turn part of the
// name into a group of the INI file.
bool usableValueName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

}  // namespace

SettingsStore::SettingsStore()
    : m_folder(userConfigFolder())
{
}

SettingsStore::SettingsStore(QString configFolder)
    : m_folder(std::move(configFolder))
{
}

QString SettingsStore::filePath(const SettingsKey& key) const
{
    return QDir(m_folder).filePath(key.organisation + QLatin1Char('/') + key.application
                                   + QStringLiteral(".conf"));
}

QString SettingsStore::readText(const SettingsKey& key, const QString& valueName) const
{
    if (!usableValueName(valueName))
        return {};
    const QString path = filePath(key);
    if (!QFileInfo(path).isFile())
        return {};

    const QSettings file(path, QSettings::IniFormat);
    const QVariant value = file.value(valueName);
    if (file.status() == QSettings::AccessError)
        return {};

    QString text;
    switch (value.typeId()) {
    case QMetaType::QString:
        text = value.toString();
        break;
    // The INI file writes these as bare text, so a value written as a number
    // reads back as text once the file is read again. Reading them the same
    // way now keeps the answer from depending on when the file was written.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        text = value.toString();
        break;
    default:
        return {};
    }
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

bool SettingsStore::writeText(const SettingsKey& key, const QString& valueName, const QString& text)
{
    if (!usableValueName(valueName))
        return false;
    const QString path = filePath(key);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return false;

    QSettings file(path, QSettings::IniFormat);
    if (file.status() == QSettings::AccessError || !file.isWritable())
        return false;
    file.setValue(valueName, text);
    file.sync();
    // A format error only says that some of the old file could not be parsed;
    // the write itself went through and kept everything that could.
    return file.status() != QSettings::AccessError;
}

}  // namespace zandle::platform
