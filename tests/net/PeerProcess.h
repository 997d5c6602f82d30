/*
 * Starts the helper in the constructor and splits its standard output into whole lines as they
 * arrive. The test event loop must run, for example inside waitFor, for any line to be stored.
 * Lookups search every line stored so far, not only new ones. The destructor kills a helper that
 * is still running.
 */
#pragma once

// Runs the net_peer helper (optionally under a command prefix such as
// "ip netns exec <ns>") and collects the lines it prints.

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <csignal>
#include <memory>

namespace zandle::nettest {

class PeerProcess {
public:
    PeerProcess(const QString& helper, const QStringList& args, const QStringList& prefix = {},
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        // Standard error stays separate, so it never mixes into the stored lines, and nothing here
        // reads it.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_buffer += QString::fromUtf8(m_process.readAllStandardOutput());
            // Text after the last newline waits in m_buffer. For example, a chunk "PORT 5\nGU"
            // stores "PORT 5" and keeps "GU" for the next read.
            qsizetype nl;
            while ((nl = m_buffer.indexOf(QLatin1Char('\n'))) >= 0) {
                m_lines.append(m_buffer.left(nl));
                m_buffer.remove(0, nl + 1);
            }
        });
        // With a prefix, its first word is the program to run. The rest of the prefix, then the
        // helper, then args become that program's arguments.
        if (prefix.isEmpty())
            m_process.start(helper, args);
        else
            m_process.start(prefix.first(), prefix.mid(1) + QStringList{helper} + args);
    }

    ~PeerProcess()
    {
        // SIGKILL cannot be caught, so the wait of up to 3 seconds only reaps the process.
        if (m_process.state() != QProcess::NotRunning) {
            signal(SIGKILL);
            m_process.waitForFinished(3000);
        }
    }

    // The first line starting with `prefix` (without it), waiting up to `ms`.
    QString waitFor(const QString& prefix, int ms = 10000)
    {
        // The wait also ends early once the helper has exited, because no new lines can arrive
        // after that.
        QString found;
        (void)QTest::qWaitFor([&] { return !(found = line(prefix)).isNull() || m_process.state() == QProcess::NotRunning; },
                        ms);
        // One last look after the wait, covering lines that came in during its final round of
        // events.
        if (found.isNull())
            found = line(prefix);
        return found;
    }

    QString line(const QString& prefix) const
    {
        // Lines are searched in the order they arrived, so an earlier match wins over a later one.
        for (const QString& l : m_lines)
            if (l.startsWith(prefix))
                return l.mid(prefix.size());
        return {};
    }

    // Matches a whole line exactly, with no prefix matching.
    bool has(const QString& exact) const { return m_lines.contains(exact); }
    // A line to the helper's standard input.
    void tell(const QString& line) { m_process.write((line + QLatin1Char('\n')).toUtf8()); }
    const QStringList& lines() const { return m_lines; }
    qint64 pid() const { return m_process.processId(); }
    void signal(int sig)
    {
        // processId is 0 when no process is running, so nothing is signalled then.
        if (m_process.processId() > 0)
            ::kill(pid_t(m_process.processId()), sig);
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QString m_buffer;
    QStringList m_lines;
};

}  // namespace zandle::nettest
