/*
 * Returns the major and minor release numbers, which are fixed at build time by macros, and
 * appends them to a window title.
 */
#include "platform/settings/ProgramVersion.h"

#ifndef ZANDLE_VERSION_MAJOR
#error "ZANDLE_VERSION_MAJOR comes from project(VERSION) in CMake"
#endif

namespace zandle::platform {

int programMajorVersion()
{
    return ZANDLE_VERSION_MAJOR;
}

int programMinorVersion()
{
    return ZANDLE_VERSION_MINOR;
}

QString titleWithVersion(const QString& title)
{
    // For example, title "Game" with release 4.6 gives "Game  v4.6", with two spaces before the
    // "v".
    return title + QStringLiteral("  v") + QString::number(programMajorVersion()) + QLatin1Char('.')
        + QString::number(programMinorVersion());
}

}  // namespace zandle::platform
