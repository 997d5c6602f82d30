#pragma once

#include "round/TypedWord.h"

#include <QObject>
#include <QPoint>

class QKeyEvent;
class QPushButton;
class QVBoxLayout;

namespace zandle::platform {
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
// (enter, back one cube, cancel) and the notice over the board. It turns
// presses on the cubes and the surface, and typed keys, into the round
// model's operations, with their sounds and notices; the cubes and the
// word follow the model.
class BoardArea : public QObject {
    Q_OBJECT
public:
    // Builds the board's column on `surface`; the others must outlive it.
    BoardArea(round::RoundModel& round, const round::RoundClock& clock, platform::SoundBoard& sound,
              BoardSurface* surface);

    // The cubes, the word and its buttons, for the window's layout.
    QVBoxLayout* layout() const { return m_layout; }
    CubeBoard* cubes() const { return m_cubes; }
    // The notice, on top of the surface's other controls (built last).
    void addNotice();

    // Keyboard play: typed letters pick cubes as presses would.
    void setKeyboardPlay(bool on) { m_keyboardPlay = on; }
    // A key, taken as play (true) or not.
    bool typedKey(const QKeyEvent& event);

    void postNotice(const QString& text);
    void hideNotice();
    // The notice's text gone, shown or not.
    void clearNotice();
    void placeNotice();

signals:
    // The middle button was pressed on the board: the Start/ Restart shortcut.
    void middlePressed();
    // The word just entered was found earlier in this round.
    void repeatedWord(const QString& word);

private:
    void cubePressed(int index, Qt::MouseButton button);
    void surfacePressed(QPoint at, Qt::MouseButton button);
    void wordButtonPressed();
    void enterWord();
    void backOneCube();
    void cancelEntry();
    void showNotConnected();
    bool typeLetter(QChar key);
    bool picksAllowed() const;
    void renderWord();
    void ageNotice();
    void play(platform::GameSound sound);

    round::RoundModel& m_round;
    const round::RoundClock& m_clock;
    platform::SoundBoard& m_sound;
    BoardSurface* m_surface;
    QVBoxLayout* m_layout = nullptr;
    CubeBoard* m_cubes = nullptr;
    QPushButton* m_wordButton = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_cancelEntryButton = nullptr;
    platform::NoticeLabel* m_noticePanel = nullptr;
    QString m_notice;  // the notice's text; it ages while there is one
    // Clock steps since the notice's text was posted.
    int m_noticeAge = 0;
    bool m_keyboardPlay = false;
    round::TypedWord m_typed;
};

}  // namespace zandle::app
