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

frmPrivateMessage::frmPrivateMessage(MessageLayer& layer)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), m_layer(layer)
{
    setObjectName(QStringLiteral("frmPrivateMessage"));
    setWindowTitle(QStringLiteral("Private Message"));
    setAttribute(Qt::WA_DeleteOnClose);

    txtPriMsg = new ChatTextBox(this);
    txtPriMsg->setObjectName(QStringLiteral("txtPriMsg"));
    txtPriMsg->setAccessibleName(QStringLiteral("Private messages"));
    txtPriMsg->setMinimumSize(280, 140);

    txtPriSend = new QLineEdit(this);
    txtPriSend->setObjectName(QStringLiteral("txtPriSend"));
    txtPriSend->setAccessibleName(QStringLiteral("Private message to send"));

    cmdPriSend = new QPushButton(QStringLiteral("Send"), this);
    cmdPriSend->setObjectName(QStringLiteral("cmdPriSend"));
    cmdPriSend->setAutoDefault(false);

    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(txtPriSend, 1);
    sendRow->addWidget(cmdPriSend);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtPriMsg, 1);
    layout->addLayout(sendRow);

    connect(cmdPriSend, &QPushButton::clicked, this, &frmPrivateMessage::cmdPriSendClicked);
    connect(txtPriSend, &QLineEdit::returnPressed, cmdPriSend, &QPushButton::click);

    resize(340, 220);
    txtPriMsg->clearText();
    txtPriSend->clear();
}

frmPrivateMessage::~frmPrivateMessage() = default;

void frmPrivateMessage::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* s = screen())
            move(s->availableGeometry().topLeft());
    }
    QWidget::showEvent(event);
}

void frmPrivateMessage::closeEvent(QCloseEvent* event)
{
    m_layer.state().privatePartnerId = 0;
    m_layer.privateWindowClosing(this);
    event->accept();
}

void frmPrivateMessage::cmdPriSendClicked()
{
    m_layer.sound().effect(QStringLiteral("Wave6.wav"), 3, 0, platform::WhenOff::Silent);
    const QString text = txtPriSend->text();
    txtPriMsg->appendLine(m_layer.directPlay().playerName + QStringLiteral("> ") + text);
    m_layer.sendTypedLine(kKindPrivate, text);
    txtPriSend->setFocus();
    txtPriSend->clear();
}

}  // namespace zandle::multiplayer
