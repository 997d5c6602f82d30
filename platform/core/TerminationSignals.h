#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace zandle::platform {

// Turns the process's termination signals (SIGTERM, SIGINT, SIGHUP) into a
// Qt signal on the event loop. The handler itself only writes the signal
// number into a pipe; everything else happens when the loop reads it. One
// per process (the signal dispositions are process-wide); the first signal
// is reported, later ones are read and dropped.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // True when the pipe and the handlers are in place.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    int m_readFd = -1;
    bool m_reported = false;
};

}  // namespace zandle::platform
