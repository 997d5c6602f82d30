#pragma once

#include <QString>

namespace zandle::platform {

// One program's key in the per-user settings store. Its values live in the
// file <config folder>/<organisation>/<application>.conf (QSettings' INI form),
// e.g. ~/.config/TolvaneSoftware/Zandle.conf.
struct SettingsKey {
    QString organisation;
    QString application;
};

// The per-user settings store: short named texts that survive restarts.
// Nothing here is cached; every call reads or writes the file. A missing,
// unreadable, read-only or garbled file never raises anything: reads give
// empty texts and writes report false. One instance per running copy.
class SettingsStore {
public:
    // The user's own store: $XDG_CONFIG_HOME, or ~/.config when that is unset,
    // as found when the store is constructed.
    SettingsStore();
    // A store whose files live under `configFolder` instead.
    explicit SettingsStore(QString configFolder);

    QString configFolder() const { return m_folder; }
    QString filePath(const SettingsKey& key) const;

    // The text stored under `valueName`. Empty when the key or value is
    // missing, the file cannot be read, or the value is of another kind than
    // text (a list, binary data, a point...). Numbers and true/false read as
    // the text the file holds, since the file keeps them exactly like typed
    // text. A text holding a NUL character ends there.
    QString readText(const SettingsKey& key, const QString& valueName) const;

    // Stores `text` exactly under `valueName` (creating the folder and file as
    // needed). Returns false when it could not be written; the caller may
    // ignore that, and the old content (if any) stays as it was.
    bool writeText(const SettingsKey& key, const QString& valueName, const QString& text);

private:
    QString m_folder;
};

}  // namespace zandle::platform
