/*
 * Builds the non-blocking dialog shown while a round start is synchronised: a bold message line,
 * and on the host a status caption and list. The user cannot put it away, because reject and
 * closeEvent do nothing and the Cancel button is moved beyond the window's edge after every
 * resize. The constructor creates a single-shot precise timer, and detachFrom stops it,
 * disconnects it from the given owner and hides the window. The first show centres the window
 * once, guarded by m_placed.
 */
#include "multiplayer/PleaseWait.h"

#include "multiplayer/ScoreCardLook.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zandle::multiplayer {

// CustomizeWindowHint with only WindowTitleHint gives a title bar without a close box.
PleaseWaitWindow::PleaseWaitWindow(Kind kind, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_kind(kind)
{
    // The object name tells a host's window from a player's.
    setObjectName(kind == Kind::Host ? QStringLiteral("PlsWaitHost") : QStringLiteral("PlsWait"));
    setWindowTitle(QString::fromLatin1(kPleaseWaitCaption));
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(10);

    Label1 = new QLabel(QString::fromLatin1(kSynchronizingText), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont font = Label1->font();
    font.setBold(true);
    // The message is 15% larger than the label's default size, so 10 pt becomes 11.5 pt.
    font.setPointSizeF(font.pointSizeF() * 1.15);
    Label1->setFont(font);
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);

    // Only the host's window gets the status caption and list, which is why the status methods
    // test List1 before using it.
    if (kind == Kind::Host) {
        Label2 = new QLabel(QString::fromLatin1(kStatusCaption), this);
        Label2->setObjectName(QStringLiteral("Label2"));
        layout->addWidget(Label2);
        List1 = new QListWidget(this);
        List1->setObjectName(QStringLiteral("List1"));
        List1->setAccessibleName(QStringLiteral("Players ready"));
        List1->setSelectionMode(QAbstractItemView::NoSelection);
        List1->setFocusPolicy(Qt::NoFocus);
        List1->setMinimumSize(280, 150);
        layout->addWidget(List1);
    } else {
        // Without a list, the width would shrink to fit the label alone.
        setMinimumWidth(300);
    }

    // Not in the layout: it sits beyond the window's edge.
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    // Because Cancel is not auto-default and takes no focus, neither Enter nor Tab can reach it.
    Cancel->setAutoDefault(false);
    Cancel->setFocusPolicy(Qt::NoFocus);
    connect(Cancel, &QPushButton::clicked, this, &QWidget::hide);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 1500 ms, from the last handshake step to the start of play.
    Timer1->setInterval(kBeginPlayDelayMs);
    Timer1->setSingleShot(true);
    // Every copy waits the same pause: a coarse timer may end it up to 5% early.
    Timer1->setTimerType(Qt::PreciseTimer);

    // The size must be settled first, because Cancel's position is worked out from it.
    adjustSize();
    placeCancelOutOfSight();
}

void PleaseWaitWindow::clearStatus()
{
    if (List1)
        List1->clear();
}

void PleaseWaitWindow::addStatus(const QString& line)
{
    if (!List1)
        return;
    List1->addItem(line);
    // Keeps the newest line in view once the list overflows.
    List1->scrollToBottom();
}

QStringList PleaseWaitWindow::statusLines() const
{
    QStringList lines;
    if (List1)
        for (int i = 0; i < List1->count(); ++i)
            lines << List1->item(i)->text();
    return lines;
}

void PleaseWaitWindow::showWaiting()
{
    show();
    // Brings the window to the front even when it was already shown.
    raise();
}

void PleaseWaitWindow::reject()
{
    // Nothing: only the round control puts this window away.
}

void PleaseWaitWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open on any close request.
    event->ignore();
}

void PleaseWaitWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centring happens only on the first show, so later shows leave the window where it was.
    if (!m_placed) {
        m_placed = true;
        centreAboveMiddle(*this);
    }
}

void PleaseWaitWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeCancelOutOfSight();
}

void PleaseWaitWindow::placeCancelOutOfSight()
{
    Cancel->adjustSize();
    // For a 300 by 120 window, Cancel goes to (340, 160), past the bottom right corner.
    Cancel->move(width() + 40, height() + 40);
}

void PleaseWaitWindow::detachFrom(QObject* owner)
{
    // Stopping first means no pending expiry fires after the window is handed back.
    Timer1->stop();
    Timer1->disconnect(owner);
    hide();
}

}  // namespace zandle::multiplayer
