#include "app/MultiPlayerMenu.h"

#include "app/CubeButton.h"
#include "app/Version.h"
#include "app/MainWindow.h"
#include "lobby/Connection.h"
#include "lobby/GameListEndpoint.h"
#include "lobby/ui/HostWindow.h"
#include "lobby/ui/JoinWindow.h"
#include "lobby/LocalAddress.h"
#include "lobby/PublicGameList.h"
#include "multiplayer/Chat.h"
#include "multiplayer/GameOverNotice.h"
#include "multiplayer/RoundDisplay.h"
#include "multiplayer/ScoreCard.h"
#include "multiplayer/SessionController.h"
#include "round/SpellModule.h"
#include "platform/core/WindowPlacement.h"
#include "platform/countdown/Countdown.h"
#include "settings/ui/PortDialog.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace zandle::app {

namespace {
// Where the main window and the chat window sit during a session on a screen
// larger than 800 x 600 (500 and 8704 twips at 15 twips a pixel).
constexpr int kSessionMainTop = 500 / 15;
}  // namespace

// The main window as the multi-player round control sees it.
class RoundDisplayAdapter final : public multiplayer::RoundDisplay {
public:
    explicit RoundDisplayAdapter(MainWindow& w) : m_w(w) {}
    void resetRoundDisplay(bool clearWordLists) override { m_w.resetRoundDisplay(clearWordLists); }
    void showBoard() override
    {
        m_w.showBoard();
        // Play begins with "End This Round" available, also after an abort
        // (a handshake time-out) switched it off.
        m_w.setEndRoundEnabled(true);
    }
    void disableRoundControls() override { m_w.disableRoundControls(); }
    void clearWord() override { m_w.clearWord(); }
    void setGameStatus(const QString& text) override { m_w.setGameStatus(text); }
    void setHostLine(const QString& text) override { m_w.setHostLine(text); }
    void postNotice(const QString& text) override { m_w.postNotice(text); }
    void clearNotice() override { m_w.clearNotice(); }
    QString noticeText() const override { return m_w.noticeText(); }
    void setClockText(const QString& text) override { m_w.setClockText(text); }
    void setTimerMenuEnabled(bool enabled) override { m_w.setTimerMenuEnabled(enabled); }
    void setStartEnabled(bool enabled) override { m_w.setStartEnabled(enabled); }
    void setViewScoreVisible(bool visible) override { m_w.setViewScoreVisible(visible); }
    int checkedLengthSeconds() const override { return m_w.checkedLengthSeconds(); }
    QStringList cubeCaptions() const override { return m_w.cubeCaptions(); }
    void startClock() override { m_w.startClock(); }
    void stopClock() override { m_w.stopClock(); }
    void endRound() override { m_w.endRound(); }
    void dealNewBoard() override { m_w.dealNewBoard(); }
    void focusMain() override { m_w.focusMain(); }
    QWidget* mainWindow() override { return &m_w; }

private:
    MainWindow& m_w;
};

MultiPlayerMenu::MultiPlayerMenu(Context context, QObject* parent)
    : QObject(parent), m_c(context), m_display(std::make_unique<RoundDisplayAdapter>(context.main))
{
    MainWindowHooks hooks = m_c.main.hooks();
    hooks.startRound = [this] {
        if (m_session)
            m_session->startRound();
    };
    hooks.restartRound = [this] {
        if (m_session)
            m_session->restartRound();
    };
    hooks.endRoundForAll = [this] {
        if (m_session)
            m_session->endRoundForAll();
    };
    hooks.wordAccepted = [this](const QString& word) {
        if (m_session)
            m_session->wordAccepted(word);
    };
    hooks.roundEndedInSession = [this] {
        if (m_session)
            m_session->roundEndedInSession();
    };
    hooks.viewScoreCard = [this] {
        if (m_session)
            m_session->showScoreCard();
    };
    m_c.main.setHooks(std::move(hooks));
}

MultiPlayerMenu::~MultiPlayerMenu() = default;

void MultiPlayerMenu::choose(int item)
{
    switch (item) {
    case 0:
        if (m_c.portDialog)
            m_c.portDialog->exec();
        break;
    case 1:
        host();
        break;
    case 2:
        join();
        break;
    case 3:
        leave();
        break;
    default:
        break;
    }
}

multiplayer::SessionController& MultiPlayerMenu::ensureSession()
{
    if (!m_session) {
        m_session = std::make_unique<multiplayer::SessionController>(m_c.dp, m_c.flags, m_c.round, m_c.sound,
                                                                     m_c.dialogs, *m_display);
        connect(m_session.get(), &multiplayer::SessionController::allWordsRequested, this,
                &MultiPlayerMenu::allWordsRequested);
        m_session->setWordCheck([spell = &m_c.spell](const QString& word) { return spell->isWordCorrect(word); });
        m_session->setDefinitions(m_c.definitions);
    }
    return *m_session;
}

void MultiPlayerMenu::host()
{
    lobby::startSockets();
    if (!m_hostList)
        m_hostList = std::make_unique<lobby::PublicGameList>(lobby::gamelist::Window::Hosting,
                                                             lobby::gameListEndpoint(m_c.settings));
    lobby::HostWindowContext context{m_c.dp, m_c.settings, m_c.dialogs, m_c.sound,
                                     [this] { return m_c.portDialog ? m_c.portDialog->portText() : QString(); },
                                     m_hostList.get(),
                                     [this](const lobby::HostedSession& hosted) { sessionHosted(hosted); }};
    auto* window = new lobby::HostWindow(context, &m_c.main);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_hostWindow = window;
    window->exec();
    lobby::stopSockets();
}

void MultiPlayerMenu::join()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!m_joinList)
        m_joinList = std::make_unique<lobby::PublicGameList>(lobby::gamelist::Window::Join,
                                                             lobby::gameListEndpoint(m_c.settings));
    lobby::JoinWindowContext context{m_c.dp, m_c.settings, m_c.dialogs, m_c.sound, m_joinList.get(),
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

void MultiPlayerMenu::enterSessionMenus()
{
    m_c.main.setSessionMenuItems(true);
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
    QWidget* chat = m_session ? static_cast<QWidget*>(m_session->chat()) : nullptr;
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
    enterSessionMenus();
    ensureSession().enterAsHost(hosted.playerName);
    placeForSession();
    m_c.main.focusMain();
    m_c.main.setGameStatusVisible(true);
    m_c.main.setWindowTitle(titleWithVersion() + QStringLiteral("  -  Multi-Player  -  Hosting @ ") + hosted.ipText
                            + (hosted.lan ? QStringLiteral(" (LAN)") : QString()));
}

void MultiPlayerMenu::sessionJoined(const lobby::JoinedSession& joined)
{
    m_c.main.setPauseEnabled(false);
    m_c.main.setEndRoundEnabled(false);
    m_c.main.setStartEnabled(false);
    enterSessionMenus();
    m_c.main.postNotice(QStringLiteral("WAITING FOR NEW GAME"));
    m_c.main.setWindowTitle(titleWithVersion() + QStringLiteral("  -  Multi-Player"));
    multiplayer::SessionController& session = ensureSession();
    placeForSession();
    m_c.main.focusMain();
    m_c.main.setGameStatusVisible(true);
    session.enterAsGuest(joined.playerName);
    placeForSession();
}

void MultiPlayerMenu::leave()
{
    m_c.main.hideNotice();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_session)
        m_session->leave();  // nothing heard any more, session windows gone, own player out of the session
    m_c.flags.multiPlayer = false;
    m_c.main.setViewScoreVisible(false);
    m_c.main.setGameStatusVisible(false);
    lobby::closeConnection(m_c.dp);
    m_c.main.setWindowTitle(singlePlayerCaption());
    m_c.main.setSessionMenuItems(false);
    if (const QScreen* screen = m_c.main.screen()) {
        const QRect area = screen->availableGeometry();
        m_c.main.move(m_c.main.x(), area.y() + (area.height() - m_c.main.frameGeometry().height()) / 2);
    }
    if (m_c.main.clockRunning()) {
        m_c.main.setPauseEnabled(true);
        m_c.main.setEndRoundEnabled(true);
    }
    m_c.main.setStartEnabled(true);
    QApplication::restoreOverrideCursor();
    // The next session starts with fresh windows and bookkeeping. Deferred:
    // this may run inside a wait of the session's own round control.
    if (m_session)
        m_session.release()->deleteLater();
}

void MultiPlayerMenu::shutDown()
{
    if (m_session)
        m_session->stopListening();
}

}  // namespace zandle::app
