#pragma once

// The two "Zandle Multi-Player" waiting windows shown while a round start is
// synchronised: one on the host, with a list of status lines, and one on every
// other player. Each has a one-shot begin-play timer (1.5 seconds) whose
// expiry begins play; the round control that owns the window connects to
// beginPlayDue() and starts the timer.
//
// The windows are shown without blocking, owned by the main window, and
// cannot be dismissed by the user: no close box, Escape does nothing, and the
// Cancel button that would hide them lies outside the visible area.

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace zandle::multiplayer {

inline constexpr const char* kPleaseWaitCaption = "Zandle Multi-Player";
inline constexpr const char* kSynchronizingText = "Synchronizing.  Please Wait...";
inline constexpr const char* kStoppingGameText = "Stopping the game in progress...";
inline constexpr const char* kStatusCaption = "Status:";
// From the last handshake step to the start of play.
inline constexpr int kBeginPlayDelayMs = 1500;

class PleaseWaitWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Host, Player };

    explicit PleaseWaitWindow(Kind kind, QWidget* owner = nullptr);

    Kind kind() const { return m_kind; }

    // The line at the top ("Synchronizing.  Please Wait..." or "Stopping the game in progress...").
    void setMessage(const QString& text);
    QString message() const;

    // The one-shot pause (kBeginPlayDelayMs) whose end begins play: beginPlayDue().
    void startBeginPlayTimer();
    void stopBeginPlayTimer();
    const QTimer& beginPlayTimer() const { return *m_beginPlayTimer; }

    // Host's status list.
    void clearStatus();
    void addStatus(const QString& line);
    QStringList statusLines() const;

    // Shows the window without blocking (centred a little above the middle
    // the first time) and raises it.
    void showWaiting();

    // Stops the begin-play timer, cuts it off from `owner` and hides the
    // window, which the caller then disposes of.
    void detachFrom(QObject* owner);

signals:
    // The begin-play pause is over.
    void beginPlayDue();

public slots:
    // Escape: the window stays.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCancelOutOfSight();

    // Controls; tests reach them by their object names.
    QLabel* m_messageLabel = nullptr;
    QLabel* m_statusCaption = nullptr;     // host only
    QListWidget* m_statusList = nullptr;   // host only
    QTimer* m_beginPlayTimer = nullptr;
    QPushButton* m_cancelButton = nullptr;  // out of sight

    Kind m_kind;
    bool m_placed = false;
};

}  // namespace zandle::multiplayer
