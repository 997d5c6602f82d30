#include "multiplayer/ui/ChatTextBox.h"

#include "multiplayer/ChatLine.h"

#include <QTextCursor>

namespace zandle::multiplayer {

ChatTextBox::ChatTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setFocusPolicy(Qt::ClickFocus);   // can be clicked to copy text, never tabbed into
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The empty first line and the conversation's lines of both kinds (when
    // the conversation drops some, they are shown anew: see showLines).
    setMaximumBlockCount(int(ConversationLog::kHistoryLines + ConversationLog::kNoticeLines) + 1);
    m_draw.setSingleShot(true);
    m_draw.setInterval(kDrawDelayMs);
    connect(&m_draw, &QTimer::timeout, this, &ChatTextBox::drawPending);
}

void ChatTextBox::appendLine(const QString& line)
{
    m_pending.append(line);
    if (m_pending.size() > ConversationLog::kHistoryLines + ConversationLog::kNoticeLines)
        m_pending.removeFirst();
    if (!m_draw.isActive())
        m_draw.start();
}

void ChatTextBox::drawPending()
{
    if (m_pending.isEmpty())
        return;
    QString block;
    for (const QString& line : std::as_const(m_pending)) {
        block += QLatin1Char('\n');
        block += chatLineForDisplay(line);
    }
    m_pending.clear();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(block);
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ChatTextBox::showLines(const QStringList& lines)
{
    clearText();
    m_pending = lines;
    drawPending();
}

void ChatTextBox::clearText()
{
    m_pending.clear();
    m_draw.stop();
    QPlainTextEdit::clear();
}

}  // namespace zandle::multiplayer
