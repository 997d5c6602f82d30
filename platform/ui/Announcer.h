#pragma once

#include <QString>
#include <QWidget>

namespace zandle::platform {

// What a screen reader is to say that nothing on screen shows as it
// happens: the cube just picked and the word so far, a word accepted with
// its points, the time left. A notification to assistive technology, named
// by what it says, that appears afresh at every announce() (a screen reader
// speaks a notification when it appears); a single transparent pixel, so
// nothing is drawn for the eye.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent = nullptr);

    void announce(const QString& text);
    // What was said last.
    QString text() const { return m_text; }

signals:
    void announced(const QString& text);

private:
    QString m_text;
};

}  // namespace zandle::platform
