#include "settings/Settings.h"


#include <QRegularExpression>

namespace zandle::settings {

namespace {

QString readOrDefault(const platform::SettingsStore& store, const char* valueName, const char* fallback)
{
    const QString text = store.GetSettingString(settingsKey(), QString::fromLatin1(valueName));
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

}  // namespace

platform::SettingsKey settingsKey()
{
    return {QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication)};
}

void loadSettings(Settings& settings, const platform::SettingsStore& store)
{
    settings.HostSessionName = readOrDefault(store, kHostSessionNameValue, kDefaultHostSessionName);
    settings.HostPlayerName = readOrDefault(store, kHostPlayerNameValue, kDefaultHostPlayerName);
    settings.JoinPlayerName = readOrDefault(store, kJoinPlayerNameValue, kDefaultJoinPlayerName);
    settings.PortSetting = readOrDefault(store, kPortSettingValue, kDefaultPortSetting);

    const QString host = readOrDefault(store, kWebServerHostValue, kDefaultWebServerHost).trimmed();
    settings.WebServerHost = isUsableWebServerHost(host) ? host : QString::fromLatin1(kDefaultWebServerHost);
    settings.KeyboardPlay = store.GetSettingString(settingsKey(), QString::fromLatin1(kKeyboardPlayValue))
                            == QLatin1String("1");
    settings.RouterSetUp =
        store.GetSettingString(settingsKey(), QString::fromLatin1(kRouterSetUpValue)).trimmed() != QLatin1String("0");
}

bool saveSettings(const Settings& settings, platform::SettingsStore& store)
{
    const platform::SettingsKey key = settingsKey();
    // Every value is attempted even when an earlier one fails.
    bool allWritten = true;
    allWritten &= store.SaveSettingString(key, QString::fromLatin1(kHostSessionNameValue), settings.HostSessionName);
    allWritten &= store.SaveSettingString(key, QString::fromLatin1(kHostPlayerNameValue), settings.HostPlayerName);
    allWritten &= store.SaveSettingString(key, QString::fromLatin1(kJoinPlayerNameValue), settings.JoinPlayerName);
    allWritten &= store.SaveSettingString(key, QString::fromLatin1(kPortSettingValue), settings.PortSetting);
    allWritten &= store.SaveSettingString(key, QString::fromLatin1(kKeyboardPlayValue),
                                          settings.KeyboardPlay ? QStringLiteral("1") : QStringLiteral("0"));
    allWritten &= store.SaveSettingString(key, QString::fromLatin1(kRouterSetUpValue),
                                          settings.RouterSetUp ? QStringLiteral("1") : QStringLiteral("0"));
    return allWritten;
}

bool isUsableWebServerHost(const QString& host)
{
    // Dot-separated labels of letters, digits and inner hyphens, then an
    // optional port.
    const QRegularExpression pattern(QStringLiteral(
        "^(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*"
        "(?::([0-9]{1,5}))?$"));
    if (host.size() > 253)
        return false;
    const QRegularExpressionMatch match = pattern.match(host);
    if (!match.hasMatch())
        return false;
    if (match.capturedLength(1) > 0) {
        const int port = match.captured(1).toInt();
        if (port < 1 || port > 65535)
            return false;
    }
    return true;
}

QString webAddress(const Settings& settings, QStringView path)
{
    const QString host = isUsableWebServerHost(settings.WebServerHost) ? settings.WebServerHost
                                                                        : QString::fromLatin1(kDefaultWebServerHost);
    return QStringLiteral("http://") + host + path.toString();
}

QString productPageAddress(const Settings& settings)
{
    return webAddress(settings, QString::fromLatin1(kProductPagePath));
}

QString forumAddress(const Settings& settings)
{
    return webAddress(settings, QString::fromLatin1(kForumPath));
}

QString gameListAddress(const Settings& settings)
{
    return webAddress(settings, QString::fromLatin1(kGameListPath));
}

}  // namespace zandle::settings
