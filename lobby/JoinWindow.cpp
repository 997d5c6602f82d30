/*
 * The join dialog as widgets: the user picks the local network, a typed address or the public game
 * list, refreshes the sessions, clicks a row for a second look at its session, then joins it. Each
 * operation runs inside its click handler and spins the event loop through yieldToEvents and
 * waitUntil, so after every wait it re-checks a QPointer to itself and m_closing, because the
 * window may be closed or deleted meanwhile. m_searching and m_joining allow one operation at a
 * time, and m_busy pairs each override-cursor push with exactly one restore. Three lists filled
 * together (row text, row address, row session id) share indexes, and the connection's
 * sessionAddress and chosenSession carry the second look's result into the join.
 */
#include "lobby/JoinWindow.h"

#include "lobby/PublicGameList.h"
#include "lobby/SessionProbe.h"
#include "platform/session/Wire.h"
#include "lobby/SessionSearch.h"
#include "platform/core/EventPump.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "settings/Settings.h"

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

// Log lines and the no-games box end lines with CR LF; the error boxes and the form-problem box
// separate lines with a lone CR.
const QString kCrLf = QStringLiteral("\r\n");
const QString kCr = QStringLiteral("\r");

// Shown at most once per window, and only when the public list gave no hosts without its request
// having failed.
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
    // Computed once and used twice: errorBoxText("Join Session", code) gives "Error in
    // frmJoin:Join Session", CR, the description, two CRs, then "Error #<code> : <description>".
    const QString description = errorDescription(code);
    return QStringLiteral("Error in frmJoin:") + where + kCr + description + kCr + kCr + QStringLiteral("Error #")
           + QString::number(code) + QStringLiteral(" : ") + description;
}

// The log line of a service reset after E_FAIL.
QString resetLogLine()
{
    // Logged by joinFailed just before it re-runs initConnection after kErrFail.
    return QStringLiteral("Automation Error ") + QString::number(kErrFail)
           + QStringLiteral(" (Resetting the session service)");
}

// The parent widget owns the new label through Qt's parent-child deletion, so no caller deletes
// it.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

// Same ownership as makeLabel: the list is deleted with its parent.
QListWidget* makeList(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(geometry);
    return list;
}

}  // namespace

// m_gameList is copied from the context and may be null; every later use checks it first.
JoinWindow::JoinWindow(JoinWindowContext context, QWidget* parent)
    : QDialog(parent), m_ctx(std::move(context)), m_gameList(m_ctx.gameList)
{
    setObjectName(QStringLiteral("frmJoin"));
    setWindowTitle(QStringLiteral("Join a Zandle Session"));
    buildControls();

    // Load.
    setFixedSize(kNarrowWidth, kHeight);
    // Centres the narrow window on the parent's screen, or on the primary screen without a parent;
    // with no screen at all the position is left to Qt.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - kNarrowWidth) / 2, area.y() + (area.height() - kHeight) / 2);
    }
    // The wait panel starts hidden and is moved to the left edge at the same height, where it
    // covers OK and Cancel once shown.
    m_waitPanel->hide();
    m_waitPanel->move(0, m_waitPanel->y());
    // Replaces the "Name" placeholder that buildControls put in the box with the name saved by the
    // last join.
    m_playerNameEdit->setText(m_ctx.settings.joinPlayerName);
    // No address survives from before the window opened; each refresh or row click sets its own.
    m_ctx.connection.sessionAddress.clear();
    // The password box stays disabled until a second look finds a session whose flags demand a
    // password; joinFormFaults only checks the password while the box is enabled.
    m_passwordEdit->setEnabled(false);
    m_passwordLabel->setEnabled(false);
    m_ctx.connection.onPublicList = false;
    m_noGamesNoticeShown = false;
    m_log.clear();
    m_eventLogView->clear();

    if (m_gameList) {
        m_gameList->setBoxOwner(this);
        // Before the client shows its own error box, the busy pointer is released and the wait
        // panel hidden, so the box is not shown under them.
        m_gameList->setBeforeErrorBox([this] {
            setBusy(false);
            hideWait();
        });
        // The client's text already ends its lines with CR LF: it goes into m_log as it is, and
        // into the view with plain newlines.
        connect(m_gameList, &PublicGameList::logAppended, this, [this](const QString& text) {
            m_log += text;
            m_eventLogView->moveCursor(QTextCursor::End);
            m_eventLogView->insertPlainText(QString(text).replace(kCrLf, QStringLiteral("\n")));
            m_eventLogView->moveCursor(QTextCursor::End);
        });
        connect(m_gameList, &PublicGameList::responseStored, this,
                [this](const QString& text) { m_lastAnswerEdit->setText(text); });
        // Read by refreshFromPublicList so the no-games box is not shown on top of the box the
        // client already showed for a failed request.
        connect(m_gameList, &PublicGameList::gameListFinished, this,
                [this](bool succeeded) { m_listFailed = !succeeded; });
    }
}

// The callback captures this, so it and the box owner are cleared before the window goes away;
// setBusy(false) pops an override cursor this window may still have pushed.
JoinWindow::~JoinWindow()
{
    if (m_gameList) {
        m_gameList->setBeforeErrorBox({});
        m_gameList->setBoxOwner(nullptr);
    }
    setBusy(false);
}

// Places every control at a fixed pixel position. The form lies left of kNarrowWidth; the
// diagnostics column lies to its right and is only visible once the window has been widened to
// kWideWidth.
void JoinWindow::buildControls()
{
    m_networkLabel = makeLabel(this, "Label1_0", QStringLiteral("Location:"), {8, 10, 86, 20});
    m_lanButton = new QRadioButton(QStringLiteral("LAN"), this);
    m_lanButton->setObjectName(QStringLiteral("GScale_0"));
    m_lanButton->setGeometry(96, 10, 56, 20);
    m_lanButton->setChecked(true);
    m_internetButton = new QRadioButton(QStringLiteral("INTERNET"), this);
    m_internetButton->setObjectName(QStringLiteral("GScale_1"));
    m_internetButton->setGeometry(154, 10, 96, 20);

    // The source label and frame are shown only while INTERNET is checked (see chooseNetwork).
    m_sourceLabel = makeLabel(this, "Label1_1", QStringLiteral("Session Source:"), {8, 38, 86, 40});
    m_sourceLabel->setWordWrap(true);
    m_sourceFrame = new QFrame(this);
    m_sourceFrame->setObjectName(QStringLiteral("Frame1"));
    m_sourceFrame->setAccessibleName(QStringLiteral("Game source"));
    m_sourceFrame->setFrameShape(QFrame::StyledPanel);
    m_sourceFrame->setGeometry(96, 36, 151, 48);
    m_publicListButton = new QRadioButton(QStringLiteral("Public List"), m_sourceFrame);
    m_publicListButton->setObjectName(QStringLiteral("GSource_0"));
    m_publicListButton->setGeometry(8, 4, 137, 20);
    m_publicListButton->setChecked(true);
    m_typedAddressButton = new QRadioButton(QStringLiteral("Specify IP"), m_sourceFrame);
    m_typedAddressButton->setObjectName(QStringLiteral("GSource_1"));
    m_typedAddressButton->setGeometry(8, 24, 137, 20);
    m_sourceLabel->hide();
    m_sourceFrame->hide();

    // The address box is shown only when INTERNET and Specify IP are both checked.
    m_addressLabel = makeLabel(this, "lblIP", QStringLiteral("Specify IP: "), {8, 94, 86, 20});
    m_addressEdit = new QLineEdit(this);
    m_addressEdit->setObjectName(QStringLiteral("txtIP"));
    m_addressEdit->setAccessibleName(QStringLiteral("Specify IP"));
    m_addressEdit->setGeometry(96, 92, 151, 24);
    m_addressLabel->hide();
    m_addressEdit->hide();

    m_refreshButton = new QPushButton(QStringLiteral("Refresh Sessions List"), this);
    m_refreshButton->setObjectName(QStringLiteral("Command1"));
    m_refreshButton->setGeometry(8, 124, 239, 28);

    m_sessionsLabel = makeLabel(this, "Label3", QStringLiteral("Current Sessions:"), {8, 158, 239, 18});
    m_sessionList = makeList(this, "lstSessions", {8, 178, 239, 120});
    m_sessionList->setAccessibleName(QStringLiteral("Current Sessions"));

    m_playerNameLabel = makeLabel(this, "Label4", QStringLiteral("Player Name:"), {8, 310, 86, 22});
    m_playerNameEdit = new QLineEdit(QStringLiteral("Name"), this);
    m_playerNameEdit->setObjectName(QStringLiteral("txtNickName"));
    m_playerNameEdit->setAccessibleName(QStringLiteral("Player Name"));
    // No longer than the session keeps a player's name.
    m_playerNameEdit->setMaxLength(platform::session::wire::kMaxNameChars);
    m_playerNameEdit->setGeometry(96, 308, 151, 24);
    // The filter catches focus leaving the name box, which calls playerNameLeft.
    m_playerNameEdit->installEventFilter(this);

    // Shares the name box's position but stays hidden; joinChosenSession writes the formal name
    // into it.
    m_realNameLabel = makeLabel(this, "Label5", QStringLiteral("Real Name:"), {8, 310, 86, 22});
    m_realNameEdit = new QLineEdit(this);
    m_realNameEdit->setObjectName(QStringLiteral("txtRealName"));
    m_realNameEdit->setAccessibleName(QStringLiteral("Real Name"));
    m_realNameEdit->setGeometry(96, 308, 151, 24);
    m_realNameLabel->hide();
    m_realNameEdit->hide();

    m_passwordLabel = makeLabel(this, "lblPassword", QStringLiteral("Password:"), {8, 342, 86, 22});
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("txtPassword"));
    m_passwordEdit->setAccessibleName(QStringLiteral("Password"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setGeometry(96, 340, 151, 24);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("cmdDoneJoin"));
    m_okButton->setGeometry(24, 376, 96, 28);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cmdExit"));
    m_cancelButton->setGeometry(135, 376, 96, 28);

    // Covers the two buttons while shown.
    m_waitPanel = new QGroupBox(QStringLiteral("Please wait..."), this);
    m_waitPanel->setObjectName(QStringLiteral("Frame_Wait"));
    // Spans the narrow width less 4 px on each side, starting 10 px above the buttons at 376, so
    // both buttons are hidden under it.
    m_waitPanel->setGeometry(4, 366, kNarrowWidth - 8, 44);
    m_waitPanel->setAutoFillBackground(true);
    m_waitCaption = makeLabel(m_waitPanel, "Capt", QString(), {10, 20, kNarrowWidth - 28, 20});

    // Diagnostics panel.
    auto* edge = new QFrame(this);
    edge->setObjectName(QStringLiteral("PanelEdge"));
    edge->setFrameShape(QFrame::VLine);
    edge->setFrameShadow(QFrame::Sunken);
    edge->setGeometry(kNarrowWidth, 4, 4, kHeight - 8);
    // The diagnostics column starts at x 264 and runs to 8 px short of the wide width; half splits
    // it into two lists with an 8 px gap, rounding down when w - 8 is odd.
    const int x = 264;
    const int w = kWideWidth - x - 8;
    const int half = (w - 8) / 2;
    m_diagnosticsHeading = makeLabel(this, "Label2", QStringLiteral("Diagnostics - Event Log"), {x, 10, w, 20});
    QFont heading = m_diagnosticsHeading->font();
    heading.setBold(true);
    m_diagnosticsHeading->setFont(heading);
    m_eventLogView = new QPlainTextEdit(this);
    m_eventLogView->setObjectName(QStringLiteral("ELog"));
    m_eventLogView->setAccessibleName(QStringLiteral("Diagnostics - Event Log"));
    m_eventLogView->setReadOnly(true);
    m_eventLogView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_eventLogView->setGeometry(x, 32, w, 150);
    makeLabel(this, "Label6", QStringLiteral("Public list hosts:"), {x, 188, half, 18});
    m_publicHostList = makeList(this, "IP_MasterList", {x, 206, half, 70});
    m_publicHostList->setAccessibleName(QStringLiteral("Public list hosts"));
    makeLabel(this, "Label7", QStringLiteral("Search under way:"), {x + half + 8, 188, half, 18});
    m_searchingList = makeList(this, "SessName_TempList", {x + half + 8, 206, half, 70});
    m_searchingList->setAccessibleName(QStringLiteral("Search under way"));
    makeLabel(this, "Label8", QStringLiteral("Row addresses:"), {x, 282, half, 18});
    m_rowAddressList = makeList(this, "IP_SessionList", {x, 300, half, 70});
    m_rowAddressList->setAccessibleName(QStringLiteral("Row addresses"));
    makeLabel(this, "Label9", QStringLiteral("Row session ids:"), {x + half + 8, 282, half, 18});
    m_rowSessionIdList = makeList(this, "SessGUID", {x + half + 8, 300, half, 70});
    m_rowSessionIdList->setAccessibleName(QStringLiteral("Row session ids"));
    makeLabel(this, "Label10", QStringLiteral("Last answer:"), {x, 380, 80, 24});
    m_lastAnswerEdit = new QLineEdit(this);
    m_lastAnswerEdit->setObjectName(QStringLiteral("TempText"));
    m_lastAnswerEdit->setAccessibleName(QStringLiteral("Last answer"));
    m_lastAnswerEdit->setReadOnly(true);
    m_lastAnswerEdit->setGeometry(x + 80, 380, w - 80, 24);

    // The radio buttons pass indexes: 0 is LAN or Public List, 1 is INTERNET or Specify IP.
    connect(m_lanButton, &QRadioButton::clicked, this, [this] { chooseNetwork(0); });
    connect(m_internetButton, &QRadioButton::clicked, this, [this] { chooseNetwork(1); });
    connect(m_publicListButton, &QRadioButton::clicked, this, [this] { chooseSource(0); });
    connect(m_typedAddressButton, &QRadioButton::clicked, this, [this] { chooseSource(1); });
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { refreshSessions(); });
    // The clicked row's index also picks its address and session id from the two hidden lists.
    connect(m_sessionList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseSessionRow(m_sessionList->row(item)); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { joinChosenSession(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    // With no button default or auto-default, pressing Enter in a text box triggers none of the
    // buttons.
    m_okButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);
    m_refreshButton->setAutoDefault(false);
}

// ---- Small helpers -----------------------------------------------------------

void JoinWindow::setBusy(bool busy)
{
    // Returns early on no change, so the override cursor is pushed at most once by this window and
    // only restored if it was pushed.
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
    m_waitCaption->setText(caption);
    m_waitPanel->show();
    // Raised so the panel is drawn above the OK and Cancel buttons it overlaps.
    m_waitPanel->raise();
}

void JoinWindow::hideWait()
{
    m_waitPanel->hide();
}

void JoinWindow::playClick()
{
    m_ctx.sound.play(platform::GameSound::ButtonPressed);
}

void JoinWindow::box(const QString& text)
{
    m_ctx.dialogs.inform(this, text, QString::fromLatin1(platform::kProgramTitle));
}

bool JoinWindow::internetSelected() const
{
    return m_internetButton->isChecked();
}

bool JoinWindow::publicListSelected() const
{
    return internetSelected() && m_publicListButton->isChecked();
}

bool JoinWindow::specifyIpSelected() const
{
    return internetSelected() && m_typedAddressButton->isChecked();
}

bool JoinWindow::diagnosticsShown() const
{
    // True only after playerNameLeft has widened the window.
    return width() >= kWideWidth;
}

// The predicate handed to waitUntil: it becomes true once the window is deleted (the QPointer
// turns null) or done() has set m_closing, so a wait ends early instead of touching a dead window.
std::function<bool()> JoinWindow::abandonTest() const
{
    QPointer<const JoinWindow> self(this);
    return [self] { return !self || self->m_closing; };
}

void JoinWindow::appendLog(const QString& line)
{
    // m_log keeps CR LF endings, while the view gets a plain newline and is scrolled to its last
    // line.
    m_log += line + kCrLf;
    m_eventLogView->moveCursor(QTextCursor::End);
    m_eventLogView->insertPlainText(line + QLatin1Char('\n'));
    m_eventLogView->moveCursor(QTextCursor::End);
    m_eventLogView->verticalScrollBar()->setValue(m_eventLogView->verticalScrollBar()->maximum());
}

void JoinWindow::done(int result)
{
    // Every wait of the window ends with it.
    m_closing = true;
    setBusy(false);
    QDialog::done(result);
}

// ---- Options and the name box ------------------------------------------------

void JoinWindow::chooseNetwork(int index)
{
    // Changing the location drops the shown rows and the chosen session, so a join cannot use a
    // session found under the other setting.
    m_sessionList->clear();
    m_sessionChosen = false;
    if (index == 0) {
        m_sourceLabel->hide();
        m_sourceFrame->hide();
        m_addressLabel->hide();
        m_addressEdit->hide();
    } else {
        m_sourceLabel->show();
        m_sourceFrame->show();
        m_addressLabel->hide();
        m_addressEdit->hide();
        // Under INTERNET the address box shows only when Specify IP was left checked earlier.
        if (m_typedAddressButton->isChecked()) {
            m_addressLabel->show();
            m_addressEdit->show();
        }
    }
}

void JoinWindow::chooseSource(int index)
{
    m_sessionList->clear();
    m_sessionChosen = false;
    // Index 1 (Specify IP) shows the address box; index 0 (Public List) hides it.
    m_addressLabel->setVisible(index == 1);
    m_addressEdit->setVisible(index == 1);
}

bool JoinWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed to the base filter, so focus handling goes on as usual.
    if (watched == m_playerNameEdit && event->type() == QEvent::FocusOut)
        playerNameLeft();
    return QDialog::eventFilter(watched, event);
}

void JoinWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show does this; the loop empties the whole override-cursor stack, not just
    // one entry, unless this window is busy itself.
    if (m_activated)
        return;
    m_activated = true;
    // The menu turned the busy pointer on before opening the window.
    if (!m_busy)
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

void JoinWindow::playerNameLeft()
{
    // Only the exact literal shown triggers it: the window then widens to reveal the diagnostics
    // column, and the name box gets the saved name back.
    if (m_playerNameEdit->text() != QLatin1String("vexor"))
        return;
    setFixedSize(kWideWidth, kHeight);
    m_playerNameEdit->setText(m_ctx.settings.joinPlayerName);
}

// ---- Refresh -------------------------------------------------------------------

void JoinWindow::refreshSessions()
{
    // A refresh is ignored while a search, a second look or a join is under way.
    if (m_searching || m_joining)
        return;
    playClick();
    // Checked before anything changes: the rows, the log and the busy state stay as they were.
    if (specifyIpSelected() && m_addressEdit->text().isEmpty()) {
        box(QStringLiteral("Please enter an IP number if specifying an IP to connect to."));
        return;
    }
    if (lanSelected())
        appendLog(QStringLiteral("Refresh Sessions (LAN)"));
    else if (publicListSelected())
        appendLog(QStringLiteral("Refresh Sessions (Public List)"));
    else
        appendLog(QStringLiteral("Refresh Sessions (") + m_addressEdit->text() + QLatin1Char(')'));

    // yieldToEvents can run a close or delete of the window, so every later step checks self
    // first.
    QPointer<JoinWindow> self(this);
    m_searching = true;
    showWait(QStringLiteral("Looking for Zandle Session(s)..."));
    // Lets the wait panel paint before the refresh blocks in its waits.
    platform::yieldToEvents();
    if (!self)
        return;
    setBusy(true);
    m_sessionList->clear();
    m_rowAddressList->clear();
    m_rowSessionIdList->clear();
    // A refresh forgets the session taken by an earlier second look.
    m_sessionChosen = false;

    // refreshFromPublicList returns false when it has already cleaned up (no hosts, an abandoned
    // wait, a closed window), so the wrap-up below must be skipped.
    if (publicListSelected()) {
        if (!refreshFromPublicList() || !self)
            return;
    } else {
        // LAN searches the empty address; Specify IP searches the typed text, port included.
        m_ctx.connection.sessionAddress = specifyIpSelected() ? m_addressEdit->text() : QString();
        searchSessions(specifyIpSelected() ? SearchSource::TypedAddress : SearchSource::LocalNetwork,
                       {m_ctx.connection.sessionAddress});
        if (!self)
            return;
    }
    // Wrap-up shared by both paths once a search has run to its end.
    m_sessionList->setFocus();
    setBusy(false);
    hideWait();
    m_searching = false;
}

// Returns true only when the listed hosts were searched and the window is still open; on false it
// has already released the busy pointer and cleared m_searching, unless the window itself is gone.
bool JoinWindow::refreshFromPublicList()
{
    QPointer<JoinWindow> self(this);
    bool listed = false;
    if (m_gameList) {
        // Reset before each request, so an earlier failure cannot hide this refresh's no-games
        // box.
        m_listFailed = false;
        m_gameList->requestGameList();
        const QPointer<PublicGameList> client = m_gameList;
        // Waits until the client holds its list or has been deleted; ready is false only when
        // abandonTest ended the wait.
        const bool ready =
            platform::waitUntil([client] { return !client || client->gameListReady(); }, abandonTest());
        if (!self)
            return false;
        if (!ready || m_closing) {
            setBusy(false);
            m_searching = false;
            return false;
        }
        m_publicHostList->clear();
        // The hosts are copied into the diagnostics list, which is then read back as the list to
        // search.
        if (client)
            m_publicHostList->addItems(client->hosts());
        // Without a client nothing is listed, which leads to the no-games path.
        listed = m_publicHostList->count() > 0;
    }
    if (!listed) {
        setBusy(false);
        appendLog(QStringLiteral("No sessions found."));
        hideWait();
        // After a failed request the client has already shown its box.
        if (!m_noGamesNoticeShown && !m_listFailed) {
            m_noGamesNoticeShown = true;
            box(noGamesText());
        }
        // The box may run the event loop, so the flag is only touched if the window still exists.
        if (self)
            m_searching = false;
        return false;
    }

    // The count is taken once; every listed host is searched at the same time.
    QStringList hosts;
    const int count = m_publicHostList->count();
    for (int i = 0; i < count; ++i)
        hosts << m_publicHostList->item(i)->text();
    // Reset here; DoneOnExit in searchSessions sets it again when that search returns with the
    // window alive.
    m_publicListSearched = false;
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
    // The name prefixes log lines and error boxes; LAN and typed addresses share EnumSessions, and
    // the chosen row falls through to EnumSessionsSilent.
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
    // Logs the numeric code, then shows the generic box with the procedure as its location.
    appendLog(procedure + QStringLiteral(": ERROR - ") + QString::number(code));
    box(errorBoxText(procedure, code));
}

void JoinWindow::placeFailed(SearchSource source, const QString& host, HResult code)
{
    const QString P = procedureName(source);
    // kErrFail is ignored for every source: nothing is logged and no box is shown.
    if (code == kErrFail)
        return;
    switch (source) {
    case SearchSource::LocalNetwork:
    case SearchSource::TypedAddress:
        // For LAN or a typed address, kErrUnexpected and kErrInvalidParams get their own log line
        // and box; any other code gets the generic box.
        if (code == kErrUnexpected) {
            appendLog(QStringLiteral("EnumSessions: ERROR - Could not locate IP"));
            box(QStringLiteral("Unable to locate IP address.  Please be sure it is correct."));
        } else if (code == kErrInvalidParams) {
            appendLog(QStringLiteral("EnumSessions: ERROR - Invalid IP"));
            box(QStringLiteral("The IP address entered is not valid.  Please be sure it is correct."));
        } else {
            searchFailed(P, code);
        }
        return;
    case SearchSource::PublicList:
        // A listed host answering kErrUnexpected is reported to the list; kErrInvalidParams is
        // ignored; other codes get the generic box.
        if (code == kErrUnexpected)
            reportDeadHost(host);
        else if (code != kErrInvalidParams)
            searchFailed(P, code);
        return;
    case SearchSource::ChosenRow:
        // For the second look the busy pointer is released first, so the box that may follow is
        // not shown under it.
        setBusy(false);
        if (code == kErrUnexpected) {
            appendLog(QStringLiteral("EnumSessionsSilent: Could not locate IP Address"));
            box(QStringLiteral("Could not locate IP Address."));
        } else if (code != kErrInvalidParams) {
            searchFailed(P, code);
        }
        return;
    }
}

void JoinWindow::reportDeadHost(const QString& host)
{
    // With no client there is nowhere to report the host, so nothing is logged either.
    if (!m_gameList)
        return;
    appendLog(QStringLiteral("EnumSessionsMulti: No answer from ") + host + QStringLiteral(", reported to the list"));
    m_gameList->dropHost(host);
}

bool JoinWindow::rowListsSession(const QString& guid) const
{
    // Linear scan of the session ids already shown; keeps a session that answers from more than
    // one place from getting a second row.
    for (int i = 0; i < m_rowSessionIdList->count(); ++i)
        if (m_rowSessionIdList->item(i)->text() == guid)
            return true;
    return false;
}

void JoinWindow::searchSessions(SearchSource source, const QStringList& addresses, int row)
{
    // Searches every address in one probe; row is only used for a second look, to pick the clicked
    // row's session.
    const QString P = procedureName(source);
    QPointer<JoinWindow> self(this);
    // Its destructor runs on every return, early ones included, so m_publicListSearched becomes
    // true whenever a public-list search ends with the window alive, even when the wait was
    // abandoned.
    struct DoneOnExit {
        QPointer<JoinWindow> window;
        bool publicList;
        ~DoneOnExit()
        {
            if (window && publicList)
                window->m_publicListSearched = true;
        }
    } doneOnExit{self, source == SearchSource::PublicList};

    setBusy(true);
    createService(m_ctx.connection);
    // A second look keeps the refresh's "search under way" list for the diagnostics panel.
    if (source != SearchSource::ChosenRow)
        m_searchingList->clear();

    // Only a typed address is searched on its own port; every other search
    // goes to the game's port.
    QList<NetAddress> places;
    QStringList hosts;
    for (const QString& address : addresses) {
        const search::SplitAddress split = search::splitAddress(address);
        hosts << split.host;
        const bool fullText = source == SearchSource::LocalNetwork || source == SearchSource::TypedAddress;
        // The log shows the full text for LAN and typed addresses, but only the host for list
        // hosts and row addresses.
        appendLog(P + QStringLiteral(": IP=") + (fullText ? address : split.host));
        // Only a typed address takes its port from the number leading its port text; every other
        // source passes port 0.
        const int port = source == SearchSource::TypedAddress ? search::leadingNumber(split.portText) : 0;
        places << SessionService::createINetAddress(split.host, port);
        if (source == SearchSource::ChosenRow) {
            // The join goes through the program's own service: set it up for this address.
            m_ctx.connection.sessionAddress = split.host;
            // Re-initialising the connection can run the event loop, hence the check of self after
            // it.
            initConnection(m_ctx.connection, m_ctx.dialogs, 0, 2);
            if (!self)
                return;
        }
        appendLog(P + QStringLiteral(": InitAddress"));
        appendLog(P + QStringLiteral(": Creating Session Data..."));
        appendLog(P + QStringLiteral(": Setting GUID..."));
        appendLog(P + QStringLiteral(": Enumerate..."));
    }
    if (source == SearchSource::ChosenRow) {
        // The earlier choice is replaced before the look, so it is not kept if the look finds
        // nothing.
        m_ctx.connection.chosenSession = SessionService::createSessionData();
        m_ctx.connection.chosenSession.guidApplication = kZandleApplicationGuid;
    }

    // Every place at the same time: a dead host costs no more than the wait.
    const bool localNetwork = places.size() == 1 && places.first().isNone();
    SessionProbe probe(m_ctx.connection.serviceOptions);
    probe.start(places, kZandleApplicationGuid, localNetwork ? m_ctx.lanPauseMs : m_ctx.connection.serviceOptions.enumWaitMs);
    if (!self)
        return;
    // false means abandonTest stopped the wait; nothing is added and the probe's results are
    // dropped.
    const bool finished = platform::waitUntil([&probe] { return probe.isFinished(); }, abandonTest());
    if (!self || !finished || m_closing)
        return;

    // Outcomes come back in the order of places, so index i also picks hosts and addresses.
    for (qsizetype i = 0; i < places.size(); ++i) {
        const ProbeOutcome& outcome = probe.outcomes().at(i);
        if (outcome.error != kOk) {
            placeFailed(source, hosts.at(i), outcome.error);
            if (!self)
                return;
            continue;
        }
        // A second look has a single place: its first successful outcome decides the choice and
        // ends the search.
        if (source == SearchSource::ChosenRow) {
            takeChosenSession(outcome.sessions, row);
            return;
        }
        // For LAN or a typed address an empty answer is only logged.
        if (outcome.sessions.isEmpty()) {
            appendLog(P + QStringLiteral(": No session found."));
            // A listed host that does not answer is gone: the list checks it and drops it.
            if (source == SearchSource::PublicList)
                reportDeadHost(hosts.at(i));
            continue;
        }
        // Each new session adds its text, its address and its id to the three row lists together,
        // keeping their indexes aligned.
        for (const SessionData& item : outcome.sessions) {
            const QString guid = search::guidText(item.guidInstance);
            if (rowListsSession(guid))
                continue;
            const QString rowText = search::sessionRowText(item.sessionName, item.currentPlayers, item.maxPlayers);
            m_searchingList->addItem(rowText);
            appendLog(P + QStringLiteral(": Found Session '") + item.sessionName + QLatin1Char('\''));
            m_sessionList->addItem(rowText);
            m_rowAddressList->addItem(addresses.at(i));
            m_rowSessionIdList->addItem(guid);
        }
    }
}

void JoinWindow::takeChosenSession(const QList<SessionData>& found, int row)
{
    const QString P = procedureName(SearchSource::ChosenRow);
    // Several sessions may answer at one address (or on the local network):
    // take the one the clicked row lists, never just the first answer.
    const SessionData* match = nullptr;
    // An out-of-range row leaves wanted empty, and then the first answer is taken.
    const QString wanted = row >= 0 && row < m_rowSessionIdList->count() ? m_rowSessionIdList->item(row)->text() : QString();
    for (const SessionData& candidate : found) {
        if (wanted.isEmpty() || search::guidText(candidate.guidInstance) == wanted) {
            match = &candidate;
            break;
        }
    }
    if (!match) {
        appendLog(P + QStringLiteral(": No session found."));
        setBusy(false);
        // Cleared so a session from an earlier look cannot be joined.
        m_ctx.connection.chosenSession = SessionData{};
        box(QStringLiteral("This session appears to be gone now.  Please refresh your search!"));
        return;
    }
    appendLog(QStringLiteral("Session Chosen: Retrieving Session Info..."));
    m_ctx.connection.chosenSession = *match;
    appendLog(QStringLiteral("Session OK: ") + match->sessionName);
    appendLog(QStringLiteral("Session OK: ") + search::guidText(match->guidInstance));
    // The flag also enables or disables the password box, which joinFormFaults and joinFailed then
    // read.
    const bool password = (m_ctx.connection.chosenSession.flags & kSessionPasswordRequired) != 0;
    if (password)
        appendLog(QStringLiteral("Session Chosen: *Password Required*"));
    m_passwordEdit->setEnabled(password);
    m_passwordLabel->setEnabled(password);
    setBusy(false);
}

// ---- Choosing a session ----------------------------------------------------------

void JoinWindow::chooseSessionRow(int row)
{
    // Clicks are ignored while another step runs or when the row does not exist; the look itself
    // sets m_searching, so refresh and join stay blocked until it ends.
    if (m_searching || m_joining || row < 0 || row >= m_sessionList->count())
        return;
    QPointer<JoinWindow> self(this);
    m_searching = true;
    showWait(QStringLiteral("Requesting session settings..."));
    platform::yieldToEvents();
    if (!self)
        return;
    setBusy(true);
    appendLog(QStringLiteral("Session Chosen..."));
    // The address the row was found at (a typed address keeps its port text;
    // the second look cuts it off).
    m_ctx.connection.sessionAddress = lanSelected() || row >= m_rowAddressList->count() ? QString()
                                                                                : m_rowAddressList->item(row)->text();
    searchSessions(SearchSource::ChosenRow, {m_ctx.connection.sessionAddress}, row);
    if (!self)
        return;
    platform::yieldToEvents();
    if (!self)
        return;
    // A session counts as chosen only if the look stored one with a non-null instance id.
    m_sessionChosen = !m_ctx.connection.chosenSession.guidInstance.isNull();
    setBusy(false);
    hideWait();
    m_searching = false;
}

// ---- Joining ------------------------------------------------------------------------

QString JoinWindow::joinFormFaults() const
{
    // Each problem adds one line ending in CR. For example, an empty name with a required but
    // empty password gives the heading, two CRs, "Please enter a Player Name." CR, "The Session
    // selected requires a password." CR.
    QString lines;
    const QString name = m_playerNameEdit->text();
    if (name.isEmpty())
        lines += QStringLiteral("Please enter a Player Name.") + kCr;
    // The placeholder "Name" in any letter case counts as no name; an empty name yields only one
    // line, since it fails this test.
    if (name.toLower() == QLatin1String("name"))
        lines += QStringLiteral("Please enter a Player Name.") + kCr;
    if (m_passwordEdit->isEnabled() && m_passwordEdit->text().isEmpty())
        lines += QStringLiteral("The Session selected requires a password.") + kCr;
    if (lines.isEmpty())
        return {};
    return QStringLiteral("Please correct the following areas:") + kCr + kCr + lines;
}

bool JoinWindow::validateForm()
{
    // Empty text means no problems, and no box is shown.
    const QString faults = joinFormFaults();
    if (faults.isEmpty())
        return true;
    box(faults);
    return false;
}

HResult JoinWindow::createJoinPlayer()
{
    // Both names are stored on the connection before the service check, so they are kept even when
    // creation fails.
    m_ctx.connection.formalName = m_realNameEdit->text();
    m_ctx.connection.playerName = m_playerNameEdit->text();
    // Without a service the result is kErrFail, which joinFailed answers by re-initialising the
    // connection.
    if (!m_ctx.connection.service)
        return kErrFail;
    const Result<PlayerId> id = m_ctx.connection.service->createPlayer(m_ctx.connection.playerName, m_ctx.connection.formalName);
    if (!id)
        return id.error();
    // The player id is stored only when creation succeeds.
    m_ctx.connection.myPlayerId = *id;
    return kOk;
}

void JoinWindow::joinChosenSession()
{
    if (m_busy || m_searching || m_joining)
        return;
    QPointer<JoinWindow> self(this);
    // Its destructor clears m_joining on every return, including the early ones.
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

    // The wait panel is left over the buttons here; the next row click or refresh hides it.
    if (!m_sessionChosen) {
        box(QStringLiteral("Please click on the session you want to join."));
        if (self)
            setBusy(false);
        return;
    }
    const QListWidgetItem* selected = m_sessionList->currentItem();
    appendLog(QStringLiteral("Attempting to join: '") + (selected ? selected->text() : QString()) + QLatin1Char('\''));

    // Only the first letter is changed: "ann" becomes "Ann", and that text goes back into the box.
    QString name = m_playerNameEdit->text();
    if (!name.isEmpty()) {
        name[0] = name.at(0).toUpper();
        m_playerNameEdit->setText(name);
    }
    // r lies in [0, 1), so floor(r * 99 + 1) runs from 1 to 99: r = 0 appends 1, r = 0.999 gives
    // floor(99.901) = 99.
    const double r = m_ctx.random ? m_ctx.random() : QRandomGenerator::global()->generateDouble();
    m_realNameEdit->setText(name + QString::number(int(std::floor(r * 99 + 1))));
    // Saved before the checks below, so even a refused join keeps the typed name for next time.
    m_ctx.settings.joinPlayerName = name;
    platform::yieldToEvents();
    if (!self)
        return;

    SessionData& chosen = m_ctx.connection.chosenSession;
    // These checks use the second look's figures (maxPlayers 0 skips the size test; 8 of 8 is
    // full); a session that filled up since is refused by the service and handled in joinFailed.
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
    // The box may run the event loop and close the window, hence the self check before tidying up.
    if (!validateForm()) {
        if (!self)
            return;
        setBusy(false);
        hideWait();
        return;
    }

    // The typed password is stored on the chosen session before it is opened.
    chosen.password = m_passwordEdit->text();
    // No service gives kErrFail, as in createJoinPlayer.
    const HResult opened = m_ctx.connection.service ? m_ctx.connection.service->open(chosen, kOpenJoin) : kErrFail;
    if (!self)
        return;
    if (opened != kOk) {
        joinFailed(opened);
        return;
    }
    const HResult created = createJoinPlayer();
    if (!self)
        return;
    if (created != kOk) {
        // Without a player the session is of no use; leave it so that another
        // attempt starts clean.
        if (m_ctx.connection.service)
            m_ctx.connection.service->close();
        joinFailed(created);
        return;
    }

    // Hidden before the callback so the main window can take over; the callback may delete this
    // window, hence the self check before accept().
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
    // Each case releases the busy pointer and hides the wait panel before any box is shown.
    QPointer<JoinWindow> self(this);
    setBusy(false);
    hideWait();
    switch (code) {
    case kErrFail:
        appendLog(resetLogLine());
        // The busy pointer is shown during the reset and released only before the box.
        setBusy(true);
        initConnection(m_ctx.connection, m_ctx.dialogs, 0, 3);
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
        // The wording depends on whether the second look flagged a password: with the box enabled
        // the password was wrong, otherwise one was needed but never asked for.
        if (m_passwordEdit->isEnabled()) {
            appendLog(QStringLiteral("Join failed... password incorrect"));
            box(QStringLiteral("The password entered is incorrect."));
        } else {
            appendLog(QStringLiteral("Join failed... password required?"));
            box(QStringLiteral("Join Session Failed."));
        }
        return;
    case kErrInvalidParams:
        appendLog(QStringLiteral("Could not locate IP"));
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
        appendLog(QStringLiteral("Error encountered: ") + QString::number(code));
        box(errorBoxText(QStringLiteral("Join Session"), code));
        return;
    }
}

void JoinWindow::cancel()
{
    // A brief busy spell and a turn of the event loop run pending events before closing; reject()
    // goes through done(), which sets m_closing so any wait still running gives up.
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
