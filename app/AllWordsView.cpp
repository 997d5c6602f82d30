#include "app/AllWordsView.h"

#include "multiplayer/ScoreCardLook.h"
#include "round/BoardSolver.h"
#include "round/SpellModule.h"

#include <QTreeView>

namespace zandle::app {

AllWordsView::AllWordsView(const round::SpellModule& spell, AllWordsWindow::LightPath light, QWidget* owner,
                           QObject* parent)
    : QObject(parent), m_spell(spell), m_light(std::move(light)), m_owner(owner)
{
}

AllWordsView::~AllWordsView()
{
    delete m_window;  // owned by the main window otherwise; gone with this copy
}

round::BoardWords AllWordsView::solve(const round::Letters& board) const
{
    if (const platform::Dictionary* dictionary = m_spell.dictionary())
        return round::BoardSolver(*dictionary).solve(board);
    return {};
}

void AllWordsView::roundEnded(const round::Letters& board, const QStringList& found)
{
    offer(round::AllWordsList::forRound(solve(board), found));
}

void AllWordsView::sessionScored(const round::Letters& board, const QList<round::PlayerWords>& players,
                                 const QString& localPlayer)
{
    offer(round::AllWordsList::forSession(solve(board), players, localPlayer));
}

void AllWordsView::offer(round::AllWordsList list)
{
    if (!m_window)
        m_window = new AllWordsWindow(m_light, m_owner);
    m_window->setList(std::move(list));
    if (!m_available) {
        m_available = true;
        emit availableChanged(true);
    }
}

void AllWordsView::roundStarted()
{
    if (m_window)
        m_window->close();
    if (m_available) {
        m_available = false;
        emit availableChanged(false);
    }
}

void AllWordsView::show()
{
    if (!m_available || !m_window)
        return;
    if (!m_placed && m_owner) {
        m_placed = true;
        m_window->adjustSize();
        multiplayer::placeBeside(*m_window, *m_owner->window());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->view()->setFocus();
}

round::Letters lettersFromCaptions(const QStringList& captions)
{
    round::Letters letters;
    for (int i = 0; i < round::kCellCount && i < captions.size(); ++i)
        letters[std::size_t(i)] = captions[i];
    return letters;
}

}  // namespace zandle::app
