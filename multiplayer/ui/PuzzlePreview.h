#pragma once

// The small "Puzzle" window that repeats a finished board beside
// the score card: sixteen letters drawn as dice in the board's 4 by 4 order
// (cells a..p row by row). Nothing in it acts. Its letter labels are
// read "QU" until first filled.

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <array>

namespace zandle::multiplayer {

inline constexpr const char* kPuzzleCaption = "Puzzle";
inline constexpr int kPuzzleCells = 16;

// One letter of the Puzzle window, drawn as a small die. The label's text
// is the letter ("QU" for the Qu face).
class PuzzleCube : public QLabel {
    Q_OBJECT
public:
    explicit PuzzleCube(int index, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class PuzzlePreview : public QWidget {
    Q_OBJECT
public:
    // `owner` is the window it belongs to (the score card); it stays a
    // separate top-level window.
    explicit PuzzlePreview(QWidget* owner = nullptr);

    // Fills the labels from `captions` in cell order; missing captions leave
    // their labels blank and extra ones are ignored.
    void setLetters(const QStringList& captions);
    QStringList letters() const;

    // The label of cell `index` (1..16).
    PuzzleCube* cube(int index) const;

    // Shows the window without blocking, beside `anchor` when given and the
    // screen has room there, else centred a little above the middle.
    void showBeside(const QWidget* anchor);

private:
    QWidget* m_tray = nullptr;
    std::array<PuzzleCube*, kPuzzleCells> m_cubes{};
};

}  // namespace zandle::multiplayer
