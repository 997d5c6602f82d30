#include "multiplayer/ChatTextBox.h"

#include <QScrollBar>
#include <QTextCursor>

namespace zandle::multiplayer {

namespace {
// Line breaks inside a line (a received text may carry any) shown as breaks.
QString displayed(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
}  // namespace

ChatTextBox::ChatTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setFocusPolicy(Qt::ClickFocus);   // can be clicked to copy text, never tabbed into
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void ChatTextBox::appendLine(const QString& line)
{
    m_text += QStringLiteral("\r\n");
    m_text += line;

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n") + displayed(line));
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ChatTextBox::clearText()
{
    m_text.clear();
    QPlainTextEdit::clear();
}

}  // namespace zandle::multiplayer
