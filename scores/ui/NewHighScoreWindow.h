#pragma once

// The end-of-round window offered when a single-player round beats
// the lowest high score. Created on first use and only hidden between uses, so
// its height and the typed name stay for the rest of the run. Closing it from
// the title bar discards it: it emits discarded() and deletes itself soon
// after, so the owner keeps it in a QPointer and creates a new one next time.

#include "scores/HighScoreTable.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zandle::platform {
class Dialogs;
class SoundBoard;
}  // namespace zandle::platform

namespace zandle::scores {

class HighScoreWindow;

class NewHighScoreWindow : public QDialog {
    Q_OBJECT
public:
    using RoundSource = std::function<RoundResult()>;

    // The entry goes into the table `tableWindow` shows (the rules of the
    // round just played), which must be `table` when the window opens.
    // `currentRound` is asked for the finished round's result when "Add Me!"
    // enters it (game length text of the checked Timer item, words, points and
    // the word list in the order found).
    NewHighScoreWindow(HighScoreTable& table, HighScoreWindow& tableWindow, platform::Dialogs& dialogs,
                       platform::SoundBoard& sound, RoundSource currentRound, QWidget* parent = nullptr);

    // The entry date (today unless replaced, e.g. by a test).
    void setDateSource(std::function<QDate()> today) { m_today = std::move(today); }

    // True once "Yes" (or a remembered name) has opened the name row.
    bool isTall() const;

signals:
    // Closed from the title bar: nothing was written and the window is being deleted.
    void discarded();
    // "Add Me!" entered the round at `slot` (emitted after the table window closed).
    void entryAdded(int slot);
    // "Add Me!" entered the round under `name` (emitted at once).
    void nameEntered(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setTall(bool tall);
    void onYes();
    void onNo();
    void onAddMe();
    void onNameEdited(const QString& text);
    void clickSound();

    HighScoreWindow& m_tableWindow;
    platform::Dialogs& m_dialogs;
    platform::SoundBoard& m_sound;
    RoundSource m_currentRound;
    std::function<QDate()> m_today;

    QLabel* m_question = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
    QWidget* m_nameRow = nullptr;
    QLabel* m_namePrompt = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_addMe = nullptr;
    bool m_busy = false;
    bool m_placed = false;
};

}  // namespace zandle::scores
