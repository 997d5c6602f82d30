#include "lobby/HostWindow.h"

#include "lobby/LocalAddress.h"
#include "lobby/PublicGameList.h"
#include "platform/session/Wire.h"
#include "platform/core/EventPump.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "scores/Settings.h"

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

const QChar kCR(u'\r');

// Holds the busy mouse pointer from construction until restore() or the end
// of the scope, whichever comes first.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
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
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?\s*$)"));
    return re.match(text).hasMatch();
}

// The leading number rounded to the nearest whole number, a half going to
// the even neighbour; 0 when the text does not start with a number.
double roundedLeadingNumber(const QString& text)
{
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

    auto* lblSessionName = label("lblSessionName", QStringLiteral("Session Name:"));
    txtSessionName = textBox("txtSessionName", QStringLiteral("Zandle Game"));
    txtSessionName->setAccessibleName(QStringLiteral("Session Name"));
    auto* lblHostNick = label("lblHostNick", QStringLiteral("Player Name:"));
    txtHostNick = textBox("txtHostNick", QStringLiteral("Host"));
    txtHostNick->setAccessibleName(QStringLiteral("Player Name"));
    // No longer than the session keeps a player's name.
    txtHostNick->setMaxLength(platform::session::wire::kMaxNameChars);
    lblHostName = label("lblHostName", QStringLiteral("Host Name:"));
    txtHostName = textBox("txtHostName", QStringLiteral("ZandleHost"));
    txtHostName->setAccessibleName(QStringLiteral("Host Name"));
    lblHostName->hide();
    txtHostName->hide();
    auto* lblPassword = label("lblPassword", QStringLiteral("Password (if desired):"));
    txtPassword = textBox("txtPassword", QString());
    txtPassword->setAccessibleName(QStringLiteral("Password (if desired)"));
    auto* lblMaxPlayers = label("lblMaxPlayers", QStringLiteral("Max Players (LIMIT 10):"));
    txtMaxPlayers = textBox("txtMaxPlayers", QStringLiteral("10"));
    txtMaxPlayers->setAccessibleName(QStringLiteral("Max Players (limit 10)"));
    txtMaxPlayers->setMaxLength(2);
    txtMaxPlayers->setFixedWidth(txtMaxPlayers->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 16);

    Label1_0 = label("Label1_0", QStringLiteral("Available Over:"));
    GScale_0 = new QRadioButton(QStringLiteral("LAN"), this);
    GScale_0->setObjectName(QStringLiteral("GScale_0"));
    GScale_1 = new QRadioButton(QStringLiteral("INTERNET"), this);
    GScale_1->setObjectName(QStringLiteral("GScale_1"));
    GScale_0->setChecked(true);
    auto* scale = new QButtonGroup(this);
    scale->addButton(GScale_0, 0);
    scale->addButton(GScale_1, 1);

    Label1_1 = label("Label1_1", QStringLiteral("Available To Public:"));
    Check1 = new QCheckBox(QStringLiteral("Yes, add to Server List"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);
    // The public-list row keeps its room while hidden, so the window does not
    // change size when the player switches between LAN and INTERNET.
    for (QWidget* w : {static_cast<QWidget*>(Label1_1), static_cast<QWidget*>(Check1)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->hide();
    }

    lblIP = label("lblIP", QStringLiteral("Local IP:"));
    txtIP = textBox("txtIP", QString());
    txtIP->setAccessibleName(QStringLiteral("Local IP"));
    txtIP->setReadOnly(true);

    lblRouter = label("lblRouter", QString());
    lblRouter->setTextFormat(Qt::PlainText);
    lblRouter->setWordWrap(true);
    // Room for two lines whether shown or not, so the window keeps its size.
    lblRouter->setMinimumHeight(lblRouter->fontMetrics().lineSpacing() * 2);
    {
        QSizePolicy policy = lblRouter->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        lblRouter->setSizePolicy(policy);
    }
    lblRouter->hide();

    cmdFinishedHost = new QPushButton(QStringLiteral("OK"), this);
    cmdFinishedHost->setObjectName(QStringLiteral("cmdFinishedHost"));
    cmdFinishedHost->setDefault(true);
    cmdExitHost = new QPushButton(QStringLiteral("Cancel"), this);
    cmdExitHost->setObjectName(QStringLiteral("cmdExitHost"));
    cmdExitHost->setAutoDefault(false);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    int row = 0;
    auto addRow = [form, &row](QWidget* left, QWidget* right, Qt::Alignment align = {}) {
        form->addWidget(left, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(right, row, 1, align);
        ++row;
    };
    addRow(lblSessionName, txtSessionName);
    addRow(lblHostNick, txtHostNick);
    addRow(lblHostName, txtHostName);
    addRow(lblPassword, txtPassword);
    addRow(lblMaxPlayers, txtMaxPlayers, Qt::AlignLeft);

    auto* scaleRow = new QWidget(this);
    auto* scaleLayout = new QHBoxLayout(scaleRow);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->setSpacing(16);
    scaleLayout->addWidget(GScale_0);
    scaleLayout->addWidget(GScale_1);
    scaleLayout->addStretch(1);
    addRow(Label1_0, scaleRow);
    addRow(Label1_1, Check1);
    addRow(lblIP, txtIP);
    form->addWidget(lblRouter, row++, 0, 1, 2);
    form->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdFinishedHost);
    buttons->addWidget(cmdExitHost);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The "Please wait..." panel lies over the middle of the window while
    // the session is being created.
    Frame_Wait = new QGroupBox(QStringLiteral("Please wait..."), this);
    Frame_Wait->setObjectName(QStringLiteral("Frame_Wait"));
    Frame_Wait->setAutoFillBackground(true);
    Frame_Wait->setAlignment(Qt::AlignHCenter);
    Capt = new QLabel(QStringLiteral("Creating Host Session..."), Frame_Wait);
    Capt->setObjectName(QStringLiteral("Capt"));
    Capt->setAlignment(Qt::AlignCenter);
    auto* waitLayout = new QVBoxLayout(Frame_Wait);
    waitLayout->setContentsMargins(18, 14, 18, 14);
    waitLayout->addWidget(Capt);
    Frame_Wait->hide();

    connect(scale, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            GScaleClick(id);
    });
    connect(cmdFinishedHost, &QPushButton::clicked, this, &HostWindow::cmdFinishedHostClick);
    connect(cmdExitHost, &QPushButton::clicked, this, &HostWindow::cmdExitHostClick);

    setMinimumWidth(380);
    adjustSize();

    // Load.
    setAddress(m_ctx.localIP ? m_ctx.localIP() : localAddress());
    txtSessionName->setText(m_ctx.settings.HostSessionName);
    txtHostNick->setText(m_ctx.settings.HostPlayerName);
    m_ctx.dp.onPublicList = false;
    // Boxes of this window's requests appear over it, and never after it closed.
    m_boxClient = m_ctx.gameList;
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
    const QSize hint = Frame_Wait->sizeHint();
    const int w = std::max(hint.width(), width() - 32);
    const int h = std::max(hint.height(), height() / 3);
    Frame_Wait->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    Frame_Wait->raise();
}

void HostWindow::setAddress(const QString& text)
{
    txtIP->setText(text);
    txtIP->setCursorPosition(0);
    txtIP->setToolTip(txtIP->text());
}

QString HostWindow::currentPortText() const
{
    return m_ctx.portText ? m_ctx.portText() : m_ctx.settings.PortSetting;
}

void HostWindow::GScaleClick(int index)
{
    if (index == 0) {
        lblIP->setText(QStringLiteral("Local IP:"));
        Label1_1->hide();
        Check1->hide();
        stopRouterPorts();
        setAddress(m_ctx.localIP ? m_ctx.localIP() : localAddress());
        return;
    }

    lblIP->setText(QStringLiteral("Internet IP:"));
    Label1_1->show();
    Check1->show();
    // The router is asked while the address request runs.
    startRouterPorts();
    // The address request lets events run while it waits: "OK" waits for it,
    // and a window closed or switched back to LAN meanwhile keeps what it has.
    QPointer<HostWindow> self(this);
    ++m_fetchingAddress;
    cmdFinishedHost->setEnabled(false);
    const QString address =
        m_ctx.gameList ? m_ctx.gameList->fetchInternetAddress([self] { return !self || self->m_closed; }) : QString();
    if (!self)
        return;
    if (--m_fetchingAddress == 0)
        cmdFinishedHost->setEnabled(true);
    if (GScale_1->isChecked()) {
        setAddress(address);
        showRouterStatus();
    }
}

void HostWindow::startRouterPorts()
{
    if (m_router || !m_ctx.dp.routerMapper)
        return;
    m_router = std::make_unique<RouterPorts>(m_ctx.settings.RouterSetUp ? m_ctx.dp.routerMapper.get() : nullptr,
                                             hostingPortFromSetting(currentPortText()));
    connect(m_router.get(), &RouterPorts::statusChanged, this, &HostWindow::showRouterStatus);
    showRouterStatus();
    lblRouter->show();
}

void HostWindow::stopRouterPorts()
{
    m_router.reset();
    lblRouter->hide();
    lblRouter->clear();
}

void HostWindow::showRouterStatus()
{
    if (!m_router)
        return;
    lblRouter->setText(m_router->statusLine());
    lblRouter->setToolTip(m_router->details());
    // Without an answer from the public list, the address the router reports
    // is the one players can reach.
    const platform::portmap::PortLease* lease = m_router->lease();
    if (GScale_1->isChecked() && m_fetchingAddress == 0 && txtIP->text().isEmpty() && lease
        && lease->state() == platform::portmap::PortLease::State::Open)
        setAddress(lease->externalAddress());
}

QString HostWindow::hostFormFaults() const
{
    QString faults;
    auto fault = [&faults](const char* line) {
        faults += QString::fromLatin1(line);
        faults += kCR;
    };
    const QString maxPlayers = txtMaxPlayers->text();
    const double rounded = roundedLeadingNumber(maxPlayers);
    const QString player = txtHostNick->text();

    if (txtSessionName->text().isEmpty())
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

bool HostWindow::ValidateHost()
{
    const QString faults = hostFormFaults();
    if (faults.isEmpty())
        return true;
    m_ctx.dialogs.inform(isVisible() ? this : nullptr, faults);
    return false;
}

HResult HostWindow::CreateHostPlayer()
{
    ConnectionState& dp = m_ctx.dp;
    dp.playerName = txtHostNick->text();
    dp.formalName = txtHostName->text();
    if (!dp.service)
        return kErrFail;
    const Result<PlayerId> id = dp.service->createPlayer(dp.playerName, dp.formalName);
    if (!id)
        return id.error();
    dp.myPlayerId = *id;
    return kOk;
}

QString HostWindow::createErrorText(HResult code)
{
    return QStringLiteral("An error has occured while attempting to create the session.") + kCR + kCR
           + QStringLiteral("Error #") + QString::number(code) + QStringLiteral(" : ")
           + errorDescription(code);
}

void HostWindow::reject()
{
    if (m_hosting)
        return;
    QDialog::reject();
}

void HostWindow::done(int result)
{
    m_closed = true;
    QDialog::done(result);
}

void HostWindow::cmdExitHostClick()
{
    if (m_hosting)
        return;
    m_ctx.sound.effect(QStringLiteral("Wave6.wav"), 3, 0, platform::WhenOff::Silent);
    Frame_Wait->hide();
    reject();
}

void HostWindow::cmdFinishedHostClick()
{
    // Steps below let events run; a second press (or "Cancel") meanwhile is ignored.
    if (m_hosting || m_fetchingAddress > 0)
        return;
    QPointer<HostWindow> self(this);
    m_hosting = true;
    struct HostingFlag {
        QPointer<HostWindow> window;
        ~HostingFlag()
        {
            if (window)
                window->m_hosting = false;
        }
    } hostingFlag{self};

    ConnectionState& dp = m_ctx.dp;
    scores::Settings& settings = m_ctx.settings;

    BusyPointer busy;
    m_ctx.sound.effect(QStringLiteral("Wave6.wav"), 3, 0, platform::WhenOff::Silent);
    placeWaitPanel();
    Frame_Wait->show();

    QString player = txtHostNick->text();
    if (!player.isEmpty()) {
        player[0] = player[0].toUpper();
        txtHostNick->setText(player);
    }

    const double r = m_ctx.random ? m_ctx.random() : QRandomGenerator::global()->generateDouble();
    const int n = std::clamp(int(r * 99 + 1), 1, 99);
    txtHostName->setText(player + QString::number(n));

    settings.HostSessionName = txtSessionName->text();
    settings.HostPlayerName = player;
    platform::yieldToEvents();
    if (!self)
        return;

    auto failed = [&](HResult code) {
        busy.restore();
        Frame_Wait->hide();
        m_ctx.dialogs.inform(isVisible() ? this : nullptr, createErrorText(code));
    };

    dp.sessionAddress.clear();
    createService(dp);
    // The port setting names the port the hosted session listens on.
    dp.service->setHostPort(hostingPortFromSetting(currentPortText()));
    initConnection(dp, m_ctx.dialogs, 0, 1);
    if (!self)
        return;

    const QString faults = hostFormFaults();
    if (!faults.isEmpty()) {
        // The pointer goes back to normal before the box, not after it.
        busy.restore();
        Frame_Wait->hide();
        m_ctx.dialogs.inform(isVisible() ? this : nullptr, faults);
        return;
    }

    if (!dp.service) {
        failed(kErrFail);
        return;
    }
    const QString sessionName = txtSessionName->text();
    dp.chosenSession = SessionService::createSessionData();
    dp.chosenSession.guidApplication = kZandleApplicationGuid;
    dp.chosenSession.maxPlayers = qint32(roundedLeadingNumber(txtMaxPlayers->text()));
    dp.chosenSession.sessionName = sessionName;
    dp.chosenSession.password = txtPassword->text();
    dp.chosenSession.flags = 8192;

    if (const HResult opened = dp.service->open(dp.chosenSession, kOpenCreate); opened != kOk) {
        failed(opened);
        return;
    }

    if (const HResult created = CreateHostPlayer(); created != kOk) {
        failed(created);
        return;
    }

    const bool lan = GScale_0->isChecked();
    // The game's ports on the router now belong to the session: leaving or
    // exiting gives them back. A taken port made the session listen elsewhere.
    if (!lan && m_router)
        m_router->setTcpPort(dp.service->listeningPort());
    dp.routerPorts = lan ? nullptr : std::move(m_router);

    if (!lan && Check1->isChecked() && m_ctx.gameList) {
        // Announced again while the game stays listed and open, so that the
        // list keeps it; a host that vanishes drops off by itself.
        ConnectionState* state = &dp;
        m_ctx.gameList->announceWhileListed(sessionName, currentPortText(), [state] {
            return state->onPublicList && state->service && state->service->isOpen() && state->service->isHost();
        });
        dp.onPublicList = true;
    } else {
        dp.onPublicList = false;
    }

    Frame_Wait->hide();
    hide();

    const HostedSession hosted{player, txtIP->text(), lan};
    if (m_ctx.sessionHosted)
        m_ctx.sessionHosted(hosted);
    busy.restore();
    if (self)
        accept();
}

}  // namespace zandle::lobby
