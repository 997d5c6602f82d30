/*
 * Builds the non-modal please-wait window shown while players synchronise. The host kind adds a
 * list of status lines fed through setStatusLines; the player kind has only the message. The user
 * cannot dismiss it: the title bar has no close button, and Escape (reject) and the close box
 * (closeEvent) do nothing. A focusless Cancel button hides the window when clicked, but it is kept
 * just beyond the window's edge after every resize.
 */
#include "multiplayer/ui/PleaseWait.h"

#include "multiplayer/ui/ScoreCardLook.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zandle::multiplayer {

PleaseWaitWindow::PleaseWaitWindow(Kind kind, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_kind(kind)
{
    setObjectName(kind == Kind::Host ? QStringLiteral("PlsWaitHost") : QStringLiteral("PlsWait"));
    setWindowTitle(QString::fromLatin1(kPleaseWaitCaption));
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(10);

    m_messageLabel = new QLabel(QString::fromLatin1(kSynchronizingText), this);
    m_messageLabel->setObjectName(QStringLiteral("Label1"));
    QFont font = m_messageLabel->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    m_messageLabel->setFont(font);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_messageLabel);

    // Only the host kind gets the status caption and list; the player kind gets a 300 px minimum
    // width instead, and its m_statusList stays null.
    if (kind == Kind::Host) {
        m_statusCaption = new QLabel(QString::fromLatin1(kStatusCaption), this);
        m_statusCaption->setObjectName(QStringLiteral("Label2"));
        layout->addWidget(m_statusCaption);
        m_statusList = new QListWidget(this);
        m_statusList->setObjectName(QStringLiteral("List1"));
        m_statusList->setAccessibleName(QStringLiteral("Players ready"));
        m_statusList->setSelectionMode(QAbstractItemView::NoSelection);
        m_statusList->setFocusPolicy(Qt::NoFocus);
        m_statusList->setMinimumSize(280, 150);
        layout->addWidget(m_statusList);
    } else {
        setMinimumWidth(300);
    }

    // Not in the layout: it sits beyond the window's edge.
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("Cancel"));
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);

    // The window is sized to its layout first, so the Cancel button's placement uses the real
    // width and height.
    adjustSize();
    placeCancelOutOfSight();
}

void PleaseWaitWindow::setMessage(const QString& text)
{
    m_messageLabel->setText(text);
}

QString PleaseWaitWindow::message() const
{
    return m_messageLabel->text();
}

void PleaseWaitWindow::setStatusLines(const QStringList& lines)
{
    if (!m_statusList)
        return;
    // An identical list is not rebuilt, so repeated updates with the same text neither flicker nor
    // scroll the list. On the player kind both calls do nothing, and statusLines returns an empty
    // list.
    if (statusLines() == lines)
        return;
    m_statusList->clear();
    m_statusList->addItems(lines);
    m_statusList->scrollToBottom();
}

QStringList PleaseWaitWindow::statusLines() const
{
    QStringList lines;
    if (m_statusList)
        for (int i = 0; i < m_statusList->count(); ++i)
            lines << m_statusList->item(i)->text();
    return lines;
}

void PleaseWaitWindow::showWaiting()
{
    show();
    raise();
}

// Overridden empty, so Escape does not close the dialog.
void PleaseWaitWindow::reject()
{
    // Nothing: only the round control puts this window away.
}

// The close box and any other close request are refused.
void PleaseWaitWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void PleaseWaitWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        centreAboveMiddle(*this);
    }
}

void PleaseWaitWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Each resize moves Cancel out of sight again, since its old position could fall inside a
    // larger window.
    placeCancelOutOfSight();
}

void PleaseWaitWindow::placeCancelOutOfSight()
{
    m_cancelButton->adjustSize();
    // For a 300×120 window, the button sits at (340, 160), beyond both the right and the bottom
    // edges.
    m_cancelButton->move(width() + 40, height() + 40);
}

}  // namespace zandle::multiplayer
