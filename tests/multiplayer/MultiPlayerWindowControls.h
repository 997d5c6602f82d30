#pragma once

// The controls of the chat, private message and waiting windows as tests
// reach them: by the object name each control keeps for that purpose. A
// control that is missing ends the test run at once, naming the window and
// the control.

#include "multiplayer/ui/Chat.h"
#include "multiplayer/ui/ChatTextBox.h"
#include "multiplayer/ui/PleaseWait.h"
#include "multiplayer/ui/PrivateMessage.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtGlobal>

namespace zandle::multiplayer {

template <typename Control>
Control* controlNamed(const QObject& window, const char* name)
{
    Control* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no %s named %s", qPrintable(window.objectName()), Control::staticMetaObject.className(), name);
    return found;
}

// ---- The chat window -----------------------------------------------------------
inline ChatTextBox* conversationBox(const Chat& w) { return controlNamed<ChatTextBox>(w, "txtMsg"); }
inline QLineEdit* lineEdit(const Chat& w) { return controlNamed<QLineEdit>(w, "txtSend"); }
inline QPushButton* sendButton(const Chat& w) { return controlNamed<QPushButton>(w, "cmdSend"); }
inline QLabel* routerStatusLabel(const Chat& w) { return controlNamed<QLabel>(w, "lblStatus"); }
inline QLabel* routerHelpLabel(const Chat& w) { return controlNamed<QLabel>(w, "lblStatusHelp"); }

// ---- A private conversation ---------------------------------------------------------
inline QLineEdit* lineEdit(const PrivateMessageWindow& w) { return controlNamed<QLineEdit>(w, "txtPriSend"); }
inline QPushButton* sendButton(const PrivateMessageWindow& w) { return controlNamed<QPushButton>(w, "cmdPriSend"); }

// ---- The waiting windows ------------------------------------------------------------
inline QLabel* statusCaption(const PleaseWaitWindow& w) { return controlNamed<QLabel>(w, "Label2"); }
inline QPushButton* cancelButton(const PleaseWaitWindow& w) { return controlNamed<QPushButton>(w, "Cancel"); }
// Null on a player's window: only the host's lists the status lines.
inline QListWidget* statusListIfAny(const PleaseWaitWindow& w) { return w.findChild<QListWidget*>(QStringLiteral("List1")); }
inline QLabel* statusCaptionIfAny(const PleaseWaitWindow& w) { return w.findChild<QLabel*>(QStringLiteral("Label2")); }

}  // namespace zandle::multiplayer
