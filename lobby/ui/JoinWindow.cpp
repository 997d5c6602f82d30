/*
 * Builds the join window and passes the player's choices to a JoinController: the network (local
 * or Internet), the source (public list or a typed address), an optional search filter, a refresh,
 * a row, then join or watch. The window keeps no join state of its own. Each click goes to the
 * controller, and the controller's signals redraw the wait panel, busy pointer, log, password row
 * and name fields. The main list and the diagnostics lists all view the controller's models. The
 * diagnostics panel sits beyond the narrow width and shows only once the window is widened. Search
 * choices are saved to the settings as they change.
 */
#include "lobby/ui/JoinWindow.h"

#include "lobby/PublicGameList.h"
#include "lobby/SessionSearch.h"
#include "platform/session/Wire.h"
#include "round/GameRules.h"
#include "round/Language.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

namespace zandle::lobby {

using namespace platform::session;

namespace {

// Creates a label owned by the parent at a fixed pixel geometry; the object name lets the control
// be found by name.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

// Read-only list whose rows all get the same height, so Qt can size a long list without measuring
// each row.
QListView* makeList(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* list = new QListView(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(geometry);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    return list;
}

}  // namespace

// The controller's initializer reads m_ctx after the context has been moved in, so m_ctx must be
// declared before m_controller.
JoinWindow::JoinWindow(JoinWindowContext context, QWidget* parent)
    : QDialog(parent),
      m_ctx(std::move(context)),
      m_controller(m_ctx.connection, m_ctx.settings, JoinOptions{m_ctx.gameList, m_ctx.lanPauseMs, m_ctx.random})
{
    setObjectName(QStringLiteral("frmJoin"));
    setWindowTitle(QStringLiteral("Join a Zandle Session"));
    buildControls();

    // Load.
    setFixedSize(kNarrowWidth, kHeight);
    // Centres the window on the parent's screen, or on the primary screen when there is no parent;
    // with no screen at all the window stays where Qt puts it. The left edge is area.x +
    // (area.width - kNarrowWidth) / 2.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - kNarrowWidth) / 2, area.y() + (area.height() - kHeight) / 2);
    }
    // The panel is built at x 4; here it moves to x 0 and keeps its y.
    m_waitPanel->move(0, m_waitPanel->y());
    m_playerNameEdit->setText(m_ctx.settings.joinPlayerName);
    // The password row stays disabled until the controller reports through passwordNeededChanged
    // that the chosen session needs a password.
    m_passwordEdit->setEnabled(false);
    m_passwordLabel->setEnabled(false);
    m_eventLogView->clear();

    connect(&m_controller, &JoinController::stepChanged, this, &JoinWindow::render);
    connect(&m_controller, &JoinController::logAppended, this, &JoinWindow::appendLogText);
    // The controller's last answer goes straight into the read-only diagnostics field, with no
    // formatting.
    connect(&m_controller, &JoinController::lastAnswerChanged, m_lastAnswerEdit, &QLineEdit::setText);
    connect(&m_controller, &JoinController::passwordNeededChanged, this, [this](bool needed) {
        m_passwordEdit->setEnabled(needed);
        m_passwordLabel->setEnabled(needed);
    });
    // The controller sends back the name it settled on and the formal name, and both replace what
    // is in the fields.
    connect(&m_controller, &JoinController::playerNameSettled, this,
            [this](const QString& name, const QString& formal) {
                m_playerNameEdit->setText(name);
                m_realNameEdit->setText(formal);
            });
    connect(&m_controller, &JoinController::refreshed, this, [this] { m_sessionList->setFocus(); });
    // "More games" is visible only while the controller says another page of the public list is
    // available.
    connect(&m_controller, &JoinController::moreGamesListedChanged, m_moreButton, &QPushButton::setVisible);
    connect(&m_controller, &JoinController::notice, this, &JoinWindow::box);
    // Order matters here: the busy pointer goes up, then the wait panel and window are hidden
    // before sessionJoined runs. The pointer comes down after that call returns. accept() then
    // runs done(), which also calls the controller's cancel().
    connect(&m_controller, &JoinController::joined, this, [this](const JoinedSession& joined) {
        // The busy pointer stays while the program turns into a joined copy.
        setBusy(true);
        m_waitPanel->hide();
        hide();
        if (m_ctx.sessionJoined)
            m_ctx.sessionJoined(joined);
        setBusy(false);
        accept();
    });
    // First render, so the busy pointer and wait panel match the controller's starting step.
    render();
}

// setBusy(false) restores the cursor only if this window set it, so a pointer set by other code
// stays in place.
JoinWindow::~JoinWindow()
{
    m_controller.cancel();
    setBusy(false);
}

// Lays out the narrow window at fixed pixel positions. LAN starts checked, so the source and
// address rows start hidden.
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

    // The source label and frame appear only while "INTERNET" is chosen; see chooseNetwork.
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
    // The main list shows the row text of the controller's sessions model. The diagnostics lists
    // show other columns of that same model, so row n lines up across all of them.
    m_sessionList = makeList(this, "lstSessions", {8, 178, 239, 120});
    m_sessionList->setModel(&m_controller.sessions());
    m_sessionList->setModelColumn(SessionListModel::RowTextColumn);
    m_sessionList->setAccessibleName(QStringLiteral("Current Sessions"));

    m_playerNameLabel = makeLabel(this, "playerNameLabel", QStringLiteral("Player Name:"), {8, 310, 86, 22});
    m_playerNameEdit = new QLineEdit(QStringLiteral("Name"), this);
    m_playerNameEdit->setObjectName(QStringLiteral("txtNickName"));
    m_playerNameEdit->setAccessibleName(QStringLiteral("Player Name"));
    // No longer than the session keeps a player's name.
    m_playerNameEdit->setMaxLength(platform::session::wire::kMaxNameChars);
    m_playerNameEdit->setGeometry(96, 308, 151, 24);
    // The filter catches the moment this field loses focus; see eventFilter and playerNameLeft.
    m_playerNameEdit->installEventFilter(this);

    // This row takes the same place as the player-name row and stays hidden in this window;
    // playerNameSettled still fills in its text.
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
    m_okButton->setGeometry(8, 376, 76, 28);
    m_okButton->setToolTip(QStringLiteral("Join the chosen session as a player"));
    m_watchButton = new QPushButton(QStringLiteral("&Watch"), this);
    m_watchButton->setObjectName(QStringLiteral("cmdWatch"));
    m_watchButton->setToolTip(QStringLiteral("Watch the chosen session's games without playing"));
    m_watchButton->setGeometry(90, 376, 76, 28);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cmdExit"));
    m_cancelButton->setGeometry(172, 376, 76, 28);

    // Covers "OK" while shown; "Cancel" stays on top of it, so that a step
    // under way can always be ended.
    m_waitPanel = new QGroupBox(QStringLiteral("Please wait..."), this);
    m_waitPanel->setObjectName(QStringLiteral("Frame_Wait"));
    // Spans the narrow window's width less 4 pixels on each side, so it covers the OK, Watch and
    // Cancel row.
    m_waitPanel->setGeometry(4, 366, kNarrowWidth - 8, 46);
    m_waitPanel->setAutoFillBackground(true);
    m_waitCaption = makeLabel(m_waitPanel, "Capt", QString(), {8, 15, 122, 30});
    m_waitCaption->setWordWrap(true);

    // Diagnostics panel.
    auto* edge = new QFrame(this);
    edge->setObjectName(QStringLiteral("PanelEdge"));
    edge->setFrameShape(QFrame::VLine);
    edge->setFrameShadow(QFrame::Sunken);
    edge->setGeometry(kNarrowWidth, 4, 4, kHeight - 8);
    const int x = 264;
    const int w = kWideWidth - x - 8;
    // Two columns with an 8-pixel gap. For example, w = 320 gives half = 156, and the right column
    // starts at x + 164.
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
    // The log keeps at most search::kMostLogLines blocks; QPlainTextEdit drops the oldest beyond
    // that.
    m_eventLogView->setMaximumBlockCount(search::kMostLogLines);
    m_eventLogView->setGeometry(x, 32, w, 150);
    makeLabel(this, "Label6", QStringLiteral("Public list hosts:"), {x, 188, half, 18});
    m_publicHostList = makeList(this, "IP_MasterList", {x, 206, half, 70});
    m_publicHostList->setModel(&m_controller.publicHosts());
    m_publicHostList->setAccessibleName(QStringLiteral("Public list hosts"));
    makeLabel(this, "Label7", QStringLiteral("Search under way:"), {x + half + 8, 188, half, 18});
    m_searchingList = makeList(this, "SessName_TempList", {x + half + 8, 206, half, 70});
    m_searchingList->setModel(&m_controller.searchRows());
    m_searchingList->setAccessibleName(QStringLiteral("Search under way"));
    makeLabel(this, "Label8", QStringLiteral("Row addresses:"), {x, 282, half, 18});
    m_rowAddressList = makeList(this, "IP_SessionList", {x, 300, half, 70});
    m_rowAddressList->setModel(&m_controller.sessions());
    m_rowAddressList->setModelColumn(SessionListModel::AddressColumn);
    m_rowAddressList->setAccessibleName(QStringLiteral("Row addresses"));
    makeLabel(this, "Label9", QStringLiteral("Row session ids:"), {x + half + 8, 282, half, 18});
    m_rowSessionIdList = makeList(this, "SessGUID", {x + half + 8, 300, half, 70});
    m_rowSessionIdList->setModel(&m_controller.sessions());
    m_rowSessionIdList->setModelColumn(SessionListModel::InstanceIdColumn);
    m_rowSessionIdList->setAccessibleName(QStringLiteral("Row session ids"));
    makeLabel(this, "Label10", QStringLiteral("Last answer:"), {x, 380, 80, 24});
    m_lastAnswerEdit = new QLineEdit(this);
    m_lastAnswerEdit->setObjectName(QStringLiteral("TempText"));
    m_lastAnswerEdit->setAccessibleName(QStringLiteral("Last answer"));
    m_lastAnswerEdit->setReadOnly(true);
    m_lastAnswerEdit->setGeometry(x + 80, 380, w - 80, 24);

    // Index 0 means LAN or the public list, and 1 means the Internet or a typed address;
    // chooseNetwork and chooseSource depend on this mapping.
    connect(m_lanButton, &QRadioButton::clicked, this, [this] { chooseNetwork(0); });
    connect(m_internetButton, &QRadioButton::clicked, this, [this] { chooseNetwork(1); });
    connect(m_publicListButton, &QRadioButton::clicked, this, [this] { chooseSource(0); });
    connect(m_typedAddressButton, &QRadioButton::clicked, this, [this] { chooseSource(1); });
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { refreshSessions(); });
    connect(m_sessionList, &QListView::clicked, this,
            [this](const QModelIndex& index) { chooseSessionRow(index.row()); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { joinChosenSession(); });
    connect(m_watchButton, &QPushButton::clicked, this, [this] { watchChosenSession(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    // With auto-default off, Enter in a line edit presses no button. Enter in the name filter
    // refreshes through returnPressed instead.
    m_okButton->setAutoDefault(false);
    m_watchButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);
    m_refreshButton->setAutoDefault(false);
    // Runs last because buildSearch records the y of widgets created above.
    buildSearch();
}

// The search panel lies over the typed-address row. The two never show together, since the panel
// shows only for the public-list source and the address row only for a typed address.
void JoinWindow::buildSearch()
{
    m_searchPanel = new QGroupBox(QStringLiteral("Find games"), this);
    m_searchPanel->setObjectName(QStringLiteral("fraSearch"));
    m_searchPanel->setGeometry(8, 88, 239, kSearchHeight + 30);
    m_languageChoice = new QComboBox(m_searchPanel);
    m_languageChoice->setObjectName(QStringLiteral("cboLanguage"));
    m_languageChoice->setAccessibleName(QStringLiteral("Language"));
    m_languageChoice->setToolTip(QStringLiteral("Games in this language"));
    m_languageChoice->setGeometry(6, 20, 132, 24);
    // The "any language" item carries kAnyLanguage, which searchChanged turns into an empty search
    // language.
    m_languageChoice->addItem(QStringLiteral("Any language"), QString::fromLatin1(settings::kAnyLanguage));
    for (const round::Language& language : round::languages())
        m_languageChoice->addItem(language.nativeName, gamelist::languageTag(language.code));
    m_boardChoice = new QComboBox(m_searchPanel);
    m_boardChoice->setObjectName(QStringLiteral("cboBoard"));
    m_boardChoice->setAccessibleName(QStringLiteral("Board"));
    m_boardChoice->setToolTip(QStringLiteral("Games on this board"));
    m_boardChoice->setGeometry(142, 20, 91, 24);
    // Board data 0 stands for any board; every other item carries its side length.
    m_boardChoice->addItem(QStringLiteral("Any board"), 0);
    for (const int side : round::kChoosableSides)
        m_boardChoice->addItem(round::BoardGeometry::square(side).name(), side);
    m_freeSeatCheck = new QCheckBox(QStringLiteral("Free seat"), m_searchPanel);
    m_freeSeatCheck->setObjectName(QStringLiteral("chkFreeSeat"));
    m_freeSeatCheck->setToolTip(QStringLiteral("Only games a player can still join"));
    m_freeSeatCheck->setGeometry(8, 50, 110, 22);
    m_noPasswordCheck = new QCheckBox(QStringLiteral("No password"), m_searchPanel);
    m_noPasswordCheck->setObjectName(QStringLiteral("chkNoPassword"));
    m_noPasswordCheck->setToolTip(QStringLiteral("Only games that ask for no password"));
    m_noPasswordCheck->setGeometry(120, 50, 113, 22);
    m_nameFilterEdit = new QLineEdit(m_searchPanel);
    m_nameFilterEdit->setObjectName(QStringLiteral("txtNameFilter"));
    m_nameFilterEdit->setAccessibleName(QStringLiteral("Name contains"));
    m_nameFilterEdit->setPlaceholderText(QStringLiteral("Name contains..."));
    m_nameFilterEdit->setClearButtonEnabled(true);
    m_nameFilterEdit->setMaxLength(64);
    m_nameFilterEdit->setGeometry(6, 78, 227, 24);
    m_searchPanel->hide();

    m_moreButton = new QPushButton(QStringLiteral("More games"), this);
    m_moreButton->setObjectName(QStringLiteral("cmdMoreGames"));
    m_moreButton->setToolTip(QStringLiteral("More games that match: the public list's next page"));
    m_moreButton->setGeometry(152, 155, 95, 22);
    m_moreButton->setAutoDefault(false);
    m_moreButton->hide();

    // The choices remembered from the last time; the language is the
    // player's own unless another was chosen.
    const settings::Settings& remembered = m_ctx.settings;
    const QString language = remembered.joinLanguage.isEmpty() ? gamelist::languageTag(remembered.language)
                                                                : remembered.joinLanguage;
    // findData gives -1 when the remembered value is not an item, and std::max then falls back to
    // item 0, the "any" choice. For example, a saved board that is no longer choosable shows "Any
    // board".
    m_languageChoice->setCurrentIndex(std::max(0, m_languageChoice->findData(language)));
    m_boardChoice->setCurrentIndex(std::max(0, m_boardChoice->findData(remembered.joinBoard)));
    m_freeSeatCheck->setChecked(remembered.joinFreeSeat);
    m_noPasswordCheck->setChecked(remembered.joinNoPassword);
    m_nameFilterEdit->setText(remembered.joinName);

    // Records each widget's base y once, while the search panel is hidden. showSearch places
    // widgets from these bases, so offsets never add up.
    for (QWidget* below : std::initializer_list<QWidget*>{
             m_refreshButton, m_sessionsLabel, m_sessionList, m_moreButton, m_playerNameLabel, m_playerNameEdit,
             m_realNameLabel, m_realNameEdit, m_passwordLabel, m_passwordEdit, m_okButton, m_watchButton,
             m_cancelButton, m_waitPanel})
        m_belowSearch.append({below, below->y()});

    // Connected after the saved choices are restored, so restoring fires nothing. The single call
    // below then hands the restored search to the controller.
    connect(m_languageChoice, &QComboBox::currentIndexChanged, this, [this] { searchChanged(); });
    connect(m_boardChoice, &QComboBox::currentIndexChanged, this, [this] { searchChanged(); });
    connect(m_freeSeatCheck, &QCheckBox::toggled, this, [this] { searchChanged(); });
    connect(m_noPasswordCheck, &QCheckBox::toggled, this, [this] { searchChanged(); });
    connect(m_nameFilterEdit, &QLineEdit::textChanged, this, [this] { searchChanged(); });
    connect(m_nameFilterEdit, &QLineEdit::returnPressed, this, [this] { refreshSessions(); });
    connect(m_moreButton, &QPushButton::clicked, this, [this] { showMoreGames(); });
    searchChanged();
}

// Rebuilds the whole search from the controls on every change and saves each choice to the
// settings.
void JoinWindow::searchChanged()
{
    const QString language = m_languageChoice->currentData().toString();
    gamelist::GameSearch search;
    search.language = language == QLatin1String(settings::kAnyLanguage) ? QString() : language;
    search.board = m_boardChoice->currentData().toInt();
    search.freeSeat = m_freeSeatCheck->isChecked();
    search.noPassword = m_noPasswordCheck->isChecked();
    search.nameContains = m_nameFilterEdit->text().trimmed();
    m_controller.setSearch(search);
    // Remembered as chosen; the player's own language stays "their own"
    // (it follows the Language menu) until another is chosen.
    settings::Settings& remembered = m_ctx.settings;
    // For example, if the player's language tag is chosen, an empty string is saved, and the next
    // load uses whatever language the settings name at that time.
    remembered.joinLanguage = language == gamelist::languageTag(remembered.language) ? QString() : language;
    remembered.joinBoard = search.board;
    remembered.joinFreeSeat = search.freeSeat;
    remembered.joinNoPassword = search.noPassword;
    remembered.joinName = search.nameContains;
}

// Does nothing when the panel is already in the asked state. Otherwise it moves each recorded
// widget to its base y plus kSearchHeight (or plus 0), and sets the height to match. The current
// width is kept, so a widened window stays wide.
void JoinWindow::showSearch(bool shown)
{
    if (shown == m_searchPanel->isVisible())
        return;
    m_searchPanel->setVisible(shown);
    const int offset = shown ? kSearchHeight : 0;
    for (const auto& [widget, y] : std::as_const(m_belowSearch))
        widget->move(widget->x(), y + offset);
    m_height = kHeight + offset;
    setFixedSize(width(), m_height);
}

// ---- Rendering --------------------------------------------------------------------

void JoinWindow::render()
{
    // The busy pointer follows the controller; an empty wait caption means no step is waiting.
    setBusy(m_controller.isBusy());
    const QString caption = m_controller.waitCaption();
    // The panel covers "OK": hidden under it, the button cannot show through
    // the panel's title row, whatever the theme draws there.
    m_okButton->setVisible(caption.isEmpty());
    m_watchButton->setVisible(caption.isEmpty());
    if (caption.isEmpty()) {
        m_waitPanel->hide();
        return;
    }
    m_waitCaption->setText(caption);
    m_waitPanel->show();
    // Stacking order: the panel goes above the buttons, then Cancel goes above the panel.
    m_waitPanel->raise();
    m_cancelButton->raise();
}

// Turns CRLF into LF and drops one trailing newline, because appendPlainText already starts a new
// block. For example, "a\r\nb\r\n" is appended as "a\nb" with no blank line after it.
void JoinWindow::appendLogText(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    // One block per call, however many lines: a long public list stays cheap to show.
    m_eventLogView->appendPlainText(lines);
    // Keeps the newest entry in view.
    m_eventLogView->verticalScrollBar()->setValue(m_eventLogView->verticalScrollBar()->maximum());
}

// Qt stacks override cursors, so m_busy ensures each setOverrideCursor here is matched by exactly
// one restore.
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

void JoinWindow::playClick()
{
    m_ctx.sound.play(platform::GameSound::ButtonPressed);
}

// While the window is hidden (during the joined hand-over) the message box gets no parent.
void JoinWindow::box(const QString& text)
{
    m_ctx.dialogs.inform(isVisible() ? this : nullptr, text, QString::fromLatin1(platform::kProgramTitle));
}

// True only after the window has been widened to kWideWidth; see playerNameLeft.
bool JoinWindow::diagnosticsShown() const
{
    return width() >= kWideWidth;
}

// Every way of closing passes through here, so the controller is cancelled and this window's busy
// pointer removed before the dialog closes.
void JoinWindow::done(int result)
{
    // Cancel, the close box or the program's exit: the step under way ends at once.
    m_controller.cancel();
    setBusy(false);
    QDialog::done(result);
}

// ---- Clicks --------------------------------------------------------------------------------

void JoinWindow::chooseNetwork(int index)
{
    m_controller.setLocation(index == 0 ? JoinController::Location::LocalNetwork : JoinController::Location::Internet);
    if (index == 0) {
        m_sourceLabel->hide();
        m_sourceFrame->hide();
        m_addressLabel->hide();
        m_addressEdit->hide();
        showSearch(false);
    } else {
        m_sourceLabel->show();
        m_sourceFrame->show();
        m_addressLabel->setVisible(m_typedAddressButton->isChecked());
        m_addressEdit->setVisible(m_typedAddressButton->isChecked());
        showSearch(m_publicListButton->isChecked());
    }
}

// A typed address shows the address row; the public list shows the search panel.
void JoinWindow::chooseSource(int index)
{
    m_controller.setSource(index == 0 ? JoinController::Source::PublicList : JoinController::Source::TypedAddress);
    m_addressLabel->setVisible(index == 1);
    m_addressEdit->setVisible(index == 1);
    showSearch(index == 0);
}

// The base filter still runs, so the focus-out goes on to the field as usual.
bool JoinWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_playerNameEdit && event->type() == QEvent::FocusOut)
        playerNameLeft();
    return QDialog::eventFilter(watched, event);
}

// Acts on the first show only. When this window has not set its own pointer, every override cursor
// on the stack is popped, so the one left by the menu disappears.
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

// When the field holds exactly this fixed word on losing focus, the window widens to show
// diagnostics at its current height. The word is then replaced by the saved join name, not by what
// was typed before.
void JoinWindow::playerNameLeft()
{
    if (m_playerNameEdit->text() != QLatin1String("vexor"))
        return;
    setFixedSize(kWideWidth, m_height);
    m_playerNameEdit->setText(m_ctx.settings.joinPlayerName);
}

// Refreshing is still allowed while other steps run, such as a search. The typed address is passed
// whatever source is chosen.
void JoinWindow::refreshSessions()
{
    // Nothing changes once the join is under way.
    if (m_controller.step() == JoinController::Step::Joining || m_controller.step() == JoinController::Step::Joined)
        return;
    playClick();
    m_controller.refresh(m_addressEdit->text());
}

// Clicks while busy are ignored, with no sound.
void JoinWindow::showMoreGames()
{
    if (m_controller.isBusy())
        return;
    playClick();
    m_controller.moreGames();
}

void JoinWindow::chooseSessionRow(int row)
{
    m_controller.chooseRow(row);
}

// Ignored while busy; otherwise the controller gets the typed name and password and plays the
// click.
void JoinWindow::joinChosenSession()
{
    if (m_controller.isBusy())
        return;
    playClick();
    m_controller.join(m_playerNameEdit->text(), m_passwordEdit->text());
}

// Same guard and inputs as joining, but the controller is asked to watch.
void JoinWindow::watchChosenSession()
{
    if (m_controller.isBusy())
        return;
    playClick();
    m_controller.watch(m_playerNameEdit->text(), m_passwordEdit->text());
}

// reject() runs done(), which cancels the controller a second time after this first cancel.
void JoinWindow::cancel()
{
    m_controller.cancel();
    playClick();
    reject();
}

}  // namespace zandle::lobby
