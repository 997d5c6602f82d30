/*
 * Builds the Game menu and keeps its checks and enabled states in step with the round's rules and
 * the single-player controller. The constructor creates the Timer, rule, sound, theme and window
 * items. A Timer choice goes straight to the controller; a rule choice leaves through rulesChosen
 * and a theme choice through themeChosen. render() recomputes the Timer, rule, challenge and
 * player-name items from the controller and the round. It runs when the rules, the player's own
 * rules, the length or the choice-open flag change, after each rule choice, and whenever the
 * Language submenu opens.
 */
#include "app/GameMenu.h"

#include "round/Language.h"
#include "round/RoundModel.h"
#include "round/SinglePlayerController.h"
#include "round/SpellModule.h"

#include <QActionGroup>

#include <span>

namespace zandle::app {

namespace {
// The order here is the index that ties each Timer item to its caption, its shortcut and its slot
// in m_lengthActions; render() compares m_single.length() with it to place the Timer check.
constexpr std::array<round::GameLengthChoice, 3> kLengths = {
    round::GameLengthChoice::Quickie, round::GameLengthChoice::Normal, round::GameLengthChoice::Extended};
}  // namespace

GameMenu::GameMenu(const round::RoundModel& round, round::SinglePlayerController& single,
                   const round::SpellModule& spell, QWidget* parent)
    : QMenu(QStringLiteral("&Game"), parent), m_round(round), m_single(single), m_spell(spell)
{
    setObjectName(QStringLiteral("menu1"));
    m_timerMenu = addMenu(QStringLiteral("&Timer"));
    m_timerMenu->setObjectName(QStringLiteral("clockmen"));
    auto* lengths = new QActionGroup(this);
    lengths->setExclusive(true);
    // Captions and object names follow kLengths index by index, as do the shortcut keys below, so
    // reordering one array without the others gives an item another length's choice.
    const std::array<std::pair<const char*, const char*>, 3> lengthItems{
        {{"&Quickie     1:30 ", "quicktime"}, {"&Normal      3:00", "normtime"}, {"&Extended  5:00", "exttime"}}};
    const std::array<Qt::Key, 3> lengthKeys = {Qt::Key_Q, Qt::Key_N, Qt::Key_E};
    for (std::size_t i = 0; i < kLengths.size(); ++i) {
        QAction* item = m_timerMenu->addAction(QLatin1String(lengthItems[i].first));
        item->setObjectName(QLatin1String(lengthItems[i].second));
        item->setCheckable(true);
        item->setShortcut(QKeySequence(Qt::CTRL | lengthKeys[i]));
        lengths->addAction(item);
        const round::GameLengthChoice choice = kLengths[i];
        // The choice goes straight to the controller; its lengthChosen signal then re-renders,
        // which moves the check.
        connect(item, &QAction::triggered, this, [this, choice] { m_single.chooseLength(choice); });
        m_lengthActions[i] = item;
    }
    // The rule submenus sit between Timer and Sound Effects, and they must exist before the first
    // render(), which reads every rule array.
    buildRuleMenus();
    addSeparator();
    QMenu* sound = addMenu(QStringLiteral("&Sound Effects"));
    sound->setObjectName(QStringLiteral("gms"));
    m_enableSoundAction = sound->addAction(QStringLiteral("&Enable Sound Effects"));
    m_enableSoundAction->setObjectName(QStringLiteral("oops"));
    m_enableSoundAction->setCheckable(true);
    m_enableSoundAction->setChecked(true);
    m_enableSoundAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QMenu* themeMenu = addMenu(QStringLiteral("The&me"));
    themeMenu->setObjectName(QStringLiteral("themeMenu"));
    auto* themes = new QActionGroup(this);
    themes->setExclusive(true);
    for (std::size_t i = 0; i < look::kThemes.size(); ++i) {
        const look::Theme theme = look::kThemes[i];
        QAction* item = themeMenu->addAction(look::themeCaption(theme));
        item->setObjectName(QStringLiteral("theme") + look::themeSettingText(theme));
        item->setCheckable(true);
        themes->addAction(item);
        connect(item, &QAction::triggered, this, [this, theme] { emit themeChosen(theme); });
        m_themeActions[i] = item;
    }
    // The first theme is checked only until setTheme() is called with another.
    m_themeActions[0]->setChecked(true);
    addSeparator();
    m_typeWithKeyboardAction = addItem(QStringLiteral("Type &Words With Keyboard"), "typeWithKeyboard",
                                       QKeySequence(Qt::CTRL | Qt::Key_K));
    m_typeWithKeyboardAction->setCheckable(true);
    addSeparator();
    m_highScoresAction = addItem(QStringLiteral("&High Scores"), "hiscores", QKeySequence(Qt::CTRL | Qt::Key_H));
    m_allWordsAction = addItem(QStringLiteral("&All Words"), "allWordsItem", QKeySequence(Qt::CTRL | Qt::Key_W));
    m_allWordsAction->setEnabled(false);
    m_historyAction = addItem(QStringLiteral("Histor&y"), "historyItem", QKeySequence(Qt::CTRL | Qt::Key_Y));
    m_statisticsAction = addItem(QStringLiteral("&Round Statistics"), "statisticsItem", QKeySequence());
    m_challengeAction = addItem(QStringLiteral("Play a &Challenge Code..."), "challengeItem", QKeySequence());
    m_playerNameAction = addItem(QStringLiteral("Play&er Name..."), "playerNameItem", QKeySequence());
    addSeparator();
    m_exportHistoryAction = addItem(QStringLiteral("Ex&port History..."), "exportHistory", QKeySequence());
    m_importHistoryAction = addItem(QStringLiteral("&Import History..."), "importHistory", QKeySequence());
    addSeparator();
    m_exitAction = addItem(QStringLiteral("E&xit"), "quit", QKeySequence(Qt::CTRL | Qt::Key_X));

    // The menu follows the rules, the player's own and the chosen length.
    connect(&round, &round::RoundModel::rulesChanged, this, &GameMenu::render);
    connect(&single, &round::SinglePlayerController::ownRulesChanged, this, &GameMenu::render);
    connect(&single, &round::SinglePlayerController::lengthChosen, this, &GameMenu::render);
    // The flag goes through setChoiceOpen(), which stores it before rendering, so render() reads
    // the new value.
    connect(&single, &round::SinglePlayerController::choiceOpenChanged, this, &GameMenu::setChoiceOpen);
    // The first render sets every check and enabled state from the rules as they are when the menu
    // is built.
    render();
}

QAction* GameMenu::addItem(const QString& caption, const char* name, const QKeySequence& key)
{
    QAction* item = addAction(caption);
    item->setObjectName(QLatin1String(name));
    // An empty sequence (QKeySequence()) leaves the item with no shortcut at all.
    if (!key.isEmpty())
        item->setShortcut(key);
    return item;
}

void GameMenu::buildRuleMenus()
{
    // The rules of the next round: chosen between rounds, out of a session
    // (a session plays the host's rules, fixed when it is hosted).
    auto addGroup = [](QMenu* menu) {
        auto* group = new QActionGroup(menu);
        group->setExclusive(true);
        return group;
    };
    m_boardMenu = addMenu(QStringLiteral("&Board"));
    m_boardMenu->setObjectName(QStringLiteral("boardMenu"));
    QActionGroup* boards = addGroup(m_boardMenu);
    for (std::size_t i = 0; i < round::kChoosableSides.size(); ++i) {
        const int side = round::kChoosableSides[i];
        // The '&' before the geometry's name underlines its first character as the mnemonic.
        QAction* item = m_boardMenu->addAction(u'&' + round::BoardGeometry::square(side).name());
        item->setObjectName(QStringLiteral("board%1").arg(side));
        item->setCheckable(true);
        boards->addAction(item);
        connect(item, &QAction::triggered, this, [this, side] {
            // A new size offers its usual shortest word.
            const round::GameRules rules = m_single.ownRules();
            chooseRules(side, round::GameRules::defaultMinWordLength(side), rules.mode, rules.language);
        });
        m_boardActions[i] = item;
    }
    m_minLengthMenu = addMenu(QStringLiteral("Minimum Word &Length"));
    m_minLengthMenu->setObjectName(QStringLiteral("minLengthMenu"));
    QActionGroup* lengths = addGroup(m_minLengthMenu);
    for (int letters = round::kMinChoosableWordLength; letters <= round::kMaxChoosableWordLength; ++letters) {
        QAction* item = m_minLengthMenu->addAction(QStringLiteral("&%1 Letters").arg(letters));
        item->setObjectName(QStringLiteral("minLength%1").arg(letters));
        item->setCheckable(true);
        lengths->addAction(item);
        // The board's width is passed as its side, so the board stays square; only the shortest
        // word changes.
        connect(item, &QAction::triggered, this, [this, letters] {
            const round::GameRules rules = m_single.ownRules();
            chooseRules(rules.geometry.width(), letters, rules.mode, rules.language);
        });
        // Slot index is letters minus the smallest choosable length: that length goes to slot 0,
        // the next to slot 1, and so on.
        m_minLengthActions[std::size_t(letters - round::kMinChoosableWordLength)] = item;
    }
    m_modeMenu = addMenu(QStringLiteral("M&ode"));
    m_modeMenu->setObjectName(QStringLiteral("modeMenu"));
    QActionGroup* modes = addGroup(m_modeMenu);
    for (std::size_t i = 0; i < round::kRoundModes.size(); ++i) {
        const round::RoundMode mode = round::kRoundModes[i].mode;
        QAction* item = m_modeMenu->addAction(QLatin1String(round::kRoundModes[i].menuCaption));
        item->setObjectName(QLatin1String(round::kRoundModes[i].menuObjectName));
        item->setCheckable(true);
        modes->addAction(item);
        connect(item, &QAction::triggered, this, [this, mode] {
            const round::GameRules rules = m_single.ownRules();
            chooseRules(rules.geometry.width(), rules.minWordLength, mode, rules.language);
        });
        m_modeActions[i] = item;
    }
    // The language: each by its own name, English first. One whose
    // dictionary is not in the data folder cannot be chosen.
    m_languageMenu = addMenu(QStringLiteral("La&nguage"));
    m_languageMenu->setObjectName(QStringLiteral("languageMenu"));
    m_languageMenu->setToolTipsVisible(true);
    QActionGroup* languages = addGroup(m_languageMenu);
    // Each caption is underlined at its first a–z letter not yet taken; the check is on the
    // lower-cased letter, but the '&' goes before the letter as written. For captions "Eins" then
    // "Elf": the first gives "&Eins" and takes 'e'; the second skips 'E' and gives "E&lf". A
    // caption with every letter already taken, or only non-a–z letters, gets no mnemonic.
    QString underlined;  // one letter an item, none twice
    for (const round::Language& language : round::languages()) {
        const QString code = language.code;
        QString caption = language.nativeName;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar letter = caption.at(i).toLower();
            if (letter >= u'a' && letter <= u'z' && !underlined.contains(letter)) {
                underlined += letter;
                caption.insert(i, u'&');
                break;
            }
        }
        QAction* item = m_languageMenu->addAction(caption);
        // An empty code would leave the object name as just "language", so that item is named
        // "languageEnglish".
        item->setObjectName(QStringLiteral("language") + (code.isEmpty() ? QStringLiteral("English") : code));
        item->setCheckable(true);
        languages->addAction(item);
        // The lambda holds its own copy of the code, so it does not depend on the Language entry
        // it came from.
        connect(item, &QAction::triggered, this, [this, code] {
            const round::GameRules rules = m_single.ownRules();
            chooseRules(rules.geometry.width(), rules.minWordLength, rules.mode, code);
        });
        m_languageActions.append(item);
    }
    // A dictionary put into the folder (or taken out) while the game runs
    // shows the next time the menu opens.
    connect(m_languageMenu, &QMenu::aboutToShow, this, &GameMenu::render);
}

void GameMenu::chooseRules(int side, int minWordLength, round::RoundMode mode, const QString& language)
{
    // Clicking already moved the check inside the exclusive group, before the signal. If the
    // receiver refuses the choice, only this render() puts the check back on the rules actually in
    // force.
    emit rulesChosen(side, minWordLength, mode, language);
    // A choice that was not taken (its dictionary would not open) leaves
    // the checks where the rules are.
    render();
}

void GameMenu::setChoiceOpen(bool open)
{
    // The flag is stored first because render() reads it for the Timer, rule and player-name
    // items.
    m_choiceOpen = open;
    render();
}

void GameMenu::setTheme(look::Theme theme)
{
    // setChecked() does not emit triggered, so marking the theme here does not send themeChosen
    // again.
    for (std::size_t i = 0; i < look::kThemes.size(); ++i)
        m_themeActions[i]->setChecked(look::kThemes[i] == theme);
}

void GameMenu::render()
{
    // The items go too, so their shortcuts cannot change the length mid-round.
    const bool inSession = m_single.inSession();
    // The Timer opens only between rounds and under timed rules; an untimed round keeps it
    // disabled whatever the choice flag says.
    const bool lengthsFree = m_choiceOpen && m_round.rules().isTimed();
    m_timerMenu->setEnabled(lengthsFree);
    for (std::size_t i = 0; i < kLengths.size(); ++i) {
        m_lengthActions[i]->setEnabled(lengthsFree);
        // The check follows the controller's length even while the items are disabled.
        m_lengthActions[i]->setChecked(m_single.length() == kLengths[i]);
    }
    // Playing a code is barred in a session whether or not a choice is open.
    m_challengeAction->setEnabled(!inSession);
    // The name is asked for in a window of its own: not over a live board.
    m_playerNameAction->setEnabled(m_choiceOpen);

    // In a session the host's rules; alone, the player's own (not those of
    // a board just played from a code).
    const round::GameRules rules = inSession ? m_round.rules() : m_single.ownRules();
    // The rule menus open only between rounds and outside a session. Inside a session they stay
    // disabled but still show the host's rules.
    const bool free = m_choiceOpen && !inSession;
    for (QMenu* menu : {m_boardMenu, m_minLengthMenu, m_modeMenu, m_languageMenu})
        menu->setEnabled(free);
    for (std::size_t i = 0; i < m_boardActions.size(); ++i) {
        const int side = round::kChoosableSides[i];
        // A board's check falls on the rules' geometry only when it equals the square of that
        // side; any other geometry checks no board.
        m_boardActions[i]->setChecked(rules.geometry == round::BoardGeometry::square(side));
        // A board without its cube set cannot be dealt.
        m_boardActions[i]->setEnabled(free && round::GameRules::forBoard(side).canDeal());
    }
    for (std::size_t i = 0; i < m_minLengthActions.size(); ++i) {
        // Slot i stands for the smallest choosable length plus i, mirroring how the constructor
        // filled the array.
        m_minLengthActions[i]->setChecked(rules.minWordLength == round::kMinChoosableWordLength + int(i));
        m_minLengthActions[i]->setEnabled(free);
    }
    for (std::size_t i = 0; i < m_modeActions.size(); ++i) {
        m_modeActions[i]->setChecked(rules.mode == round::kRoundModes[i].mode);
        m_modeActions[i]->setEnabled(free);
    }
    const std::span<const round::Language> languages = round::languages();
    // The loop is bounded by both lists, so a languages() list that differs in length from the
    // items built at construction cannot index past either.
    for (qsizetype i = 0; i < m_languageActions.size() && i < qsizetype(languages.size()); ++i) {
        const round::Language& language = languages[std::size_t(i)];
        QAction* item = m_languageActions[i];
        item->setChecked(rules.language == language.code);
        // English's dictionary is there, or the game would not have started.
        const bool present = language.isEnglish() || m_spell.isOpen(language.code)
                             || m_spell.hasDictionaryFile(language.code);
        item->setEnabled(free && present);
        const QString why = present ? QString()
                                    : QStringLiteral("The %1 dictionary (%2) is not in the game's data folder.")
                                          .arg(language.englishName, language.dictionaryFile);
        // A present language's tooltip is its English name and its status tip is cleared. An
        // absent one shows the missing-file sentence in both.
        item->setToolTip(why.isEmpty() ? language.englishName : why);
        item->setStatusTip(why);
    }
}

}  // namespace zandle::app
