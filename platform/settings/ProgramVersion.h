#pragma once

#include <QString>

namespace zandle::platform {

// The release number, as set in the top-level CMakeLists.txt (project VERSION).
int programMajorVersion();
int programMinorVersion();

// `title`, two spaces, "v", major "." minor: "Zandle Word Game  v4.6".
// Used by the main window's caption and the About box.
QString titleWithVersion(const QString& title);

}  // namespace zandle::platform
