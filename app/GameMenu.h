#pragma once

#include "look/Theme.h"
#include "round/GameRules.h"

#include <QList>
#include <QMenu>

#include <array>

class QAction;

namespace zandle::round {
class RoundModel;
class SinglePlayerController;
class SpellModule;
}  // namespace zandle::round

namespace zandle::app {

// The main window's "Game" menu: the round's length (Timer), the rules of the
// next round (board, shortest word, mode, language), sound, theme, keyboard
// play and the items that open the other windows. It renders the round's
// rules and the single-player controller's choices from their signals; the
// items that belong to other windows and subsystems are its actions, which
// the running copy connects.
class GameMenu : public QMenu {
    Q_OBJECT
public:
    GameMenu(const round::RoundModel& round, round::SinglePlayerController& single, const round::SpellModule& spell,
             QWidget* parent = nullptr);

    // What the others connect.
    QAction* enableSoundAction() const { return m_enableSoundAction; }
    QAction* keyboardPlayAction() const { return m_typeWithKeyboardAction; }
    QAction* highScoresAction() const { return m_highScoresAction; }
    QAction* allWordsAction() const { return m_allWordsAction; }
    QAction* historyAction() const { return m_historyAction; }
    QAction* statisticsAction() const { return m_statisticsAction; }
    QAction* challengeAction() const { return m_challengeAction; }
    // Game > Player Name...: offered while a choice is open (not over a live board).
    QAction* playerNameAction() const { return m_playerNameAction; }
    QAction* exportHistoryAction() const { return m_exportHistoryAction; }
    QAction* importHistoryAction() const { return m_importHistoryAction; }
    QAction* exitAction() const { return m_exitAction; }

    // The Timer submenu and the rule menus take a choice (no round under
    // way); a round without a clock has no length to choose.
    void setChoiceOpen(bool open);
    // The Game > Theme item checked.
    void setTheme(look::Theme theme);
    // The rule menus and their checks as the rules are now: in a session the
    // host's, alone the player's own; the languages whose dictionary is here.
    void render();

signals:
    void themeChosen(zandle::look::Theme theme);
    // The player chose a board, a shortest word, a mode or a language: the
    // rules of the next round, whole.
    void rulesChosen(int side, int minWordLength, zandle::round::RoundMode mode, const QString& language);

private:
    void buildRuleMenus();
    QAction* addItem(const QString& caption, const char* name, const QKeySequence& key);
    void chooseRules(int side, int minWordLength, round::RoundMode mode, const QString& language);

    const round::RoundModel& m_round;
    round::SinglePlayerController& m_single;
    const round::SpellModule& m_spell;
    bool m_choiceOpen = true;

    QMenu* m_timerMenu = nullptr;
    std::array<QAction*, 3> m_lengthActions{};  // Quickie, Normal, Extended
    QMenu* m_boardMenu = nullptr;
    std::array<QAction*, round::kChoosableSides.size()> m_boardActions{};
    QMenu* m_minLengthMenu = nullptr;
    std::array<QAction*, round::kMaxChoosableWordLength - round::kMinChoosableWordLength + 1> m_minLengthActions{};
    QMenu* m_modeMenu = nullptr;
    std::array<QAction*, round::kRoundModes.size()> m_modeActions{};
    QMenu* m_languageMenu = nullptr;
    QList<QAction*> m_languageActions;  // in the order of round::languages()
    std::array<QAction*, look::kThemes.size()> m_themeActions{};
    QAction* m_enableSoundAction = nullptr;
    QAction* m_typeWithKeyboardAction = nullptr;  // keyboard play, off unless switched on
    QAction* m_highScoresAction = nullptr;
    QAction* m_allWordsAction = nullptr;
    QAction* m_historyAction = nullptr;
    QAction* m_statisticsAction = nullptr;
    QAction* m_challengeAction = nullptr;
    QAction* m_playerNameAction = nullptr;
    QAction* m_exportHistoryAction = nullptr;
    QAction* m_importHistoryAction = nullptr;
    QAction* m_exitAction = nullptr;
};

}  // namespace zandle::app
