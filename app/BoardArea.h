#pragma once

#include "round/TypedWord.h"

#include <QObject>
#include <QPoint>

class QKeyEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zandle::platform {
class Announcer;
class NoticeLabel;
class SoundBoard;
enum class GameSound;
}  // namespace zandle::platform

namespace zandle::round {
class RoundClock;
class RoundModel;
}  // namespace zandle::round

namespace zandle::app {

class BoardSurface;
class CubeBoard;

// The main window's board: the cubes, the word being built with its buttons
// (enter, back one cube, cancel), the notice over the board and, before the
// first round, the hint over the sample board. It turns presses on the
// cubes and the surface, typed keys and the board's own keys (the arrow
// keys move a cursor over the cubes, Space or Enter picks) into the round
// model's operations, with their sounds and notices, and tells a screen
// reader what the eye sees happen (the cube under the cursor, the word
// being built, a word's fate); the cubes and the word follow the model.
class BoardArea : public QObject {
    Q_OBJECT
public:
    // Builds the board's column on `surface`; the others must outlive it.
    BoardArea(round::RoundModel& round, const round::RoundClock& clock, platform::SoundBoard& sound,
              platform::Announcer& announcer, BoardSurface* surface);

    // The cubes, the word and its buttons, for the window's layout.
    QVBoxLayout* layout() const { return m_layout; }
    CubeBoard* cubes() const { return m_cubes; }
    // The notice, on top of the surface's other controls (built last).
    void addNotice();

    // Keyboard play: typed letters pick cubes as presses would.
    void setKeyboardPlay(bool on) { m_keyboardPlay = on; }
    // A key, taken as play (true) or not.
    bool typedKey(const QKeyEvent& event);

    // `spoken`: what a screen reader says of it, when the text alone says
    // too little ("XEN is not in the dictionary" for "? XEN ?").
    void postNotice(const QString& text, const QString& spoken = {});
    void hideNotice();
    platform::NoticeLabel* noticePanel() const { return m_noticePanel; }
    // The cube the board's keyboard cursor is on (1-based).
    int keyboardCube() const { return m_keyboardCube; }
    // The notice's text gone, shown or not.
    void clearNotice();
    void placeNotice();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The middle button was pressed on the board: the Start/ Restart shortcut.
    void middlePressed();
    // The word just entered was found earlier in this round.
    void repeatedWord(const QString& word);

private:
    void cubePressed(int index, Qt::MouseButton button);
    void surfacePressed(QPoint at, Qt::MouseButton button);
    void wordButtonPressed();
    // The right mouse button's part: enter the word, or refuse it when it is too short.
    void enterWordAsRightButton();
    void refuseShortWord();
    void enterWord();
    void backOneCube();
    void cancelEntry();
    void showNotConnected();
    bool typeLetter(QChar key);
    bool picksAllowed() const;
    void renderWord();
    // What a screen reader hears of the word being built as it changes.
    void announceWord();
    void ageNotice();
    // The board's own keys: false when the key is not one of them.
    bool cubeKey(const QKeyEvent& event);
    void moveKeyboardCube(int rowStep, int columnStep);
    void setKeyboardCube(int index);
    // The cursor's ring shows while the board has the keyboard focus.
    void showKeyboardCube();
    void pickKeyboardCube();
    void play(platform::GameSound sound);

    round::RoundModel& m_round;
    const round::RoundClock& m_clock;
    platform::SoundBoard& m_sound;
    platform::Announcer& m_announcer;
    BoardSurface* m_surface;
    QVBoxLayout* m_layout = nullptr;
    CubeBoard* m_cubes = nullptr;
    QPushButton* m_wordButton = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_cancelEntryButton = nullptr;
    platform::NoticeLabel* m_noticePanel = nullptr;
    // "Press Start/ Restart to play" over the sample board, until a round begins.
    QLabel* m_attractLabel = nullptr;
    int m_keyboardCube = 1;
    // The word a screen reader last heard of, to tell a letter picked from one taken back.
    QString m_spokenWord;
    QString m_notice;  // the notice's text; it ages while there is one
    // Clock steps since the notice's text was posted.
    int m_noticeAge = 0;
    bool m_keyboardPlay = false;
    round::TypedWord m_typed;
};

}  // namespace zandle::app
