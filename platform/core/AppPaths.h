#pragma once

#include <QString>

namespace zandle::platform {

// The folder of the running executable, always ending in a separator.
QString executableFolder();

// Where the program's data files (dictionary, sounds, help) are.
struct DataFolder {
    QString path;            // ends in a separator
    bool installed = false;  // the shared data folder of an installed copy
};

// The one lookup of the data folder for a program in `programFolder`: the
// program's own folder when the dictionary lies beside it (a build folder or
// an unpacked copy), otherwise ../share/zandle when that folder exists (an
// installed copy: bin/zandle and share/zandle/), otherwise the program's own
// folder, so a missing dictionary is reported there.
DataFolder locateDataFolder(const QString& programFolder);

// locateDataFolder() for the running executable.
DataFolder dataFolder();

// `folder` with exactly one trailing separator appended when it has none.
QString withTrailingSeparator(const QString& folder);

// True when a directory lookup of the exact path finds an entry. Any error
// (empty path, unreadable parent, ...) counts as a missing file.
bool fileExists(const QString& path);

// True when a file can be created and removed in `folder`.
bool folderIsWritable(const QString& folder);

// The full name of the user running the program, as the login account
// gives it (the first field of its GECOS entry), else the login name; empty
// when neither is known.
QString loginFullName();

// The per-user data folder for files the program writes when its own folder is
// read-only (an installed copy). Created on demand; ends in a separator.
QString userDataFolder();

}  // namespace zandle::platform
