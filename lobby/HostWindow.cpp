/*
 * The hosting dialog builds the form, shows the local or Internet address, and creates the hosted
 * session when "OK" is pressed. Choosing INTERNET starts a RouterPorts object and asks the public
 * list for the outside address. That request runs events while it waits, so m_fetchingAddress
 * counts the requests still pending and keeps "OK" disabled. hostSession then creates the service,
 * checks the form, opens the session and creates the host's player. For INTERNET it hands the
 * router ports to the connection, may announce the game, and reports through sessionHosted. Steps
 * that let events run are guarded by m_hosting, m_closed and QPointer checks, because the window
 * may be closed or deleted meanwhile.
 */
#include "lobby/HostWindow.h"

#include "lobby/LocalAddress.h"
#include "lobby/PublicGameList.h"
#include "platform/session/Wire.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zandle::lobby {

using namespace platform::session;

namespace {

// The lines of every box text built here are separated by a lone carriage return.
const QChar kCR(u'\r');

// Holds the busy mouse pointer from construction until restore() or the end
// of the scope, whichever comes first.
class BusyPointer {
public:
    // Override cursors stack in Qt, so each BusyPointer must pop exactly the one it pushed.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    // Calling restore() early and then again from the destructor pops only once, because m_on is
    // cleared on the first call.
    void restore()
    {
        if (m_on) {
            m_on = false;
            QApplication::restoreOverrideCursor();
        }
    }

private:
    bool m_on = true;
};

// The number a text starts with, the way the form reads numbers: optional
// blanks and sign, digits with an optional fraction, an optional exponent.
// Nothing when the text does not start with a number.
std::optional<double> leadingNumber(const QString& text)
{
    // The capture leaves out the leading blanks and any trailing text: "  7.6abc" gives 7.6, ".5"
    // gives 0.5, and "abc" gives nothing.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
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
    // " 10 " and "1e1" match; "10a" and "1 0" do not, so trailing text after the number is refused
    // here even though leadingNumber accepts it.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?\s*$)"));
    return re.match(text).hasMatch();
}

// The leading number rounded to the nearest whole number, a half going to
// the even neighbour; 0 when the text does not start with a number.
double roundedLeadingNumber(const QString& text)
{
    // For example, ".5" rounds to 0 and "1." rounds to 1; a text with no leading number also gives
    // 0, which the Max Players check then refuses.
    return std::nearbyint(leadingNumber(text).value_or(0.0));
}

}  // namespace

HostWindow::HostWindow(HostWindowContext context, QWidget* parent)
    : QDialog(parent), m_ctx(std::move(context))
{
    setObjectName(QStringLiteral("frmCreateHost"));
    setWindowTitle(QStringLiteral("Host a Zandle Session"));
    setModal(true);

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto textBox = [this](const char* name, const QString& text) {
        auto* t = new QLineEdit(text, this);
        t->setObjectName(QString::fromLatin1(name));
        return t;
    };

    auto* sessionNameLabel = label("lblSessionName", QStringLiteral("Session Name:"));
    m_sessionNameEdit = textBox("txtSessionName", QStringLiteral("Zandle Game"));
    m_sessionNameEdit->setAccessibleName(QStringLiteral("Session Name"));
    auto* playerNameLabel = label("lblHostNick", QStringLiteral("Player Name:"));
    m_playerNameEdit = textBox("txtHostNick", QStringLiteral("Host"));
    m_playerNameEdit->setAccessibleName(QStringLiteral("Player Name"));
    // No longer than the session keeps a player's name.
    m_playerNameEdit->setMaxLength(platform::session::wire::kMaxNameChars);
    m_formalNameLabel = label("lblHostName", QStringLiteral("Host Name:"));
    m_formalNameEdit = textBox("txtHostName", QStringLiteral("ZandleHost"));
    m_formalNameEdit->setAccessibleName(QStringLiteral("Host Name"));
    // This row stays hidden. hostSession fills it with the formal name (the player name plus a
    // number), and createHostPlayer reads it from there.
    m_formalNameLabel->hide();
    m_formalNameEdit->hide();
    auto* passwordLabel = label("lblPassword", QStringLiteral("Password (if desired):"));
    m_passwordEdit = textBox("txtPassword", QString());
    m_passwordEdit->setAccessibleName(QStringLiteral("Password (if desired)"));
    auto* maxPlayersLabel = label("lblMaxPlayers", QStringLiteral("Max Players (LIMIT 10):"));
    m_maxPlayersEdit = textBox("txtMaxPlayers", QStringLiteral("10"));
    m_maxPlayersEdit->setAccessibleName(QStringLiteral("Max Players (limit 10)"));
    // Two characters are enough for the largest allowed value, "10".
    m_maxPlayersEdit->setMaxLength(2);
    // The box is three zero-widths wide plus 16 pixels of margin.
    m_maxPlayersEdit->setFixedWidth(m_maxPlayersEdit->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 16);

    m_networkLabel = label("Label1_0", QStringLiteral("Available Over:"));
    m_lanButton = new QRadioButton(QStringLiteral("LAN"), this);
    m_lanButton->setObjectName(QStringLiteral("GScale_0"));
    m_internetButton = new QRadioButton(QStringLiteral("INTERNET"), this);
    m_internetButton->setObjectName(QStringLiteral("GScale_1"));
    m_lanButton->setChecked(true);
    // The group ids matter: networkChosen treats id 0 as LAN and any other id as INTERNET.
    auto* scale = new QButtonGroup(this);
    scale->addButton(m_lanButton, 0);
    scale->addButton(m_internetButton, 1);

    m_publicListLabel = label("Label1_1", QStringLiteral("Available To Public:"));
    m_publicListCheck = new QCheckBox(QStringLiteral("Yes, add to Server List"), this);
    m_publicListCheck->setObjectName(QStringLiteral("Check1"));
    m_publicListCheck->setChecked(true);
    // The public-list row keeps its room while hidden, so the window does not
    // change size when the player switches between LAN and INTERNET.
    for (QWidget* w : {static_cast<QWidget*>(m_publicListLabel), static_cast<QWidget*>(m_publicListCheck)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->hide();
    }

    m_addressLabel = label("lblIP", QStringLiteral("Local IP:"));
    m_addressEdit = textBox("txtIP", QString());
    m_addressEdit->setAccessibleName(QStringLiteral("Local IP"));
    m_addressEdit->setReadOnly(true);

    m_routerLabel = label("lblRouter", QString());
    m_routerLabel->setTextFormat(Qt::PlainText);
    m_routerLabel->setWordWrap(true);
    // Room for two lines whether shown or not, so the window keeps its size.
    m_routerLabel->setMinimumHeight(m_routerLabel->fontMetrics().lineSpacing() * 2);
    {
        QSizePolicy policy = m_routerLabel->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_routerLabel->setSizePolicy(policy);
    }
    m_routerLabel->hide();

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("cmdFinishedHost"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cmdExitHost"));
    m_cancelButton->setAutoDefault(false);

    // Labels sit right-aligned in column 0; column 1 takes the spare width (see setColumnStretch
    // below).
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    int row = 0;
    auto addRow = [form, &row](QWidget* left, QWidget* right, Qt::Alignment align = {}) {
        form->addWidget(left, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(right, row, 1, align);
        ++row;
    };
    addRow(sessionNameLabel, m_sessionNameEdit);
    addRow(playerNameLabel, m_playerNameEdit);
    addRow(m_formalNameLabel, m_formalNameEdit);
    addRow(passwordLabel, m_passwordEdit);
    addRow(maxPlayersLabel, m_maxPlayersEdit, Qt::AlignLeft);

    auto* scaleRow = new QWidget(this);
    auto* scaleLayout = new QHBoxLayout(scaleRow);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->setSpacing(16);
    scaleLayout->addWidget(m_lanButton);
    scaleLayout->addWidget(m_internetButton);
    scaleLayout->addStretch(1);
    addRow(m_networkLabel, scaleRow);
    addRow(m_publicListLabel, m_publicListCheck);
    addRow(m_addressLabel, m_addressEdit);
    // The router line takes a row of its own and spans both columns.
    form->addWidget(m_routerLabel, row++, 0, 1, 2);
    form->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The "Please wait..." panel lies over the middle of the window while
    // the session is being created.
    m_waitPanel = new QGroupBox(QStringLiteral("Please wait..."), this);
    m_waitPanel->setObjectName(QStringLiteral("Frame_Wait"));
    m_waitPanel->setAutoFillBackground(true);
    m_waitPanel->setAlignment(Qt::AlignHCenter);
    // The wait panel belongs to no layout. placeWaitPanel positions it by hand on every show and
    // resize.
    m_waitCaption = new QLabel(QStringLiteral("Creating Host Session..."), m_waitPanel);
    m_waitCaption->setObjectName(QStringLiteral("Capt"));
    m_waitCaption->setAlignment(Qt::AlignCenter);
    auto* waitLayout = new QVBoxLayout(m_waitPanel);
    waitLayout->setContentsMargins(18, 14, 18, 14);
    waitLayout->addWidget(m_waitCaption);
    m_waitPanel->hide();

    // idToggled also fires for the button being unchecked. Only the checked one is handled, so
    // networkChosen runs once per switch.
    connect(scale, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            networkChosen(id);
    });
    connect(m_okButton, &QPushButton::clicked, this, &HostWindow::hostSession);
    connect(m_cancelButton, &QPushButton::clicked, this, &HostWindow::cancel);

    setMinimumWidth(380);
    adjustSize();

    // Load.
    setAddress(m_ctx.localIP ? m_ctx.localIP() : localAddress());
    // A previous hosting may have left the connection marked as listed; it stays unlisted until
    // this window announces the game.
    m_sessionNameEdit->setText(m_ctx.settings.hostSessionName);
    m_playerNameEdit->setText(m_ctx.settings.hostPlayerName);
    m_ctx.connection.onPublicList = false;
    // Boxes of this window's requests appear over it, and never after it closed.
    m_boxClient = m_ctx.gameList;
    // The client's boxes take this window as their owner until the destructor clears it. This
    // keeps a box from being parented to a deleted window.
    if (m_boxClient)
        m_boxClient->setBoxOwner(this);
}

HostWindow::~HostWindow()
{
    if (m_boxClient)
        m_boxClient->setBoxOwner(nullptr);
}

void HostWindow::showEvent(QShowEvent* event)
{
    // Only the first show centres the window on its screen; later shows keep wherever the player
    // moved it.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    placeWaitPanel();
    QDialog::showEvent(event);
}

void HostWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeWaitPanel();
}

void HostWindow::placeWaitPanel()
{
    const QSize hint = m_waitPanel->sizeHint();
    // For example, in a 400×300 window with a hint of 200×60, the panel is 368×100 and placed at
    // (16, 100).
    const int w = std::max(hint.width(), width() - 32);
    const int h = std::max(hint.height(), height() / 3);
    m_waitPanel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    m_waitPanel->raise();
}

void HostWindow::setAddress(const QString& text)
{
    m_addressEdit->setText(text);
    // With the cursor at 0, the start of a long address stays visible; the tooltip shows the whole
    // text.
    m_addressEdit->setCursorPosition(0);
    m_addressEdit->setToolTip(m_addressEdit->text());
}

QString HostWindow::currentPortText() const
{
    return m_ctx.portText ? m_ctx.portText() : m_ctx.settings.portSetting;
}

void HostWindow::networkChosen(int index)
{
    if (index == 0) {
        m_addressLabel->setText(QStringLiteral("Local IP:"));
        m_publicListLabel->hide();
        m_publicListCheck->hide();
        stopRouterPorts();
        setAddress(m_ctx.localIP ? m_ctx.localIP() : localAddress());
        return;
    }

    m_addressLabel->setText(QStringLiteral("Internet IP:"));
    m_publicListLabel->show();
    m_publicListCheck->show();
    // The router is asked while the address request runs.
    startRouterPorts();
    // The address request lets events run while it waits: "OK" waits for it,
    // and a window closed or switched back to LAN meanwhile keeps what it has.
    QPointer<HostWindow> self(this);
    // This is a counter, not a flag, because switching LAN, INTERNET, LAN, INTERNET starts a
    // second request while the first still waits. The counter reaches 2, the first return brings
    // it back to 1, and "OK" stays disabled until the last request returns.
    ++m_fetchingAddress;
    m_okButton->setEnabled(false);
    const QString address =
        m_ctx.gameList ? m_ctx.gameList->fetchInternetAddress([self] { return !self || self->m_closed; }) : QString();
    // If the window was deleted during the wait, none of its members may be touched.
    if (!self)
        return;
    if (--m_fetchingAddress == 0)
        m_okButton->setEnabled(true);
    // The answer is shown only if INTERNET is still chosen, so a switch back to LAN during the
    // wait keeps the local address. showRouterStatus then lets the router's address fill an empty
    // answer.
    if (m_internetButton->isChecked()) {
        setAddress(address);
        showRouterStatus();
    }
}

void HostWindow::startRouterPorts()
{
    // At most one RouterPorts object exists at a time. Without a router mapper there is no router
    // line at all.
    if (m_router || !m_ctx.connection.routerMapper)
        return;
    // The mapper is passed only when the routerSetUp setting is on.
    m_router = std::make_unique<RouterPorts>(m_ctx.settings.routerSetUp ? m_ctx.connection.routerMapper.get() : nullptr,
                                             hostingPortFromSetting(currentPortText()));
    connect(m_router.get(), &RouterPorts::statusChanged, this, &HostWindow::showRouterStatus);
    showRouterStatus();
    m_routerLabel->show();
}

void HostWindow::stopRouterPorts()
{
    // The label keeps its room while hidden (retainSizeWhenHidden), so clearing and hiding it does
    // not resize the window.
    m_router.reset();
    m_routerLabel->hide();
    m_routerLabel->clear();
}

void HostWindow::showRouterStatus()
{
    if (!m_router)
        return;
    m_routerLabel->setText(m_router->statusLine());
    m_routerLabel->setToolTip(m_router->details());
    // Without an answer from the public list, the address the router reports
    // is the one players can reach.
    const platform::portmap::PortLease* lease = m_router->lease();
    // The router's external address is used only when every one of these holds: INTERNET is
    // chosen, no address request is pending, the request left the box empty, and the router's
    // lease is open.
    if (m_internetButton->isChecked() && m_fetchingAddress == 0 && m_addressEdit->text().isEmpty() && lease
        && lease->state() == platform::portmap::PortLease::State::Open)
        setAddress(lease->externalAddress());
}

// All faults are collected, not just the first. An empty Max Players gives two lines, because its
// rounded value 0 is below 1. The name check ignores case, so the default "Host" is refused.
QString HostWindow::hostFormFaults() const
{
    QString faults;
    auto fault = [&faults](const char* line) {
        faults += QString::fromLatin1(line);
        faults += kCR;
    };
    const QString maxPlayers = m_maxPlayersEdit->text();
    const double rounded = roundedLeadingNumber(maxPlayers);
    const QString player = m_playerNameEdit->text();

    if (m_sessionNameEdit->text().isEmpty())
        fault("Please enter a Session Name.");
    if (maxPlayers.isEmpty())
        fault("Please enter a value for Max Players.");
    if (rounded > 10 || rounded < 1 || (!maxPlayers.isEmpty() && !isNumber(maxPlayers)))
        fault("Max Players should be a number between 1 and 10.");
    if (player.isEmpty())
        fault("Please enter a Player Name.");
    if (player.toLower() == QLatin1String("host"))
        fault("Please enter a Player Name.");

    if (faults.isEmpty())
        return {};
    return QStringLiteral("Please correct the following areas:") + kCR + kCR + faults;
}

// The box is parented to the window only while it is visible.
bool HostWindow::validateForm()
{
    const QString faults = hostFormFaults();
    if (faults.isEmpty())
        return true;
    m_ctx.dialogs.inform(isVisible() ? this : nullptr, faults);
    return false;
}

// The names are stored in the connection before the service is checked. A missing service gives
// kErrFail, and a refused player gives the service's own error code.
HResult HostWindow::createHostPlayer()
{
    ConnectionState& connection = m_ctx.connection;
    connection.playerName = m_playerNameEdit->text();
    connection.formalName = m_formalNameEdit->text();
    if (!connection.service)
        return kErrFail;
    const Result<PlayerId> id = connection.service->createPlayer(connection.playerName, connection.formalName);
    if (!id)
        return id.error();
    connection.myPlayerId = *id;
    return kOk;
}

QString HostWindow::createErrorText(HResult code)
{
    return QStringLiteral("An error has occured while attempting to create the session.") + kCR + kCR
           + QStringLiteral("Error #") + QString::number(code) + QStringLiteral(" : ")
           + errorDescription(code);
}

// Escape and the close button do nothing while hostSession is under way, since its steps run
// events.
void HostWindow::reject()
{
    if (m_hosting)
        return;
    QDialog::reject();
}

// Marking the window closed makes a pending address request see it as gone, through the lambda
// given in networkChosen.
void HostWindow::done(int result)
{
    m_closed = true;
    QDialog::done(result);
}

void HostWindow::cancel()
{
    if (m_hosting)
        return;
    m_ctx.sound.play(platform::GameSound::ButtonPressed);
    m_waitPanel->hide();
    reject();
}

void HostWindow::hostSession()
{
    // Steps below let events run; a second press (or "Cancel") meanwhile is ignored.
    if (m_hosting || m_fetchingAddress > 0)
        return;
    QPointer<HostWindow> self(this);
    m_hosting = true;
    // This clears m_hosting on every return path, but only if the window still exists.
    struct HostingFlag {
        QPointer<HostWindow> window;
        ~HostingFlag()
        {
            if (window)
                window->m_hosting = false;
        }
    } hostingFlag{self};

    ConnectionState& connection = m_ctx.connection;
    settings::Settings& settings = m_ctx.settings;

    BusyPointer busy;
    m_ctx.sound.play(platform::GameSound::ButtonPressed);
    placeWaitPanel();
    m_waitPanel->show();

    QString player = m_playerNameEdit->text();
    if (!player.isEmpty()) {
        // The first letter is upper-cased in the box itself, for example "bob" becomes "Bob".
        player[0] = player[0].toUpper();
        m_playerNameEdit->setText(player);
    }

    const double r = m_ctx.random ? m_ctx.random() : QRandomGenerator::global()->generateDouble();
    // With r in [0, 1), r × 99 + 1 truncates to 1 to 99. For example, r = 0.5 gives 50.5, then 50,
    // and the formal name "Bob50". The clamp holds a supplied random value that falls outside that
    // range.
    const int n = std::clamp(int(r * 99 + 1), 1, 99);
    m_formalNameEdit->setText(player + QString::number(n));

    // The names are saved before the form is checked, so even a refused form is remembered.
    settings.hostSessionName = m_sessionNameEdit->text();
    settings.hostPlayerName = player;
    // The notice is drawn now, before the session is set up.
    m_waitPanel->repaint();

    auto failed = [&](HResult code) {
        busy.restore();
        m_waitPanel->hide();
        m_ctx.dialogs.inform(isVisible() ? this : nullptr, createErrorText(code));
    };

    connection.sessionAddress.clear();
    createService(connection);
    // The port setting names the port the hosted session listens on.
    connection.service->setHostPort(hostingPortFromSetting(currentPortText()));
    // The window may be gone once initConnection returns; nothing of it is touched then.
    initConnection(connection, m_ctx.dialogs, 0, 1);
    if (!self)
        return;

    // The form is checked only after the service exists and the connection is set up, so a refused
    // form still leaves that service in place.
    const QString faults = hostFormFaults();
    if (!faults.isEmpty()) {
        // The pointer goes back to normal before the box, not after it.
        busy.restore();
        m_waitPanel->hide();
        m_ctx.dialogs.inform(isVisible() ? this : nullptr, faults);
        return;
    }

    // If setting up the connection left no service, creating the session fails with kErrFail.
    if (!connection.service) {
        failed(kErrFail);
        return;
    }
    const QString sessionName = m_sessionNameEdit->text();
    connection.chosenSession = SessionService::createSessionData();
    connection.chosenSession.guidApplication = kZandleApplicationGuid;
    connection.chosenSession.maxPlayers = qint32(roundedLeadingNumber(m_maxPlayersEdit->text()));
    connection.chosenSession.sessionName = sessionName;
    connection.chosenSession.password = m_passwordEdit->text();
    connection.chosenSession.flags = 8192;

    // Here open and createHostPlayer answer at once with a result code; any code other than kOk
    // shows the error box.
    if (const HResult opened = connection.service->open(connection.chosenSession, kOpenCreate); opened != kOk) {
        failed(opened);
        return;
    }

    if (const HResult created = createHostPlayer(); created != kOk) {
        failed(created);
        return;
    }

    const bool lan = m_lanButton->isChecked();
    // The game's ports on the router now belong to the session: leaving or
    // exiting gives them back. A taken port made the session listen elsewhere.
    if (!lan && m_router)
        m_router->setTcpPort(connection.service->listeningPort());
    // For INTERNET, the connection takes over the router ports. For LAN, the connection holds
    // none.
    connection.routerPorts = lan ? nullptr : std::move(m_router);

    if (!lan && m_publicListCheck->isChecked() && m_ctx.gameList) {
        // Announced again while the game stays listed and open, so that the
        // list keeps it; a host that vanishes drops off by itself.
        ConnectionState* state = &connection;
        // Announcing goes on only while the game is marked listed, its session is still open, and
        // this player is still the host.
        m_ctx.gameList->announceWhileListed(sessionName, currentPortText(), [state] {
            return state->onPublicList && state->service && state->service->isOpen() && state->service->isHost();
        });
        // The status line (here and in the chat window) tells when the list
        // server could not reach the game.
        if (connection.routerPorts)
            connect(m_ctx.gameList, &PublicGameList::announcementAnswered, connection.routerPorts.get(),
                    &RouterPorts::setAnnouncement);
        connection.onPublicList = true;
    } else {
        connection.onPublicList = false;
    }

    // The dialog is hidden before sessionHosted runs, so the main window switches to hosting with
    // the dialog out of view.
    m_waitPanel->hide();
    hide();

    const HostedSession hosted{player, m_addressEdit->text(), lan};
    if (m_ctx.sessionHosted)
        m_ctx.sessionHosted(hosted);
    // The normal pointer comes back before the dialog closes.
    busy.restore();
    // sessionHosted may have deleted the window; accept is called only if it still exists.
    if (self)
        accept();
}

}  // namespace zandle::lobby
