#include "app/AllWordsView.h"

#include "platform/core/WindowPlacement.h"

#include "round/BoardSolver.h"
#include "round/SpellModule.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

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

round::BoardWords AllWordsView::solve(const round::GameRules& rules, const round::Letters& board) const
{
    if (const words::Dictionary* dictionary = m_spell.dictionary(rules.language))
        return round::BoardSolver(*dictionary, rules).solve(board);
    return {};
}

QStringList AllWordsView::wordsOn(const round::GameRules& rules, const round::Letters& board) const
{
    QStringList words;
    const round::BoardWords solved = solve(rules, board);
    for (const round::BoardWord& word : solved.words())
        words << word.word();
    return words;
}

void AllWordsView::roundEnded(const round::GameRules& rules, const round::Letters& board, const QStringList& found)
{
    offer(round::AllWordsList::forRound(solve(rules, board), found, rules.language), rules, board);
}

void AllWordsView::sessionScored(const round::GameRules& rules, const round::Letters& board, const QList<round::PlayerWords>& players,
                                 const QString& localPlayer)
{
    offer(round::AllWordsList::forSession(solve(rules, board), players, localPlayer, rules.language), rules, board);
}

void AllWordsView::offer(round::AllWordsList list, const round::GameRules& rules, const round::Letters& board)
{
    if (!m_window) {
        m_window = new AllWordsWindow(m_light, m_owner);
        m_window->setDefinitions(m_definitions);
    }
    m_window->setList(std::move(list), rules.geometry, board);
    if (!m_available) {
        m_available = true;
        emit availableChanged(true);
    }
}

void AllWordsView::setDefinitions(words::Definitions* definitions)
{
    m_definitions = definitions;
    if (m_window)
        m_window->setDefinitions(definitions);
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
        place();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->view()->setFocus();
}

// Beside the main window when the screen has room; otherwise against the
// screen's right edge, over the word lists rather than over the board.
void AllWordsView::place()
{
    // Beside the main window when its screen has room, else over its right
    // part (the board stays in sight), always wholly on that screen. The
    // window's frame is not known before it is first shown: the main
    // window's decorations stand in for it.
    const QWidget& main = *m_owner->window();
    QScreen* screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QWidget& framed = m_window->isVisible() ? static_cast<const QWidget&>(*m_window) : main;
    const QMargins decorations = platform::marginsBetween(framed.frameGeometry(), framed.geometry());
    const QRect frame = platform::besideOrOver(platform::withFrame(m_window->size(), decorations),
                                               main.frameGeometry(), area);
    m_window->move(frame.topLeft());
}


}  // namespace zandle::app
