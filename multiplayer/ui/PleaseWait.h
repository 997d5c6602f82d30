#pragma once

// The two "Zandle Multi-Player" waiting windows shown while a round start is
// synchronised: one on the host, with a list of status lines, and one on every
// other player. They show the round's start; the round controller decides
// when play begins.
//
// The windows are shown without blocking, owned by the main window, and
// cannot be dismissed by the user: no close box, Escape does nothing, and the
// Cancel button that would hide them lies outside the visible area.

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace zandle::multiplayer {

inline constexpr const char* kPleaseWaitCaption = "Zandle Multi-Player";
inline constexpr const char* kSynchronizingText = "Synchronizing.  Please Wait...";
inline constexpr const char* kStoppingGameText = "Stopping the game in progress...";
inline constexpr const char* kStatusCaption = "Status:";

class PleaseWaitWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Host, Player };

    explicit PleaseWaitWindow(Kind kind, QWidget* owner = nullptr);

    Kind kind() const { return m_kind; }

    // The line at the top ("Synchronizing.  Please Wait..." or "Stopping the game in progress...").
    void setMessage(const QString& text);
    QString message() const;

    // Host's status list.
    void setStatusLines(const QStringList& lines);
    QStringList statusLines() const;

    // Shows the window without blocking (centred a little above the middle
    // the first time) and raises it.
    void showWaiting();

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
    QPushButton* m_cancelButton = nullptr;  // out of sight

    Kind m_kind;
    bool m_placed = false;
};

}  // namespace zandle::multiplayer
