#pragma once

#include "multiplayer/Conversation.h"

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace zandle::multiplayer {

// A read-only view of a conversation: the lines as the conversation holds
// them, each shown as one line (chatLineForDisplay), drawn in batches rather
// than one at a time, scrolled to the newest. Skipped by the Tab key.
class ChatTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    // New lines wait this long to be drawn together.
    static constexpr int kDrawDelayMs = 30;

    explicit ChatTextBox(QWidget* parent = nullptr);

    // Shows `line` with the next batch.
    void appendLine(const QString& line);
    // Shows nothing.
    void clearText();

private:
    void drawPending();

    QStringList m_pending;   // lines not drawn yet
    QTimer m_draw;
};

}  // namespace zandle::multiplayer
