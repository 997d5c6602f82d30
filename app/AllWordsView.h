#pragma once

#include "app/AllWordsWindow.h"
#include "round/AllWordsList.h"
#include "round/Board.h"

#include <QObject>
#include <QPointer>

namespace zandle::words {
class Definitions;
}
namespace zandle::round {
class SpellModule;
}

namespace zandle::app {

// The "All Words" view of one running copy: when a round is over it finds
// every word of the board (locally, from the board alone) and offers the
// window until the next round starts.
class AllWordsView : public QObject {
    Q_OBJECT
public:
    // `spell` must outlive the view; `owner` owns the window.
    AllWordsView(const round::SpellModule& spell, AllWordsWindow::LightPath light, QWidget* owner,
                 QObject* parent = nullptr);
    ~AllWordsView() override;

    // A single-player round is over: the board and the words the player entered.
    void roundEnded(const round::GameRules& rules, const round::Letters& board, const QStringList& found);
    // A session's score card is built: the board, every player's words in
    // column order and this player's name.
    void sessionScored(const round::GameRules& rules, const round::Letters& board, const QList<round::PlayerWords>& players,
                       const QString& localPlayer);
    // The next round starts: the window closes, the board is put back and
    // nothing is offered until that round is over.
    void roundStarted();

    // Where the chosen word's meaning comes from (must outlive the view);
    // null, as at first: the window shows no meanings.
    void setDefinitions(words::Definitions* definitions);

    // Shows the window (raised) when a list is on offer.
    void show();
    bool isAvailable() const { return m_available; }
    AllWordsWindow* window() const { return m_window; }

    // Every word `board` holds under `rules` (upper case, alphabetical);
    // none while no dictionary is open.
    QStringList wordsOn(const round::GameRules& rules, const round::Letters& board) const;

signals:
    void availableChanged(bool available);

private:
    void offer(round::AllWordsList list, const round::GameRules& rules, const round::Letters& board);
    void place();
    round::BoardWords solve(const round::GameRules& rules, const round::Letters& board) const;

    const round::SpellModule& m_spell;
    AllWordsWindow::LightPath m_light;
    QPointer<QWidget> m_owner;
    QPointer<AllWordsWindow> m_window;
    words::Definitions* m_definitions = nullptr;
    bool m_available = false;
    bool m_placed = false;
};


}  // namespace zandle::app
