#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>

namespace zandle::multiplayer {

// A read-only conversation box. Its text is kept exactly as the program
// builds it (every line preceded by CR LF, so a fresh box starts with an empty
// first line), holding at most the newest kHistoryLines lines and about
// kHistoryChars characters. The display shows the same lines, each as one
// line (chatLineForDisplay), drawn in batches rather than one at a time.
// Skipped by the Tab key.
class ChatTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype kHistoryLines = 5000;
    static constexpr qsizetype kHistoryChars = 2000000;
    // New lines wait this long to be drawn together.
    static constexpr int kDrawDelayMs = 30;

    explicit ChatTextBox(QWidget* parent = nullptr);

    // The conversation as written: old text + CR LF + line, line after line
    // (the oldest lines dropped beyond the history bounds).
    const QString& text() const { return m_text; }
    // Number of characters in text().
    qsizetype length() const { return m_text.size(); }

    // Appends CR LF + `line`; the box shows it, scrolled to its newest line,
    // with the next batch.
    void appendLine(const QString& line);
    // Empties the box.
    void clearText();

private:
    void trimHistory();
    void drawPending();

    QString m_text;
    std::deque<qsizetype> m_lineStarts;   // where each line's CR LF begins in m_text
    QStringList m_pending;                // lines not drawn yet
    QTimer m_draw;
};

}  // namespace zandle::multiplayer
