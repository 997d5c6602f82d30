#pragma once

#include <QString>

namespace zandle::platform {

// The folder of the running executable, always ending in a separator.
QString executableFolder();

// `folder` with exactly one trailing separator appended when it has none.
QString withTrailingSeparator(const QString& folder);

// True when a directory lookup of the exact path finds an entry. Any error
// (empty path, unreadable parent, ...) counts as a missing file.
bool fileExists(const QString& path);

// True when a file can be created and removed in `folder`.
bool folderIsWritable(const QString& folder);

// The per-user data folder for files the program writes when its own folder is
// read-only (an installed copy). Created on demand; ends in a separator.
QString userDataFolder();

}  // namespace zandle::platform
