#pragma once

#include <QLabel>

namespace zandle::platform {

// A one-line notice over a window ("LETTER NOT CONNECTED!"). Screen readers
// speak notices, not labels that change while something else has the focus:
// this label is a notification to them, and every announce() shows it afresh,
// so the same notice twice in a row is spoken twice.
class NoticeLabel : public QLabel {
    Q_OBJECT
public:
    explicit NoticeLabel(QWidget* parent = nullptr);

    // Shows `text` and tells assistive technology about it; `spoken`, when
    // given, is what a screen reader says instead ("EEA is not in the
    // dictionary" for "? EEA ?").
    void announce(const QString& text, const QString& spoken = {});
    QString spokenText() const { return m_spoken.isEmpty() ? text() : m_spoken; }

signals:
    // Told to assistive technology: what a screen reader says.
    void announced(const QString& spoken);

private:
    QString m_spoken;
};

}  // namespace zandle::platform
