/*
 * Runs a throwaway PostgreSQL server for tests. start finds initdb and pg_ctl, makes a short
 * temporary folder, initialises a cluster there, and starts the server on a Unix socket in that
 * folder. Every server program goes through runAsOwner, which switches to the postgres account
 * under root and leaves failure text in m_error. createDatabase and uri need a started cluster.
 * stop, also run by the destructor, shuts the server down and deletes the folder, and m_running
 * makes it act once.
 */
#include "PostgresCluster.h"

#include "Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace zandle::tests {

namespace {

// Debian's place for the server's programs (not on PATH).
QString serverBinaries()
{
    // The fixed folder is tried first, then pg_config --bindir. An empty result, when neither
    // holds initdb, is what start reports as missing programs.
    for (const QString& candidate : {QStringLiteral("/usr/lib/postgresql/15/bin")}) {
        if (QFileInfo::exists(candidate + QStringLiteral("/initdb")))
            return candidate;
    }
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    // This fails when pg_config cannot be run, exits non-zero, or takes over 5 s.
    if (config.waitForFinished(5000) && config.exitCode() == 0) {
        const QString folder = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
        if (QFileInfo::exists(folder + QStringLiteral("/initdb")))
            return folder;
    }
    return {};
}

bool isRoot()
{
    return geteuid() == 0;
}

}  // namespace

bool testsPostgres()
{
    // Only the exact value "postgresql" selects this cluster; unset or any other value leaves the
    // SQLite path.
    return qEnvironmentVariable("ZANDLE_TEST_LIST_ENGINE") == QLatin1String("postgresql");
}

PostgresCluster::~PostgresCluster()
{
    stop();
}

bool PostgresCluster::runAsOwner(const QString& program, const QStringList& arguments, int timeoutMs,
                                 QString* output)
{
    QProcess process;
    // Merged channels put error output into the text kept in m_error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (isRoot())
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program}
                          + arguments);
    else
        process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        m_error = program + QStringLiteral(" did not start");
        return false;
    }
    // Output is read even after a timeout, so the failure message carries whatever the program
    // printed.
    const bool finished = process.waitForFinished(timeoutMs);
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = program + QStringLiteral(" failed: ") + text;
        return false;
    }
    return true;
}

bool PostgresCluster::start()
{
    m_binaries = serverBinaries();
    if (m_binaries.isEmpty()) {
        m_error = QStringLiteral("PostgreSQL's server programs (initdb, pg_ctl) are missing: "
                                 "install postgresql-15 (tools/install-deps.sh)");
        return false;
    }
    // A short path: the socket's full name must stay under 108 bytes.
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/zpg-XXXXXX"));
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Under root, initdb runs as postgres, which must own the folder it writes into.
    if (isRoot()) {
        QProcess chown;
        chown.start(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), m_dir->path()});
        if (!chown.waitForFinished(5000) || chown.exitCode() != 0) {
            m_error = QStringLiteral("cannot hand the folder to the postgres account");
            return false;
        }
    }
    const QString data = m_dir->filePath(QStringLiteral("data"));
    // Trust authentication and the superuser zandle let uri connect with user=zandle and no
    // password.
    if (!runAsOwner(m_binaries + QStringLiteral("/initdb"),
                    {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                     QStringLiteral("zandle"), QStringLiteral("--no-sync"), QStringLiteral("-E"),
                     QStringLiteral("UTF8"), QStringLiteral("--locale=C")},
                    120000))
        return false;
    // No TCP at all; the socket in the test's own folder. Nothing a test
    // writes needs to survive a crash.
    const QString options = QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off -c full_page_writes=off")
                                .arg(m_dir->path());
    // -w with -t 60 waits up to 60 s for the server to accept connections; the outer 90 s timeout
    // leaves room beyond that. On failure the server log is appended to the error.
    if (!runAsOwner(m_binaries + QStringLiteral("/pg_ctl"),
                    {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                     m_dir->filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("-t"),
                     QStringLiteral("60"), QStringLiteral("start")},
                    90000)) {
        QFile log(m_dir->filePath(QStringLiteral("log")));
        if (log.open(QIODevice::ReadOnly))
            m_error += QString::fromLocal8Bit(log.readAll());
        return false;
    }
    m_running = true;
    return true;
}

void PostgresCluster::stop()
{
    if (!m_running)
        return;
    // m_running is cleared before stopping, so a later stop or the destructor does nothing, even
    // if pg_ctl fails.
    m_running = false;
    // Immediate mode skips a clean shutdown. Its result is ignored, and the folder is removed
    // either way.
    runAsOwner(m_binaries + QStringLiteral("/pg_ctl"),
               {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")), QStringLiteral("-m"),
                QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
               60000);
    m_dir.reset();
}

bool PostgresCluster::createDatabase(const QString& name)
{
    // The connection goes to the built-in postgres database, since the new database does not exist
    // yet.
    auto connection = server::openConnection(server::StorageAddress::parse(uri(QStringLiteral("postgres")).toStdString()));
    if (!connection->ok()) {
        m_error = QString::fromStdString(connection->lastError());
        return false;
    }
    // A name of the test's own making (letters and digits): CREATE DATABASE takes no parameters.
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    // The checked name is spliced straight into the statement text.
    if (!connection->exec("CREATE DATABASE " + name.toStdString())) {
        m_error = QString::fromStdString(connection->lastError());
        return false;
    }
    return true;
}

QString PostgresCluster::uri(const QString& database) const
{
    return QStringLiteral("postgresql:///%1?host=%2&user=zandle").arg(database, m_dir ? m_dir->path() : QString());
}

}  // namespace zandle::tests
