#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace zandle::multiplayer {

// A read-only conversation box. Its text is kept exactly as the program
// builds it (every line preceded by CR LF, so a fresh box starts with an empty
// first line); the display shows the same lines. Skipped by the Tab key.
class ChatTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ChatTextBox(QWidget* parent = nullptr);

    // The conversation as written: old text + CR LF + line, line after line.
    const QString& text() const { return m_text; }
    // Number of characters in text().
    qsizetype length() const { return m_text.size(); }

    // Appends CR LF + `line` and puts the caret at the end, so the box shows
    // its newest line.
    void appendLine(const QString& line);
    // Empties the box.
    void clearText();

private:
    QString m_text;
};

}  // namespace zandle::multiplayer
