#pragma once
// The real program as a process of its own, with a home folder of the test's.
#include <QProcess>
#include <QTemporaryDir>

namespace zandle_test {

// Starts the game with `home` as its home, config and data folders, on the
// platform `qpa` plus whatever `extra` adds. Its errors go to the test's.
inline void startGameProcess(QProcess& game, const QTemporaryDir& home, const QString& qpa,
                             const QProcessEnvironment& extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), qpa);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(extra);
    game.setProcessEnvironment(env);
    game.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    game.start(QStringLiteral(ZANDLE_DATA_DIR "zandle"), {});
}

// Where that game keeps its settings.
inline QString gameSettingsFile(const QTemporaryDir& home)
{
    return home.filePath(QStringLiteral("config/TolvaneSoftware/Zandle.conf"));
}

}  // namespace zandle_test
