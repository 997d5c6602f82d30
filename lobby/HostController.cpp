#include "lobby/HostController.h"

#include "lobby/LocalAddress.h"
#include "lobby/PublicGameList.h"
#include "platform/session/Names.h"
#include "settings/Settings.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zandle::lobby {

using namespace platform::session;

namespace {

const QChar kCR(u'\r');

// The number a text starts with, the way the form reads numbers: optional
// blanks and sign, digits with an optional fraction, an optional exponent.
// Nothing when the text does not start with a number.
std::optional<double> leadingNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = m.captured(1).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// The whole text (blanks around it allowed) is one number.
bool isNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?\s*$)"));
    return re.match(text).hasMatch();
}

// The leading number rounded to the nearest whole number, a half going to
// the even neighbour; 0 when the text does not start with a number.
double roundedLeadingNumber(const QString& text)
{
    return std::nearbyint(leadingNumber(text).value_or(0.0));
}

// Session flags of a hosted game (the flag older copies set on every hosted session).
constexpr qint32 kHostedSessionFlags = 8192;

}  // namespace

HostController::HostController(ConnectionState& connection, settings::Settings& settings, HostOptions options,
                               QObject* parent)
    : QObject(parent), m_connection(connection), m_settings(settings), m_options(std::move(options))
{
    m_address = m_options.localIP ? m_options.localIP() : localAddress();
    m_connection.onPublicList = false;
    if (PublicGameList* list = m_options.gameList) {
        connect(list, &PublicGameList::internetAddressFetched, this, [this](const QString& address) {
            if (!m_fetchingAddress)
                return;
            m_fetchingAddress = false;
            if (m_internet) {
                setAddress(address);
                // The router's word on the outside address is held against this one.
                if (m_router)
                    m_router->setSeenAddress(address);
            }
            emit fetchingAddressChanged(false);
        });
        // Boxes for the address request and the announcement while the window asks for them.
        connect(list, &PublicGameList::requestFailed, this,
                [this](gamelist::Request request, int code, const QString& info, bool shown) {
                    if (!shown || (request != gamelist::Request::MyIP && request != gamelist::Request::Start))
                        return;
                    emit notice(gamelist::failureText(gamelist::Window::Hosting, code, info,
                                                      m_options.gameList->options().supportAddress));
                });
    }
}

HostController::~HostController()
{
    cancel();
    if (m_fetchingAddress && m_options.gameList)
        m_options.gameList->abandonInternetAddress();
}

void HostController::setStep(Step step)
{
    m_step = step;
    emit stepChanged(step);
}

void HostController::setAddress(const QString& address)
{
    m_address = address;
    emit addressChanged(address);
}

QString HostController::addressLabel() const
{
    return m_internet ? QStringLiteral("Internet IP:") : QStringLiteral("Local IP:");
}

QString HostController::currentPortText() const
{
    return m_options.portText ? m_options.portText() : m_settings.portSetting;
}

// ---- The network ------------------------------------------------------------------------

void HostController::chooseNetwork(bool internet)
{
    m_internet = internet;
    if (!internet) {
        stopRouterPorts();
        if (m_fetchingAddress) {
            m_fetchingAddress = false;
            if (m_options.gameList)
                m_options.gameList->abandonInternetAddress();
            emit fetchingAddressChanged(false);
        }
        setAddress(m_options.localIP ? m_options.localIP() : localAddress());
        return;
    }
    // The router is asked while the address request runs; "OK" waits for the
    // address, and the local one is not shown as the Internet one meanwhile.
    setAddress(QString());
    startRouterPorts();
    if (!m_options.gameList)
        return;
    m_fetchingAddress = true;
    emit fetchingAddressChanged(true);
    m_options.gameList->requestInternetAddress();
}

void HostController::startRouterPorts()
{
    if (m_router || !m_connection.routerMapper)
        return;
    m_router = std::make_unique<RouterPorts>(m_settings.routerSetUp ? m_connection.routerMapper.get() : nullptr,
                                             hostingPortFromSetting(currentPortText()));
    connect(m_router.get(), &RouterPorts::statusChanged, this, [this] {
        // Without an answer from the public list, the address the router
        // reports is the one players can reach, when it is a public one.
        if (m_internet && !m_fetchingAddress && m_address.isEmpty())
            setAddress(m_router->confirmedExternalAddress());
        emit routerStatusChanged();
    });
    emit routerStatusChanged();
}

void HostController::stopRouterPorts()
{
    if (!m_router)
        return;
    m_router.reset();
    emit routerStatusChanged();
}

QString HostController::routerLine() const
{
    return m_router ? m_router->statusLine() : QString();
}

QString HostController::routerDetails() const
{
    return m_router ? m_router->details() : QString();
}

// ---- The form -------------------------------------------------------------------------------

QString HostController::formFaults(const HostForm& form)
{
    QString faults;
    auto fault = [&faults](const char* line) {
        faults += QString::fromLatin1(line);
        faults += kCR;
    };
    const double rounded = roundedLeadingNumber(form.maxPlayers);
    if (form.sessionName.isEmpty())
        fault("Please enter a Session Name.");
    if (form.maxPlayers.isEmpty())
        fault("Please enter a value for Max Players.");
    if (rounded > 10 || rounded < 1 || (!form.maxPlayers.isEmpty() && !isNumber(form.maxPlayers)))
        fault("Max Players should be a number between 1 and 10.");
    if (form.playerName.isEmpty())
        fault("Please enter a Player Name.");
    if (form.playerName.toLower() == QLatin1String("host"))
        fault("Please enter a Player Name.");
    if (platform::session::wire::nameIsInvisible(form.playerName))
        fault(platform::session::wire::kInvisibleNameFault);
    if (faults.isEmpty())
        return {};
    return QStringLiteral("Please correct the following areas:") + kCR + kCR + faults;
}

QString HostController::createErrorText(HResult code)
{
    return QStringLiteral("An error has occured while attempting to create the session.") + kCR + kCR
           + QStringLiteral("Error #") + QString::number(code) + QStringLiteral(" : ") + errorDescription(code);
}

// ---- Hosting ----------------------------------------------------------------------------------

void HostController::host(const HostForm& requested)
{
    // A second press while an attempt is under way, or before the address is known, is ignored.
    if (isBusy() || m_step == Step::Hosted || m_fetchingAddress)
        return;
    m_form = requested;
    HostForm& form = m_form;
    setStep(Step::Opening);

    if (!form.playerName.isEmpty())
        form.playerName[0] = form.playerName.at(0).toUpper();
    const double r = m_options.random ? m_options.random() : QRandomGenerator::global()->generateDouble();
    const int n = std::clamp(int(r * 99 + 1), 1, 99);
    const QString formal = form.playerName + QString::number(n);
    emit playerNameSettled(form.playerName, formal);
    m_settings.hostSessionName = form.sessionName;
    m_settings.hostPlayerName = form.playerName;

    createService(m_connection);
    // The port setting names the port the hosted session listens on.
    m_connection.service->setHostPort(hostingPortFromSetting(currentPortText()));
    // A failure here shows in the session's own failure below (the service
    // refuses to open without a connection).
    (void)setUpConnection(m_connection, NetAddress{});

    const QString faults = formFaults(form);
    if (!faults.isEmpty()) {
        setStep(Step::None);
        emit notice(faults);
        return;
    }

    m_connection.playerName = form.playerName;
    m_connection.formalName = formal;
    m_connection.chosenSession = SessionService::createSessionData();
    m_connection.chosenSession.guidApplication = kZandleApplicationGuid;
    m_connection.chosenSession.maxPlayers = qint32(roundedLeadingNumber(form.maxPlayers));
    m_connection.chosenSession.sessionName = form.sessionName;
    m_connection.chosenSession.password = form.password;
    m_connection.chosenSession.flags = kHostedSessionFlags;

    SessionService* service = m_connection.service.get();
    connect(service, &SessionService::opened, this, &HostController::onOpened);
    connect(service, &SessionService::openFailed, this, &HostController::failed);
    connect(service, &SessionService::playerCreated, this, &HostController::onPlayerCreated);
    connect(service, &SessionService::playerCreationFailed, this, &HostController::failed);
    service->open(m_connection.chosenSession, kOpenCreate);
}

void HostController::onOpened(const SessionData& session)
{
    m_connection.chosenSession = session;
    setStep(Step::CreatingPlayer);
    m_connection.service->createPlayer(m_connection.playerName, m_connection.formalName);
}

void HostController::onPlayerCreated(PlayerId id)
{
    ConnectionState& connection = m_connection;
    connection.service->disconnect(this);
    connection.myPlayerId = id;

    const bool lan = !m_form.internet;
    // The game's ports on the router now belong to the session: leaving or
    // exiting gives them back. A taken port made the session listen elsewhere.
    if (!lan && m_router)
        m_router->setTcpPort(connection.service->listeningPort());
    connection.routerPorts = lan ? nullptr : std::move(m_router);

    if (!lan && m_form.announce && m_options.gameList) {
        // Announced again while the game stays listed and open, so that the
        // list keeps it; a host that vanishes drops off by itself.
        ConnectionState* state = &connection;
        m_options.gameList->announceWhileListed(
            m_form.sessionName, currentPortText(),
            [state] {
                return state->onPublicList && state->service && state->service->isOpen() && state->service->isHost();
            },
            // Asked at every announcement, long after this controller and its
            // window have gone: only what lives as long as the session.
            [state, rules = m_options.rules, settings = &m_settings] {
                return announcedGame(rules, *settings, *state);
            });
        // A player who comes or goes changes the seats a search finds.
        PublicGameList* list = m_options.gameList;
        connect(connection.service.get(), &SessionService::playerJoined, list, [list] { list->gameChanged(); });
        connect(connection.service.get(), &SessionService::playerLeft, list, [list] { list->gameChanged(); });
        // The status line (here and in the chat window) tells when the list
        // server could not reach the game.
        if (connection.routerPorts)
            connect(m_options.gameList, &PublicGameList::announcementAnswered, connection.routerPorts.get(),
                    &RouterPorts::setAnnouncement);
        connection.onPublicList = true;
    } else {
        connection.onPublicList = false;
    }
    setStep(Step::Hosted);
    emit hosted(HostedSession{m_form.playerName, m_address, lan});
}

gamelist::GameAnnouncement announcedGame(const std::function<round::GameRules()>& rules,
                                         const settings::Settings& settings, const ConnectionState& connection)
{
    const round::GameRules played = rules ? rules()
                                          : round::GameRules::chosen(settings.boardSide, settings.minWordLength,
                                                                     round::RoundMode::Timed, settings.language);
    gamelist::GameAnnouncement game = gamelist::GameAnnouncement::fromRules(played);
    const SessionData session = connection.service ? connection.service->currentSession() : SessionData{};
    game.players = session.currentPlayers;
    game.maxPlayers = session.maxPlayers;
    game.password = session.requiresPassword();
    return game;
}

void HostController::failed(HResult code)
{
    // The steps already done stay done (a session opened stays open), as before.
    if (m_connection.service)
        m_connection.service->disconnect(this);
    setStep(Step::None);
    emit notice(createErrorText(code));
}

void HostController::cancel()
{
    if (!isBusy())
        return;
    // A session half set up is of no use to anybody: it goes.
    if (m_connection.service) {
        m_connection.service->disconnect(this);
        m_connection.service->close();
    }
    setStep(Step::None);
}

}  // namespace zandle::lobby
