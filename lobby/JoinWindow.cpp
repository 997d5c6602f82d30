#include "lobby/JoinWindow.h"

#include "lobby/PublicGameList.h"
#include "lobby/SessionProbe.h"
#include "platform/session/Wire.h"
#include "lobby/SessionSearch.h"
#include "platform/core/EventPump.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "scores/Settings.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>

#include <cmath>

namespace zandle::lobby {

using namespace platform::session;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kCr = QStringLiteral("\r");

QString noGamesText()
{
    return QStringLiteral("There are no games listed on the Zandle Public Game List.") + kCrLf
           + QStringLiteral("In order for games to appear here, someone must have recently created a 'public' "
                            "internet game.")
           + kCrLf
           + QStringLiteral("If you were expecting a game to be found here, please try refreshing every 15 seconds "
                            "or so.")
           + kCrLf + kCrLf
           + QStringLiteral("Alternatively, you could also try specifying their IP address if you know what it is.");
}

// "Error in frmJoin:<where>", the description, then the number and the description again.
QString errorBoxText(const QString& where, HResult code)
{
    const QString description = errorDescription(code);
    return QStringLiteral("Error in frmJoin:") + where + kCr + description + kCr + kCr + QStringLiteral("Error #")
           + QString::number(code) + QStringLiteral(" : ") + description;
}

// The log line of a service reset after E_FAIL.
QString resetLogLine()
{
    return QStringLiteral("Automation Error ") + QString::number(kErrFail)
           + QStringLiteral(" (Resetting the session service)");
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

QListWidget* makeList(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(geometry);
    return list;
}

}  // namespace

JoinWindow::JoinWindow(JoinWindowContext context, QWidget* parent)
    : QDialog(parent), m_ctx(std::move(context)), m_gameList(m_ctx.gameList)
{
    setObjectName(QStringLiteral("frmJoin"));
    setWindowTitle(QStringLiteral("Join a Zandle Session"));
    buildControls();

    // Load.
    setFixedSize(kNarrowWidth, kHeight);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - kNarrowWidth) / 2, area.y() + (area.height() - kHeight) / 2);
    }
    Frame_Wait->hide();
    Frame_Wait->move(0, Frame_Wait->y());
    txtNickName->setText(m_ctx.settings.JoinPlayerName);
    m_ctx.dp.sessionAddress.clear();
    txtPassword->setEnabled(false);
    lblPassword->setEnabled(false);
    m_ctx.dp.onPublicList = false;
    m_noGamesNoticeShown = false;
    m_log.clear();
    ELog->clear();

    if (m_gameList) {
        m_gameList->setBoxOwner(this);
        m_gameList->setBeforeErrorBox([this] {
            setBusy(false);
            hideWait();
        });
        connect(m_gameList, &PublicGameList::logAppended, this, [this](const QString& text) {
            m_log += text;
            ELog->moveCursor(QTextCursor::End);
            ELog->insertPlainText(QString(text).replace(kCrLf, QStringLiteral("\n")));
            ELog->moveCursor(QTextCursor::End);
        });
        connect(m_gameList, &PublicGameList::responseStored, this,
                [this](const QString& text) { TempText->setText(text); });
        connect(m_gameList, &PublicGameList::gameListFinished, this,
                [this](bool succeeded) { m_listFailed = !succeeded; });
    }
}

JoinWindow::~JoinWindow()
{
    if (m_gameList) {
        m_gameList->setBeforeErrorBox({});
        m_gameList->setBoxOwner(nullptr);
    }
    setBusy(false);
}

void JoinWindow::buildControls()
{
    Label1_0 = makeLabel(this, "Label1_0", QStringLiteral("Location:"), {8, 10, 86, 20});
    GScale_0 = new QRadioButton(QStringLiteral("LAN"), this);
    GScale_0->setObjectName(QStringLiteral("GScale_0"));
    GScale_0->setGeometry(96, 10, 56, 20);
    GScale_0->setChecked(true);
    GScale_1 = new QRadioButton(QStringLiteral("INTERNET"), this);
    GScale_1->setObjectName(QStringLiteral("GScale_1"));
    GScale_1->setGeometry(154, 10, 96, 20);

    Label1_1 = makeLabel(this, "Label1_1", QStringLiteral("Session Source:"), {8, 38, 86, 40});
    Label1_1->setWordWrap(true);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAccessibleName(QStringLiteral("Game source"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    Frame1->setGeometry(96, 36, 151, 48);
    GSource_0 = new QRadioButton(QStringLiteral("Public List"), Frame1);
    GSource_0->setObjectName(QStringLiteral("GSource_0"));
    GSource_0->setGeometry(8, 4, 137, 20);
    GSource_0->setChecked(true);
    GSource_1 = new QRadioButton(QStringLiteral("Specify IP"), Frame1);
    GSource_1->setObjectName(QStringLiteral("GSource_1"));
    GSource_1->setGeometry(8, 24, 137, 20);
    Label1_1->hide();
    Frame1->hide();

    lblIP = makeLabel(this, "lblIP", QStringLiteral("Specify IP: "), {8, 94, 86, 20});
    txtIP = new QLineEdit(this);
    txtIP->setObjectName(QStringLiteral("txtIP"));
    txtIP->setAccessibleName(QStringLiteral("Specify IP"));
    txtIP->setGeometry(96, 92, 151, 24);
    lblIP->hide();
    txtIP->hide();

    Command1 = new QPushButton(QStringLiteral("Refresh Sessions List"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(8, 124, 239, 28);

    lblSessions = makeLabel(this, "Label3", QStringLiteral("Current Sessions:"), {8, 158, 239, 18});
    lstSessions = makeList(this, "lstSessions", {8, 178, 239, 120});
    lstSessions->setAccessibleName(QStringLiteral("Current Sessions"));

    lblNickName = makeLabel(this, "Label4", QStringLiteral("Player Name:"), {8, 310, 86, 22});
    txtNickName = new QLineEdit(QStringLiteral("Name"), this);
    txtNickName->setObjectName(QStringLiteral("txtNickName"));
    txtNickName->setAccessibleName(QStringLiteral("Player Name"));
    // No longer than the session keeps a player's name.
    txtNickName->setMaxLength(platform::session::wire::kMaxNameChars);
    txtNickName->setGeometry(96, 308, 151, 24);
    txtNickName->installEventFilter(this);

    lblRealName = makeLabel(this, "Label5", QStringLiteral("Real Name:"), {8, 310, 86, 22});
    txtRealName = new QLineEdit(this);
    txtRealName->setObjectName(QStringLiteral("txtRealName"));
    txtRealName->setAccessibleName(QStringLiteral("Real Name"));
    txtRealName->setGeometry(96, 308, 151, 24);
    lblRealName->hide();
    txtRealName->hide();

    lblPassword = makeLabel(this, "lblPassword", QStringLiteral("Password:"), {8, 342, 86, 22});
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setAccessibleName(QStringLiteral("Password"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setGeometry(96, 340, 151, 24);

    cmdDoneJoin = new QPushButton(QStringLiteral("OK"), this);
    cmdDoneJoin->setObjectName(QStringLiteral("cmdDoneJoin"));
    cmdDoneJoin->setGeometry(24, 376, 96, 28);
    cmdExit = new QPushButton(QStringLiteral("Cancel"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(135, 376, 96, 28);

    // Covers the two buttons while shown.
    Frame_Wait = new QGroupBox(QStringLiteral("Please wait..."), this);
    Frame_Wait->setObjectName(QStringLiteral("Frame_Wait"));
    Frame_Wait->setGeometry(4, 366, kNarrowWidth - 8, 44);
    Frame_Wait->setAutoFillBackground(true);
    Capt = makeLabel(Frame_Wait, "Capt", QString(), {10, 20, kNarrowWidth - 28, 20});

    // Diagnostics panel.
    auto* edge = new QFrame(this);
    edge->setObjectName(QStringLiteral("PanelEdge"));
    edge->setFrameShape(QFrame::VLine);
    edge->setFrameShadow(QFrame::Sunken);
    edge->setGeometry(kNarrowWidth, 4, 4, kHeight - 8);
    const int x = 264;
    const int w = kWideWidth - x - 8;
    const int half = (w - 8) / 2;
    Label2 = makeLabel(this, "Label2", QStringLiteral("Diagnostics - Event Log"), {x, 10, w, 20});
    QFont heading = Label2->font();
    heading.setBold(true);
    Label2->setFont(heading);
    ELog = new QPlainTextEdit(this);
    ELog->setObjectName(QStringLiteral("ELog"));
    ELog->setAccessibleName(QStringLiteral("Diagnostics - Event Log"));
    ELog->setReadOnly(true);
    ELog->setLineWrapMode(QPlainTextEdit::NoWrap);
    ELog->setGeometry(x, 32, w, 150);
    makeLabel(this, "Label6", QStringLiteral("Public list hosts:"), {x, 188, half, 18});
    IP_MasterList = makeList(this, "IP_MasterList", {x, 206, half, 70});
    IP_MasterList->setAccessibleName(QStringLiteral("Public list hosts"));
    makeLabel(this, "Label7", QStringLiteral("Search under way:"), {x + half + 8, 188, half, 18});
    SessName_TempList = makeList(this, "SessName_TempList", {x + half + 8, 206, half, 70});
    SessName_TempList->setAccessibleName(QStringLiteral("Search under way"));
    makeLabel(this, "Label8", QStringLiteral("Row addresses:"), {x, 282, half, 18});
    IP_SessionList = makeList(this, "IP_SessionList", {x, 300, half, 70});
    IP_SessionList->setAccessibleName(QStringLiteral("Row addresses"));
    makeLabel(this, "Label9", QStringLiteral("Row session ids:"), {x + half + 8, 282, half, 18});
    SessGUID = makeList(this, "SessGUID", {x + half + 8, 300, half, 70});
    SessGUID->setAccessibleName(QStringLiteral("Row session ids"));
    makeLabel(this, "Label10", QStringLiteral("Last answer:"), {x, 380, 80, 24});
    TempText = new QLineEdit(this);
    TempText->setObjectName(QStringLiteral("TempText"));
    TempText->setAccessibleName(QStringLiteral("Last answer"));
    TempText->setReadOnly(true);
    TempText->setGeometry(x + 80, 380, w - 80, 24);

    connect(GScale_0, &QRadioButton::clicked, this, [this] { GScaleClick(0); });
    connect(GScale_1, &QRadioButton::clicked, this, [this] { GScaleClick(1); });
    connect(GSource_0, &QRadioButton::clicked, this, [this] { GSourceClick(0); });
    connect(GSource_1, &QRadioButton::clicked, this, [this] { GSourceClick(1); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1Click(); });
    connect(lstSessions, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { lstSessionsClick(lstSessions->row(item)); });
    connect(cmdDoneJoin, &QPushButton::clicked, this, [this] { cmdDoneJoinClick(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExitClick(); });
    cmdDoneJoin->setAutoDefault(false);
    cmdExit->setAutoDefault(false);
    Command1->setAutoDefault(false);
}

// ---- Small helpers -----------------------------------------------------------

void JoinWindow::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void JoinWindow::showWait(const QString& caption)
{
    Capt->setText(caption);
    Frame_Wait->show();
    Frame_Wait->raise();
}

void JoinWindow::hideWait()
{
    Frame_Wait->hide();
}

void JoinWindow::playClick()
{
    m_ctx.sound.effect(QStringLiteral("Wave6.wav"), 3, 0, platform::WhenOff::Silent);
}

void JoinWindow::box(const QString& text)
{
    m_ctx.dialogs.inform(this, text, QString::fromLatin1(platform::kProgramTitle));
}

bool JoinWindow::internetSelected() const
{
    return GScale_1->isChecked();
}

bool JoinWindow::publicListSelected() const
{
    return internetSelected() && GSource_0->isChecked();
}

bool JoinWindow::specifyIpSelected() const
{
    return internetSelected() && GSource_1->isChecked();
}

bool JoinWindow::diagnosticsShown() const
{
    return width() >= kWideWidth;
}

std::function<bool()> JoinWindow::abandonTest() const
{
    QPointer<const JoinWindow> self(this);
    return [self] { return !self || self->m_closing; };
}

void JoinWindow::Log(const QString& line)
{
    m_log += line + kCrLf;
    ELog->moveCursor(QTextCursor::End);
    ELog->insertPlainText(line + QLatin1Char('\n'));
    ELog->moveCursor(QTextCursor::End);
    ELog->verticalScrollBar()->setValue(ELog->verticalScrollBar()->maximum());
}

void JoinWindow::done(int result)
{
    // Every wait of the window ends with it.
    m_closing = true;
    setBusy(false);
    QDialog::done(result);
}

// ---- Options and the name box ------------------------------------------------

void JoinWindow::GScaleClick(int index)
{
    lstSessions->clear();
    m_sessionChosen = false;
    if (index == 0) {
        Label1_1->hide();
        Frame1->hide();
        lblIP->hide();
        txtIP->hide();
    } else {
        Label1_1->show();
        Frame1->show();
        lblIP->hide();
        txtIP->hide();
        if (GSource_1->isChecked()) {
            lblIP->show();
            txtIP->show();
        }
    }
}

void JoinWindow::GSourceClick(int index)
{
    lstSessions->clear();
    m_sessionChosen = false;
    lblIP->setVisible(index == 1);
    txtIP->setVisible(index == 1);
}

bool JoinWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtNickName && event->type() == QEvent::FocusOut)
        nickNameLeft();
    return QDialog::eventFilter(watched, event);
}

void JoinWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    // The menu turned the busy pointer on before opening the window.
    if (!m_busy)
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

void JoinWindow::nickNameLeft()
{
    if (txtNickName->text() != QLatin1String("vexor"))
        return;
    setFixedSize(kWideWidth, kHeight);
    txtNickName->setText(m_ctx.settings.JoinPlayerName);
}

// ---- Refresh -------------------------------------------------------------------

void JoinWindow::Command1Click()
{
    if (m_searching || m_joining)
        return;
    playClick();
    if (specifyIpSelected() && txtIP->text().isEmpty()) {
        box(QStringLiteral("Please enter an IP number if specifying an IP to connect to."));
        return;
    }
    if (lanSelected())
        Log(QStringLiteral("Refresh Sessions (LAN)"));
    else if (publicListSelected())
        Log(QStringLiteral("Refresh Sessions (Public List)"));
    else
        Log(QStringLiteral("Refresh Sessions (") + txtIP->text() + QLatin1Char(')'));

    QPointer<JoinWindow> self(this);
    m_searching = true;
    showWait(QStringLiteral("Looking for Zandle Session(s)..."));
    platform::yieldToEvents();
    if (!self)
        return;
    setBusy(true);
    lstSessions->clear();
    IP_SessionList->clear();
    SessGUID->clear();
    // A refresh forgets the session taken by an earlier second look.
    m_sessionChosen = false;

    if (publicListSelected()) {
        if (!refreshFromPublicList() || !self)
            return;
    } else {
        m_ctx.dp.sessionAddress = specifyIpSelected() ? txtIP->text() : QString();
        searchSessions(specifyIpSelected() ? SearchSource::TypedAddress : SearchSource::LocalNetwork,
                       {m_ctx.dp.sessionAddress});
        if (!self)
            return;
    }
    lstSessions->setFocus();
    setBusy(false);
    hideWait();
    m_searching = false;
}

bool JoinWindow::refreshFromPublicList()
{
    QPointer<JoinWindow> self(this);
    bool listed = false;
    if (m_gameList) {
        m_listFailed = false;
        m_gameList->requestGameList();
        const QPointer<PublicGameList> client = m_gameList;
        const bool ready =
            platform::waitUntil([client] { return !client || client->gameListReady(); }, abandonTest());
        if (!self)
            return false;
        if (!ready || m_closing) {
            setBusy(false);
            m_searching = false;
            return false;
        }
        IP_MasterList->clear();
        if (client)
            IP_MasterList->addItems(client->hosts());
        listed = IP_MasterList->count() > 0;
    }
    if (!listed) {
        setBusy(false);
        Log(QStringLiteral("No sessions found."));
        hideWait();
        // After a failed request the client has already shown its box.
        if (!m_noGamesNoticeShown && !m_listFailed) {
            m_noGamesNoticeShown = true;
            box(noGamesText());
        }
        if (self)
            m_searching = false;
        return false;
    }

    // The count is taken once; every listed host is searched at the same time.
    QStringList hosts;
    const int count = IP_MasterList->count();
    for (int i = 0; i < count; ++i)
        hosts << IP_MasterList->item(i)->text();
    m_multiEnumDone = false;
    searchSessions(SearchSource::PublicList, hosts);
    if (!self)
        return false;
    if (m_closing) {
        setBusy(false);
        m_searching = false;
        return false;
    }
    return true;
}

// ---- The search ------------------------------------------------------------------

QString JoinWindow::procedureName(SearchSource source)
{
    switch (source) {
    case SearchSource::LocalNetwork:
    case SearchSource::TypedAddress:
        return QStringLiteral("EnumSessions");
    case SearchSource::PublicList:
        return QStringLiteral("EnumSessionsMulti");
    case SearchSource::ChosenRow:
        break;
    }
    return QStringLiteral("EnumSessionsSilent");
}

void JoinWindow::searchFailed(const QString& procedure, HResult code)
{
    Log(procedure + QStringLiteral(": ERROR - ") + QString::number(code));
    box(errorBoxText(procedure, code));
}

void JoinWindow::placeFailed(SearchSource source, const QString& host, HResult code)
{
    const QString P = procedureName(source);
    if (code == kErrFail)
        return;
    switch (source) {
    case SearchSource::LocalNetwork:
    case SearchSource::TypedAddress:
        if (code == kErrUnexpected) {
            Log(QStringLiteral("EnumSessions: ERROR - Could not locate IP"));
            box(QStringLiteral("Unable to locate IP address.  Please be sure it is correct."));
        } else if (code == kErrInvalidParams) {
            Log(QStringLiteral("EnumSessions: ERROR - Invalid IP"));
            box(QStringLiteral("The IP address entered is not valid.  Please be sure it is correct."));
        } else {
            searchFailed(P, code);
        }
        return;
    case SearchSource::PublicList:
        if (code == kErrUnexpected)
            reportDeadHost(host);
        else if (code != kErrInvalidParams)
            searchFailed(P, code);
        return;
    case SearchSource::ChosenRow:
        setBusy(false);
        if (code == kErrUnexpected) {
            Log(QStringLiteral("EnumSessionsSilent: Could not locate IP Address"));
            box(QStringLiteral("Could not locate IP Address."));
        } else if (code != kErrInvalidParams) {
            searchFailed(P, code);
        }
        return;
    }
}

void JoinWindow::reportDeadHost(const QString& host)
{
    if (!m_gameList)
        return;
    Log(QStringLiteral("EnumSessionsMulti: No answer from ") + host + QStringLiteral(", reported to the list"));
    m_gameList->dropHost(host);
}

bool JoinWindow::rowListsSession(const QString& guid) const
{
    for (int i = 0; i < SessGUID->count(); ++i)
        if (SessGUID->item(i)->text() == guid)
            return true;
    return false;
}

void JoinWindow::searchSessions(SearchSource source, const QStringList& addresses, int row)
{
    const QString P = procedureName(source);
    QPointer<JoinWindow> self(this);
    struct DoneOnExit {
        QPointer<JoinWindow> window;
        bool publicList;
        ~DoneOnExit()
        {
            if (window && publicList)
                window->m_multiEnumDone = true;
        }
    } doneOnExit{self, source == SearchSource::PublicList};

    setBusy(true);
    createService(m_ctx.dp);
    if (source != SearchSource::ChosenRow)
        SessName_TempList->clear();

    // Only a typed address is searched on its own port; every other search
    // goes to the game's port.
    QList<NetAddress> places;
    QStringList hosts;
    for (const QString& address : addresses) {
        const search::SplitAddress split = search::splitAddress(address);
        hosts << split.host;
        const bool fullText = source == SearchSource::LocalNetwork || source == SearchSource::TypedAddress;
        Log(P + QStringLiteral(": IP=") + (fullText ? address : split.host));
        const qint32 port = source == SearchSource::TypedAddress ? search::leadingNumber(split.portText) : 0;
        places << SessionService::createINetAddress(split.host, port);
        if (source == SearchSource::ChosenRow) {
            // The join goes through the program's own service: set it up for this address.
            m_ctx.dp.sessionAddress = split.host;
            initConnection(m_ctx.dp, m_ctx.dialogs, 0, 2);
            if (!self)
                return;
        }
        Log(P + QStringLiteral(": InitAddress"));
        Log(P + QStringLiteral(": Creating Session Data..."));
        Log(P + QStringLiteral(": Setting GUID..."));
        Log(P + QStringLiteral(": Enumerate..."));
    }
    if (source == SearchSource::ChosenRow) {
        m_ctx.dp.chosenSession = SessionService::createSessionData();
        m_ctx.dp.chosenSession.guidApplication = kZandleApplicationGuid;
    }

    // Every place at the same time: a dead host costs no more than the wait.
    const bool localNetwork = places.size() == 1 && places.first().isNone();
    SessionProbe probe(m_ctx.dp.serviceOptions);
    probe.start(places, kZandleApplicationGuid, localNetwork ? m_ctx.lanPauseMs : m_ctx.dp.serviceOptions.enumWaitMs);
    if (!self)
        return;
    const bool finished = platform::waitUntil([&probe] { return probe.isFinished(); }, abandonTest());
    if (!self || !finished || m_closing)
        return;

    for (qsizetype i = 0; i < places.size(); ++i) {
        const ProbeOutcome& outcome = probe.outcomes().at(i);
        if (outcome.error != kOk) {
            placeFailed(source, hosts.at(i), outcome.error);
            if (!self)
                return;
            continue;
        }
        if (source == SearchSource::ChosenRow) {
            takeChosenSession(outcome.sessions, row);
            return;
        }
        if (outcome.sessions.isEmpty()) {
            Log(P + QStringLiteral(": No session found."));
            // A listed host that does not answer is gone: the list checks it and drops it.
            if (source == SearchSource::PublicList)
                reportDeadHost(hosts.at(i));
            continue;
        }
        for (const SessionData& item : outcome.sessions) {
            const QString guid = search::guidText(item.guidInstance);
            if (rowListsSession(guid))
                continue;
            const QString rowText = search::sessionRowText(item.sessionName, item.currentPlayers, item.maxPlayers);
            SessName_TempList->addItem(rowText);
            Log(P + QStringLiteral(": Found Session '") + item.sessionName + QLatin1Char('\''));
            lstSessions->addItem(rowText);
            IP_SessionList->addItem(addresses.at(i));
            SessGUID->addItem(guid);
        }
    }
}

void JoinWindow::takeChosenSession(const QList<SessionData>& found, int row)
{
    const QString P = procedureName(SearchSource::ChosenRow);
    // Several sessions may answer at one address (or on the local network):
    // take the one the clicked row lists, never just the first answer.
    const SessionData* match = nullptr;
    const QString wanted = row >= 0 && row < SessGUID->count() ? SessGUID->item(row)->text() : QString();
    for (const SessionData& candidate : found) {
        if (wanted.isEmpty() || search::guidText(candidate.guidInstance) == wanted) {
            match = &candidate;
            break;
        }
    }
    if (!match) {
        Log(P + QStringLiteral(": No session found."));
        setBusy(false);
        m_ctx.dp.chosenSession = SessionData{};
        box(QStringLiteral("This session appears to be gone now.  Please refresh your search!"));
        return;
    }
    Log(QStringLiteral("Session Chosen: Retrieving Session Info..."));
    m_ctx.dp.chosenSession = *match;
    Log(QStringLiteral("Session OK: ") + match->sessionName);
    Log(QStringLiteral("Session OK: ") + search::guidText(match->guidInstance));
    const bool password = (m_ctx.dp.chosenSession.flags & kSessionPasswordRequired) != 0;
    if (password)
        Log(QStringLiteral("Session Chosen: *Password Required*"));
    txtPassword->setEnabled(password);
    lblPassword->setEnabled(password);
    setBusy(false);
}

// ---- Choosing a session ----------------------------------------------------------

void JoinWindow::lstSessionsClick(int row)
{
    if (m_searching || m_joining || row < 0 || row >= lstSessions->count())
        return;
    QPointer<JoinWindow> self(this);
    m_searching = true;
    showWait(QStringLiteral("Requesting session settings..."));
    platform::yieldToEvents();
    if (!self)
        return;
    setBusy(true);
    Log(QStringLiteral("Session Chosen..."));
    // The address the row was found at (a typed address keeps its port text;
    // the second look cuts it off).
    m_ctx.dp.sessionAddress = lanSelected() || row >= IP_SessionList->count() ? QString()
                                                                                : IP_SessionList->item(row)->text();
    searchSessions(SearchSource::ChosenRow, {m_ctx.dp.sessionAddress}, row);
    if (!self)
        return;
    platform::yieldToEvents();
    if (!self)
        return;
    m_sessionChosen = !m_ctx.dp.chosenSession.guidInstance.isNull();
    setBusy(false);
    hideWait();
    m_searching = false;
}

// ---- Joining ------------------------------------------------------------------------

QString JoinWindow::joinFormFaults() const
{
    QString lines;
    const QString name = txtNickName->text();
    if (name.isEmpty())
        lines += QStringLiteral("Please enter a Player Name.") + kCr;
    if (name.toLower() == QLatin1String("name"))
        lines += QStringLiteral("Please enter a Player Name.") + kCr;
    if (txtPassword->isEnabled() && txtPassword->text().isEmpty())
        lines += QStringLiteral("The Session selected requires a password.") + kCr;
    if (lines.isEmpty())
        return {};
    return QStringLiteral("Please correct the following areas:") + kCr + kCr + lines;
}

bool JoinWindow::ValidateJoin()
{
    const QString faults = joinFormFaults();
    if (faults.isEmpty())
        return true;
    box(faults);
    return false;
}

HResult JoinWindow::CreateJoinPlayer()
{
    m_ctx.dp.formalName = txtRealName->text();
    m_ctx.dp.playerName = txtNickName->text();
    if (!m_ctx.dp.service)
        return kErrFail;
    const Result<PlayerId> id = m_ctx.dp.service->createPlayer(m_ctx.dp.playerName, m_ctx.dp.formalName);
    if (!id)
        return id.error();
    m_ctx.dp.myPlayerId = *id;
    return kOk;
}

void JoinWindow::cmdDoneJoinClick()
{
    if (m_busy || m_searching || m_joining)
        return;
    QPointer<JoinWindow> self(this);
    struct JoiningScope {
        QPointer<JoinWindow> window;
        ~JoiningScope()
        {
            if (window)
                window->m_joining = false;
        }
    } joiningScope{self};
    m_joining = true;
    showWait(QStringLiteral("Joining session..."));
    playClick();
    setBusy(true);

    if (!m_sessionChosen) {
        box(QStringLiteral("Please click on the session you want to join."));
        if (self)
            setBusy(false);
        return;
    }
    const QListWidgetItem* selected = lstSessions->currentItem();
    Log(QStringLiteral("Attempting to join: '") + (selected ? selected->text() : QString()) + QLatin1Char('\''));

    QString name = txtNickName->text();
    if (!name.isEmpty()) {
        name[0] = name.at(0).toUpper();
        txtNickName->setText(name);
    }
    const double r = m_ctx.random ? m_ctx.random() : QRandomGenerator::global()->generateDouble();
    txtRealName->setText(name + QString::number(int(std::floor(r * 99 + 1))));
    m_ctx.settings.JoinPlayerName = name;
    platform::yieldToEvents();
    if (!self)
        return;

    SessionData& chosen = m_ctx.dp.chosenSession;
    if (chosen.maxPlayers > 0 && chosen.currentPlayers >= chosen.maxPlayers) {
        setBusy(false);
        hideWait();
        box(QStringLiteral("The session is full."));
        return;
    }
    if (chosen.flags & kSessionJoinDisabled) {
        setBusy(false);
        hideWait();
        box(QStringLiteral("The session is not accepting any more players."));
        return;
    }
    if (!ValidateJoin()) {
        if (!self)
            return;
        setBusy(false);
        hideWait();
        return;
    }

    chosen.password = txtPassword->text();
    const HResult opened = m_ctx.dp.service ? m_ctx.dp.service->open(chosen, kOpenJoin) : kErrFail;
    if (!self)
        return;
    if (opened != kOk) {
        joinFailed(opened);
        return;
    }
    const HResult created = CreateJoinPlayer();
    if (!self)
        return;
    if (created != kOk) {
        // Without a player the session is of no use; leave it so that another
        // attempt starts clean.
        if (m_ctx.dp.service)
            m_ctx.dp.service->close();
        joinFailed(created);
        return;
    }

    hide();
    hideWait();
    if (m_ctx.sessionJoined)
        m_ctx.sessionJoined(JoinedSession{name});
    if (!self)
        return;
    setBusy(false);
    accept();
}

void JoinWindow::joinFailed(HResult code)
{
    QPointer<JoinWindow> self(this);
    setBusy(false);
    hideWait();
    switch (code) {
    case kErrFail:
        Log(resetLogLine());
        setBusy(true);
        initConnection(m_ctx.dp, m_ctx.dialogs, 0, 3);
        if (!self)
            return;
        platform::yieldToEvents();
        if (!self)
            return;
        setBusy(false);
        box(QStringLiteral("An error has occured while trying to join the session. Please refresh the list and try "
                           "again."));
        return;
    case kErrNoSessions:
        box(QStringLiteral("This session appears to be gone now.  Please refresh your search!"));
        return;
    case kErrInvalidPassword:
        if (txtPassword->isEnabled()) {
            Log(QStringLiteral("Join failed... password incorrect"));
            box(QStringLiteral("The password entered is incorrect."));
        } else {
            Log(QStringLiteral("Join failed... password required?"));
            box(QStringLiteral("Join Session Failed."));
        }
        return;
    case kErrInvalidParams:
        Log(QStringLiteral("Could not locate IP"));
        box(QStringLiteral("There was a problem locating the IP entered.  Please correct the IP address."));
        return;
    case kErrSessionFull:
        // Filled up between the second look and the join.
        box(QStringLiteral("The session is full."));
        return;
    case kErrJoinDisabled:
        box(QStringLiteral("The session is not accepting any more players."));
        return;
    default:
        Log(QStringLiteral("Error encountered: ") + QString::number(code));
        box(errorBoxText(QStringLiteral("Join Session"), code));
        return;
    }
}

void JoinWindow::cmdExitClick()
{
    QPointer<JoinWindow> self(this);
    setBusy(true);
    platform::yieldToEvents();
    if (!self)
        return;
    hideWait();
    playClick();
    setBusy(false);
    reject();
}

}  // namespace zandle::lobby
