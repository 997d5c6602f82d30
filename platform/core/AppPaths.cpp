/*
 * Finds the program's folders and the user's identity on a Linux-style system. It locates the data
 * files beside the executable or in ../share/zandle, provides a per-user writable data folder and
 * reads the login account's full name. Folder paths handed out end in a separator, so callers
 * append file names directly.
 */
#include "platform/core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <pwd.h>
#include <unistd.h>

namespace zandle::platform {

QString withTrailingSeparator(const QString& folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString executableFolder()
{
    return withTrailingSeparator(QCoreApplication::applicationDirPath());
}

DataFolder locateDataFolder(const QString& programFolder)
{
    const QString own = withTrailingSeparator(programFolder);
    if (fileExists(own + QStringLiteral("spellcheck.dct")))
        return {own, false};
    // For example, a program in /usr/bin/ without spellcheck.dct beside it gives
    // /usr/share/zandle/, marked installed, when that folder exists.
    const QString shared = QDir::cleanPath(own + QStringLiteral("../share/zandle"));
    if (QFileInfo(shared).isDir())
        return {withTrailingSeparator(shared), true};
    return {own, false};
}

DataFolder dataFolder()
{
    return locateDataFolder(executableFolder());
}

bool fileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo::exists(path);
}

bool folderIsWritable(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // QTemporaryFile fills in the XXXXXX and removes the probe when it goes out of scope; open()
    // fails where the process cannot create a file.
    QTemporaryFile probe(withTrailingSeparator(folder) + QStringLiteral(".zandle-write-probe-XXXXXX"));
    return probe.open();
}

QString userDataFolder()
{
    // An empty answer means Qt knows no such location, so the home folder's .local/share is used
    // instead.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = base + QStringLiteral("/Zandle");
    QDir().mkpath(folder);
    return withTrailingSeparator(folder);
}

QString loginFullName()
{
    if (const passwd* account = getpwuid(getuid())) {
        // "Ann Smith,Room 4,..." : the name is the first field.
        const QString gecos = QString::fromLocal8Bit(account->pw_gecos ? account->pw_gecos : "");
        const QString name = gecos.section(QLatin1Char(','), 0, 0).trimmed();
        if (!name.isEmpty())
            return name;
        if (account->pw_name && *account->pw_name)
            return QString::fromLocal8Bit(account->pw_name);
    }
    // Reached when there is no account entry, or when it holds neither a name nor a login; an
    // unset USER gives an empty string.
    return qEnvironmentVariable("USER").trimmed();
}

}  // namespace zandle::platform
