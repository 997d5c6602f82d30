#include "app/CubeBoard.h"

#include "app/CubeButton.h"
#include "round/RoundModel.h"

#include <QEvent>
#include <QGridLayout>

#include <algorithm>

namespace zandle::app {

namespace {
// Space between cubes, by the board's side: the larger boards sit closer.
int cubeSpacing(int side) { return side <= 4 ? 10 : side == 5 ? 8 : 6; }
}  // namespace

CubeBoard::CubeBoard(const round::RoundModel& round, QWidget* surface, QGridLayout* grid)
    : QObject(surface), m_round(round), m_surface(surface), m_grid(grid)
{
    layOut();
    // Before the first deal the standard board shows a sample of letters.
    if (m_geometry == round::BoardGeometry()) {
        for (int k = 1; k <= cubeCount() && k <= int(round::SampleBoard.size()); ++k)
            cube(k)->setText(QString::fromLatin1(round::SampleBoard[std::size_t(k - 1)]));
    }
    connect(&round, &round::RoundModel::boardChanged, this, &CubeBoard::renderLetters);
    connect(&round, &round::RoundModel::selectionChanged, this, &CubeBoard::renderSelection);
    connect(&round, &round::RoundModel::rulesChanged, this, [this] {
        if (!layOut())
            renderSelection();
    });
}

bool CubeBoard::layOut()
{
    // One cube a cell, placed by the board's geometry.
    const round::BoardGeometry& geometry = m_round.geometry();
    if (!m_cubes.isEmpty() && m_geometry == geometry)
        return false;
    const bool first = m_cubes.isEmpty();
    qDeleteAll(m_cubes);
    m_cubes.clear();
    m_geometry = geometry;
    m_grid->setSpacing(cubeSpacing(std::max(geometry.width(), geometry.height())));
    for (int k = 1; k <= geometry.cellCount(); ++k) {
        auto* cube = new CubeButton(k, geometry.row(k), geometry.column(k), m_surface);
        cube->setEnabled(false);
        connect(cube, &CubeButton::pressed, this, &CubeBoard::cubePressed);
        m_cubes.append(cube);
        m_grid->addWidget(cube, geometry.row(k) - 1, geometry.column(k) - 1);
    }
    for (CubeButton* end : {m_cubes.front(), m_cubes.back()})
        end->installEventFilter(this);
    if (!first) {
        renderLetters();
        renderSelection();
    }
    emit laidOut();
    return true;
}

QRect CubeBoard::tray() const { return m_cubes.front()->geometry().united(m_cubes.back()->geometry()); }

void CubeBoard::setLive(bool live)
{
    m_live = live;
    renderSelection();
}

bool CubeBoard::anyTakesPresses() const
{
    // Picked cubes take none, so a full board still counts through the word.
    return m_live && m_round.pickedCells().size() < cubeCount();
}

void CubeBoard::renderLetters()
{
    for (int k = 1; k <= cubeCount(); ++k)
        cube(k)->setText(m_round.letter(k));
}

void CubeBoard::renderSelection()
{
    // A picked cube is lit and takes no presses until it is taken back.
    for (int k = 1; k <= cubeCount(); ++k) {
        const bool picked = m_round.isPicked(k);
        cube(k)->setPicked(picked);
        cube(k)->setEnabled(m_live && !picked);
    }
}

void CubeBoard::setHighlightedPath(const round::CubePath& path)
{
    // Lit as picked cubes are, each with its step number; an empty path puts
    // back what the round shows.
    m_highlighted = path;
    for (int k = 1; k <= cubeCount(); ++k) {
        cube(k)->setPathStep(0);
        cube(k)->setPicked(m_round.isPicked(k));
    }
    for (int i = 0; i < path.length; ++i) {
        const int cell = path[i];
        if (cell >= 1 && cell <= cubeCount()) {
            cube(cell)->setPathStep(i + 1);
            cube(cell)->setPicked(true);
        }
    }
}

bool CubeBoard::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && (watched == m_cubes.front() || watched == m_cubes.back()))
        emit trayChanged(tray());
    return QObject::eventFilter(watched, event);
}

}  // namespace zandle::app
