#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace zandle::app {

// The last round's challenge code on one line under the board, with the
// button that copies it, to send to a friend. Its place is kept while it is
// hidden (no code), so the board does not move when it comes and goes.
class ChallengeChip : public QWidget {
    Q_OBJECT
public:
    explicit ChallengeChip(QWidget* parent = nullptr);

    // The code as grouped for reading; an empty code hides the chip.
    void setCode(const QString& groupedCode);
    QString code() const { return m_code; }

private:
    QLabel* m_label = nullptr;
    QString m_code;
};

}  // namespace zandle::app
