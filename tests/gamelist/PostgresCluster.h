#pragma once

// A PostgreSQL server of a test's own: a new cluster (initdb) in a temporary
// folder, started with pg_ctl on a Unix socket in that folder and no TCP
// port, so that parallel test runs never meet; stopped and removed when this
// goes. As root (initdb refuses root) the server's programs run as the
// postgres account, which owns the folder.
//
// The programs come from postgresql-15 (tools/install-deps.sh installs it);
// without them start() fails and says so: no test is skipped for it.

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace zandle::tests {

class PostgresCluster {
public:
    PostgresCluster() = default;
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // Makes and starts the cluster; false with the reason in error().
    bool start();
    void stop();
    bool running() const { return m_running; }
    const QString& error() const { return m_error; }

    // Makes an empty database; false on failure.
    bool createDatabase(const QString& name);
    // The connection URI of a database of this cluster, as ZANDLE_LIST_DB takes it.
    QString uri(const QString& database) const;

private:
    bool runAsOwner(const QString& program, const QStringList& arguments, int timeoutMs, QString* output = nullptr);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_binaries;
    bool m_running = false;
    QString m_error;
};

// The test's engine: "sqlite" (the default) or "postgresql", from
// ZANDLE_TEST_LIST_ENGINE, so that ctest runs one test program on both.
bool testsPostgres();

}  // namespace zandle::tests
