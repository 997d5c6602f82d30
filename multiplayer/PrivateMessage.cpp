/*
 * Implements a top-level, always-on-top window for one private conversation, tied to a
 * MessageLayer that supplies the shared state, the sound board, the local player's name and the
 * sending of lines. Return in the line edit clicks Send, and both paths reach sendTypedLine. It
 * plays the button sound, echoes the line locally after the player's name and passes it to the
 * layer as a private-kind line. On first show the window moves to the top left of the screen's
 * available area. Closing it clears the partner id, tells the layer, and then deletes the window
 * through WA_DeleteOnClose.
 */
#include "multiplayer/PrivateMessage.h"

#include "multiplayer/MessageLayer.h"
#include "platform/sound/SoundBoard.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zandle::multiplayer {

PrivateMessageWindow::PrivateMessageWindow(MessageLayer& layer)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), m_layer(layer)
{
    setObjectName(QStringLiteral("frmPrivateMessage"));
    setWindowTitle(QStringLiteral("Private Message"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_conversationBox = new ChatTextBox(this);
    m_conversationBox->setObjectName(QStringLiteral("txtPriMsg"));
    m_conversationBox->setAccessibleName(QStringLiteral("Private messages"));
    m_conversationBox->setMinimumSize(280, 140);

    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("txtPriSend"));
    m_lineEdit->setAccessibleName(QStringLiteral("Private message to send"));

    m_sendButton = new QPushButton(QStringLiteral("Send"), this);
    m_sendButton->setObjectName(QStringLiteral("cmdPriSend"));
    m_sendButton->setAutoDefault(false);

    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(m_lineEdit, 1);
    sendRow->addWidget(m_sendButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_conversationBox, 1);
    layout->addLayout(sendRow);

    connect(m_sendButton, &QPushButton::clicked, this, &PrivateMessageWindow::sendTypedLine);
    // Routing Return through the button's click keeps one path for sending, so the sound plays
    // either way.
    connect(m_lineEdit, &QLineEdit::returnPressed, m_sendButton, &QPushButton::click);

    resize(340, 220);
    // Both boxes start empty, so the conversation begins blank.
    m_conversationBox->clearText();
    m_lineEdit->clear();
}

PrivateMessageWindow::~PrivateMessageWindow() = default;

void PrivateMessageWindow::appendLine(const QString& line)
{
    m_conversationBox->appendLine(line);
}

const QString& PrivateMessageWindow::conversationText() const
{
    return m_conversationBox->text();
}

void PrivateMessageWindow::showEvent(QShowEvent* event)
{
    // m_placed limits the move to the first show; after that the user's placement is kept.
    if (!m_placed) {
        m_placed = true;
        // The available geometry leaves out areas such as a taskbar, so the window's corner stays
        // visible.
        if (const QScreen* s = screen())
            move(s->availableGeometry().topLeft());
    }
    QWidget::showEvent(event);
}

void PrivateMessageWindow::closeEvent(QCloseEvent* event)
{
    // The partner is forgotten and the layer told before the close is accepted, which then deletes
    // this window.
    m_layer.state().privatePartnerId = 0;
    m_layer.privateWindowClosing(this);
    event->accept();
}

void PrivateMessageWindow::sendTypedLine()
{
    m_layer.sound().play(platform::GameSound::ButtonPressed);
    const QString text = m_lineEdit->text();
    // The local echo has the form "name> text", using the session's name for this player.
    m_conversationBox->appendLine(m_layer.directPlay().playerName + QStringLiteral("> ") + text);
    m_layer.sendTypedLine(kKindPrivate, text);
    m_lineEdit->setFocus();
    // Focus returns to the edit box, which is cleared for the next line; an empty line is echoed
    // and sent like any other.
    m_lineEdit->clear();
}

}  // namespace zandle::multiplayer
