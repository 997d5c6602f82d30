#pragma once

#include "platform/settings/ProgramVersion.h"

#include <QString>

namespace zandle::app {

inline QString programTitle() { return QStringLiteral("Zandle Word Game"); }

// "Zandle Word Game  v4.6"
inline QString titleWithVersion() { return platform::titleWithVersion(programTitle()); }

// The main window's caption outside a session.
inline QString singlePlayerCaption() { return titleWithVersion() + QStringLiteral("  (Single Player)"); }

}  // namespace zandle::app
