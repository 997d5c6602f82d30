#pragma once

#include "multiplayer/Conversation.h"

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace zandle::multiplayer {

// A read-only view of a conversation: the lines as the conversation holds
// them, each shown as one line (chatLineForDisplay), scrolled to the newest.
// Lines that come together (a burst handed out in one pass of the event
// loop) are drawn together, right after. Skipped by the Tab key.
class ChatTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    // New lines wait at most this long to be drawn (the rest of the current
    // pass of the event loop).
    static constexpr int kDrawDelayMs = 0;

    explicit ChatTextBox(QWidget* parent = nullptr);

    // Shows `line` with the next batch.
    void appendLine(const QString& line);
    // Shows nothing.
    void clearText();
    // Shows these lines alone (the conversation dropped older ones).
    void showLines(const QStringList& lines);

private:
    void drawPending();

    QStringList m_pending;   // lines not drawn yet
    QTimer m_draw;
};

}  // namespace zandle::multiplayer
