/*
 * Holds the conversation as one string of CR LF + line entries and keeps, beside it, the offset
 * where each entry starts, so the oldest lines can be cut off with a single removal. appendLine
 * first updates that text and trims it, then queues the raw line and starts the draw timer. When
 * the timer fires, drawPending inserts every queued line into the document at once, each passed
 * through chatLineForDisplay. clearText resets the text, the offsets, the queue, the timer and the
 * document together.
 */
#include "multiplayer/ChatTextBox.h"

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
    // The empty first line and the history's lines.
    setMaximumBlockCount(int(kHistoryLines) + 1);
    // Single-shot and started only when idle, so every line appended within 30 ms of the first one
    // is drawn in the same batch.
    m_draw.setSingleShot(true);
    m_draw.setInterval(kDrawDelayMs);
    connect(&m_draw, &QTimer::timeout, this, &ChatTextBox::drawPending);
}

void ChatTextBox::appendLine(const QString& line)
{
    // The recorded start is the offset of this line's CR LF, taken before anything is appended.
    m_lineStarts.push_back(m_text.size());
    m_text += QStringLiteral("\r\n");
    m_text += line;
    trimHistory();

    m_pending.append(line);
    // Undrawn lines beyond kHistoryLines are dropped oldest first, because the document keeps at
    // most kHistoryLines + 1 blocks anyway.
    if (m_pending.size() > kHistoryLines)
        m_pending.removeFirst();
    if (!m_draw.isActive())
        m_draw.start();
}

void ChatTextBox::trimHistory()
{
    if (qsizetype(m_lineStarts.size()) <= kHistoryLines && m_text.size() <= kHistoryChars)
        return;
    // Drop a tenth more than needed, so that trimming is rare.
    qsizetype dropLines = 0;
    const qsizetype keepLines = kHistoryLines - kHistoryLines / 10;
    const qsizetype keepChars = kHistoryChars - kHistoryChars / 10;
    // At least one line always stays. With 5001 lines, keepLines is 4500, so 501 lines go; the
    // character test compares what would remain against 1,800,000.
    while (qsizetype(m_lineStarts.size()) - dropLines > 1
           && (qsizetype(m_lineStarts.size()) - dropLines > keepLines
               || m_text.size() - m_lineStarts[size_t(dropLines)] > keepChars))
        ++dropLines;
    // The cut is the offset of the first kept line's CR LF; subtracting it keeps the remaining
    // starts matched to the shortened text.
    const qsizetype cut = m_lineStarts[size_t(dropLines)];
    m_lineStarts.erase(m_lineStarts.begin(), m_lineStarts.begin() + dropLines);
    for (qsizetype& start : m_lineStarts)
        start -= cut;
    m_text.remove(0, cut);
}

void ChatTextBox::drawPending()
{
    if (m_pending.isEmpty())
        return;
    QString block;
    for (const QString& line : std::as_const(m_pending)) {
        // Each line gets a leading newline, which opens a new block after the document's initial
        // empty block, in the same way m_text begins with an empty first line.
        block += QLatin1Char('\n');
        block += chatLineForDisplay(line);
    }
    m_pending.clear();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(block);
    // Placing the cursor at the end and ensuring it is visible scrolls the view to the newest
    // line.
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ChatTextBox::clearText()
{
    m_text.clear();
    m_lineStarts.clear();
    m_pending.clear();
    // Stopped so that no batch queued before the clear is drawn afterwards.
    m_draw.stop();
    QPlainTextEdit::clear();
}

}  // namespace zandle::multiplayer
