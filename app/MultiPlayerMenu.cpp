#include "app/MultiPlayerMenu.h"

#include "app/ChosenRules.h"

#include "app/CubeButton.h"
#include "app/Version.h"
#include "app/MainWindow.h"
#include "lobby/Connection.h"
#include "lobby/GameListEndpoint.h"
#include "lobby/ui/HostWindow.h"
#include "lobby/ui/JoinWindow.h"
#include "lobby/PublicGameList.h"
#include "app/SessionMainView.h"
#include "multiplayer/SessionModel.h"
#include "multiplayer/ui/Chat.h"
#include "multiplayer/ui/SessionWindows.h"
#include "platform/sound/SoundBoard.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"
#include "round/SinglePlayerController.h"
#include "round/SpellModule.h"
#include "platform/core/WindowPlacement.h"
#include "platform/countdown/Countdown.h"
#include "settings/ui/PortDialog.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace zandle::app {

namespace {
// How far below the top of a screen larger than 800 x 600 the main window
// sits during a session.
constexpr int kSessionMainTop = 33;
}  // namespace

MultiPlayerMenu::MultiPlayerMenu(Context context, QObject* parent) : QObject(parent), m_c(context)
{
    QMenu* menu = m_c.main.multiPlayerMenu();
    auto add = [&](const char* caption, const char* name, void (MultiPlayerMenu::*choose)()) {
        QAction* item = menu->addAction(QLatin1String(caption));
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, choose);
        return item;
    };
    m_portAction = add("&Port Setting", "mpg0", &MultiPlayerMenu::showPortDialog);
    m_hostAction = add("&Host Multi-Player Game Session", "mpg1", &MultiPlayerMenu::host);
    m_joinAction = add("&Join Multi-Player Game Session", "mpg2", &MultiPlayerMenu::join);
    m_leaveAction = add("&Leave Multi-Player Game Session", "mpg3", &MultiPlayerMenu::leave);
    offerItems(false);
}

MultiPlayerMenu::~MultiPlayerMenu() = default;

void MultiPlayerMenu::offerItems(bool inSession)
{
    for (QAction* item : {m_portAction.data(), m_hostAction.data(), m_joinAction.data()})
        if (item)
            item->setEnabled(!inSession);
    if (m_leaveAction)
        m_leaveAction->setEnabled(inSession);
}

void MultiPlayerMenu::showPortDialog()
{
    if (m_c.portDialog)
        m_c.portDialog->exec();
}

void MultiPlayerMenu::enterSession(const QString& playerName, bool host)
{
    discardSession();
    platform::session::SessionService& service = *m_c.lobbyConnection.service;
    // One name per player: the one the session holds (it may have shortened
    // the typed one, or told it apart from a namesake's), used everywhere.
    QString name = service.playerFriendlyName(m_c.lobbyConnection.myPlayerId).valueOr(QString());
    if (name.isEmpty())
        name = playerName;
    m_c.lobbyConnection.playerName = name;
    m_c.flags.isHost = host;
    m_c.flags.multiPlayer = true;

    m_session = std::make_unique<multiplayer::SessionModel>(service, m_c.lobbyConnection.myPlayerId, name, host,
                                                            multiplayer::RoundModels{m_c.round, m_c.clock, m_c.roundEnd});
    multiplayer::RoundController& round = m_session->round();
    // Every copy checks words with the dictionary of the host's language.
    round.setWordCheck([spell = &m_c.spell, rules = &m_c.round](const QString& word) {
        return spell->isWordCorrect(word, rules->rules().language);
    });
    // The languages it can play besides English: those whose dictionary is here.
    QStringList languages = m_c.spell.availableLanguages();
    languages.removeAll(QString());
    round.setLanguages(languages);
    round.setLengthSource([single = &m_c.single] { return single->lengthSeconds(); });
    if (m_timings)
        round.setTimings(*m_timings);
    connect(&round, &multiplayer::RoundController::soundRequested, &m_c.sound, &platform::SoundBoard::play);
    connect(&m_session->conversation(), &multiplayer::Conversation::soundRequested, &m_c.sound,
            &platform::SoundBoard::play);

    m_windows = std::make_unique<multiplayer::SessionWindows>(*m_session, m_c.lobbyConnection, m_c.sound, &m_c.main);
    if (m_c.definitions)
        m_windows->scoreCard()->showMeanings(*m_c.definitions);
    connect(m_windows.get(), &multiplayer::SessionWindows::allWordsRequested, this,
            &MultiPlayerMenu::allWordsRequested);
    m_view = std::make_unique<SessionMainView>(m_c.main, round, m_c.dialogs);
    // The main window's round buttons and the card's button act on the session's round.
    connect(&m_c.main, &MainWindow::scoreCardRequested, m_windows.get(), &multiplayer::SessionWindows::showScoreCard);
    m_c.single.sessionEntered();
    emit sessionEntered(&round);

    m_windows->chat()->show();
    m_windows->chat()->sessionEntered();
    m_session->enter();
    m_view->render();
}

void MultiPlayerMenu::discardSession()
{
    // Deferred: the session may be left from inside one of its own windows'
    // handlers, or while a box it put up is open.
    if (m_view)
        m_view.release()->deleteLater();
    if (m_windows)
        m_windows.release()->deleteLater();
    if (m_session)
        m_session.release()->deleteLater();
}

void MultiPlayerMenu::setRoundTimings(const multiplayer::RoundTimings& timings)
{
    m_timings = timings;
    if (m_session)
        m_session->round().setTimings(timings);
}

void MultiPlayerMenu::host()
{
    if (!m_hostList)
        m_hostList = std::make_unique<lobby::PublicGameList>(lobby::gamelist::Window::Hosting,
                                                             lobby::gameListEndpoint(m_c.settings));
    lobby::HostWindowContext context{m_c.lobbyConnection, m_c.settings, m_c.dialogs, m_c.sound,
                                     [this] { return m_c.portDialog ? m_c.portDialog->portText() : QString(); },
                                     m_hostList.get(),
                                     [this](const lobby::HostedSession& hosted) { sessionHosted(hosted); }};
    // The public list is told the rules the session plays.
    context.rules = [this] { return sessionRules(chosenRules(m_c.settings)); };
    auto* window = new lobby::HostWindow(context, &m_c.main);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_hostWindow = window;
    window->exec();
}

void MultiPlayerMenu::join()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!m_joinList)
        m_joinList = std::make_unique<lobby::PublicGameList>(lobby::gamelist::Window::Join,
                                                             lobby::gameListEndpoint(m_c.settings));
    lobby::JoinWindowContext context{m_c.lobbyConnection, m_c.settings, m_c.dialogs, m_c.sound, m_joinList.get(),
                                     [this](const lobby::JoinedSession& joined) { sessionJoined(joined); },
                                     {}};
    auto* window = new lobby::JoinWindow(context, &m_c.main);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_joinWindow = window;
    // The join window puts the normal pointer back when it becomes active.
    window->exec();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void MultiPlayerMenu::placeForSession()
{
    const QScreen* screen = m_c.main.screen();
    if (!screen)
        return;
    // The main window at the top of its screen; the chat clear of it (below,
    // else beside it, shorter or narrower where that makes room), never
    // under it, and wholly on the same screen.
    const QRect area = screen->availableGeometry();
    const int mainTop = area.width() > 800 && area.height() > 600 ? area.y() + kSessionMainTop : area.y();
    QRect mainFrame = m_c.main.frameGeometry();
    mainFrame.moveTop(mainTop);
    mainFrame = platform::keptWithin(mainFrame, area);
    m_c.main.move(mainFrame.topLeft());
    QWidget* chat = m_windows ? static_cast<QWidget*>(m_windows->chat()) : nullptr;
    if (!chat)
        return;
    const QWidget& framed = chat->isVisible() ? *chat : static_cast<const QWidget&>(m_c.main);
    const QMargins decorations = platform::marginsBetween(framed.frameGeometry(), framed.geometry());
    const QSize size = chat->isVisible() ? chat->size() : chat->sizeHint();
    const QRect frame = platform::clearOf(platform::withFrame(size, decorations),
                                          platform::withFrame(chat->minimumSizeHint(), decorations), mainFrame, area);
    chat->resize(frame.size().shrunkBy(decorations));
    chat->move(frame.topLeft());
    // Where the screen is too small for both, the window manager keeps the
    // chat above the main window.
    if (!chat->windowHandle())
        chat->winId();
    if (chat->windowHandle() && m_c.main.windowHandle())
        chat->windowHandle()->setTransientParent(m_c.main.windowHandle());
}

void MultiPlayerMenu::sessionHosted(const lobby::HostedSession& hosted)
{
    // The session plays the host's board and shortest word, timed: the
    // host's own rules, never those of a board just played from a code.
    m_c.round.setRules(sessionRules(m_c.single.ownRules()));
    offerItems(true);
    enterSession(hosted.playerName, true);
    placeForSession();
    m_c.main.focusMain();
    m_c.main.setGameStatusVisible(true);
    m_c.main.setWindowTitle(titleWithVersion() + QStringLiteral("  -  Multi-Player  -  Hosting @ ") + hosted.ipText
                            + (hosted.lan ? QStringLiteral(" (LAN)") : QString()));
}

void MultiPlayerMenu::sessionJoined(const lobby::JoinedSession& joined)
{
    // The standard rules until the host announces its own.
    m_c.round.setRules(round::GameRules::standard());
    offerItems(true);
    m_c.main.postNotice(QStringLiteral("WAITING FOR NEW GAME"));
    m_c.main.setWindowTitle(titleWithVersion() + QStringLiteral("  -  Multi-Player")
                            + (joined.watching ? QStringLiteral("  -  Watching") : QString()));
    enterSession(joined.playerName, false);
    placeForSession();
    m_c.main.focusMain();
    m_c.main.setGameStatusVisible(true);
}

void MultiPlayerMenu::leave()
{
    m_c.main.hideNotice();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Nothing of the session is heard or shown any more; the own player leaves it.
    if (m_windows)
        m_windows->hideAll();
    if (m_session)
        m_session->leave();
    if (m_c.lobbyConnection.service)
        (void)m_c.lobbyConnection.service->close();
    m_c.flags.multiPlayer = false;
    m_c.flags.isHost = false;
    m_c.main.setViewScoreVisible(false);
    m_c.main.setGameStatusVisible(false);
    lobby::closeConnection(m_c.lobbyConnection);
    m_c.main.setWindowTitle(singlePlayerCaption());
    offerItems(false);
    if (const QScreen* screen = m_c.main.screen()) {
        const QRect area = screen->availableGeometry();
        m_c.main.move(m_c.main.x(), area.y() + (area.height() - m_c.main.frameGeometry().height()) / 2);
    }
    // A round in play goes on alone; anything else is over.
    const bool playing = m_c.clock.isRunning();
    m_c.main.setPauseEnabled(playing);
    m_c.main.setEndRoundEnabled(playing);
    // Alone again: the rules chosen in the Game menu, once no round of the
    // session's rules is in play.
    if (!playing && !m_c.round.isUnderWay())
        m_c.round.setRules(chosenRules(m_c.settings));
    m_c.single.sessionLeft();
    m_c.main.setStartEnabled(true);
    QApplication::restoreOverrideCursor();
    discardSession();
}

void MultiPlayerMenu::shutDown()
{
    if (m_session)
        m_session->leave();
    if (m_windows)
        m_windows->hideAll();
}

}  // namespace zandle::app
