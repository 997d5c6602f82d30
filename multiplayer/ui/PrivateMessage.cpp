/*
 * A separate, always-on-top window for one private conversation. The ChatTextBox mirrors the
 * Conversation's private log through three signals: a line added, the log cleared, and the log
 * rewritten. Typed lines go back through Conversation::sendPrivateLine. Pressing Return in the
 * line edit clicks Send, so keyboard and mouse both reach sendTypedLine. The window holds
 * references to the Conversation and the SoundBoard without owning them, so both must stay alive
 * as long as it does; it deletes itself on close after calling privateClosed.
 */
#include "multiplayer/ui/PrivateMessage.h"

#include "platform/sound/SoundBoard.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zandle::multiplayer {

PrivateMessageWindow::PrivateMessageWindow(Conversation& conversation, platform::SoundBoard& sound)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), m_conversation(conversation), m_sound(sound)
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
    // Return clicks the button instead of calling sendTypedLine directly, so both ways of sending
    // play the same sound.
    connect(m_lineEdit, &QLineEdit::returnPressed, m_sendButton, &QPushButton::click);

    resize(340, 220);
    connect(&conversation, &Conversation::privateLineAdded, m_conversationBox, &ChatTextBox::appendLine);
    connect(&conversation, &Conversation::privateCleared, m_conversationBox, &ChatTextBox::clearText);
    // A rewrite redraws the whole box from the log's current lines instead of patching the lines
    // already shown.
    connect(&conversation, &Conversation::privateRewritten, m_conversationBox,
            [this, &conversation] { m_conversationBox->showLines(conversation.privateLog().lines()); });
}

PrivateMessageWindow::~PrivateMessageWindow() = default;

const QString& PrivateMessageWindow::conversationText() const
{
    return m_conversation.privateLog().text();
}

void PrivateMessageWindow::showEvent(QShowEvent* event)
{
    // Placed only on the first show, so hiding and showing again keeps wherever the user moved it;
    // the available geometry leaves out areas such as a taskbar.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* s = screen())
            move(s->availableGeometry().topLeft());
    }
    QWidget::showEvent(event);
}

void PrivateMessageWindow::closeEvent(QCloseEvent* event)
{
    // The conversation is told before the event is accepted; because of WA_DeleteOnClose the
    // widget is then deleted.
    m_conversation.privateClosed();
    event->accept();
}

void PrivateMessageWindow::sendTypedLine()
{
    m_sound.play(platform::GameSound::ButtonPressed);
    // The text goes as typed, even when it is empty.
    m_conversation.sendPrivateLine(m_lineEdit->text());
    // Focus goes back to the line edit before it is cleared, ready for the next line.
    m_lineEdit->setFocus();
    m_lineEdit->clear();
}

}  // namespace zandle::multiplayer
