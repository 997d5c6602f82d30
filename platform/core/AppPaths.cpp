#include "platform/core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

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
    QTemporaryFile probe(withTrailingSeparator(folder) + QStringLiteral(".zandle-write-probe-XXXXXX"));
    return probe.open();
}

QString userDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = base + QStringLiteral("/Zandle");
    QDir().mkpath(folder);
    return withTrailingSeparator(folder);
}

}  // namespace zandle::platform
