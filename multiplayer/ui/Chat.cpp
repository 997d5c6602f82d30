/*
 * Builds the chat window: a read-only conversation pane fed by the Conversation's signals, a line
 * to type with its Send button, the roster list, a grid of seven phrase buttons and a router
 * status row. Typed lines and phrases both leave through Conversation::sendChatLine, and
 * double-clicking a roster row calls choosePartner unless the window is watching. On the host, an
 * event filter on the list and its viewport turns Delete and context-menu requests into a one-item
 * menu. followCurrentRow keeps that menu's action aimed at the current row's player, and
 * triggering it emits removePlayerRequested. followRouterStatus runs on every show and on
 * sessionEntered, and attaches to whichever RouterPorts object the lobby connection holds at that
 * moment.
 */
#include "multiplayer/ui/Chat.h"

#include "platform/sound/SoundBoard.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace zandle::multiplayer {

namespace {

// One quick message: caption labels the button, and phraseText sends hostText from the host's
// window and playerText from any other.
struct Phrase {
    const char* caption;
    const char* hostText;
    const char* playerText;
};

// Indexed by button number; only entries 0 and 3 have host and player texts that differ. Its size
// is tied to Chat::kPhraseCount, as is kPhraseCells, so a new phrase needs all three changed
// together.
constexpr std::array<Phrase, Chat::kPhraseCount> kPhrases = {{
    {"Request New Round", "Start a new round?", "Start a new round please."},
    {"Yes", "Yes.", "Yes."},
    {"No", "No.", "No."},
    {"Request End", "End this round?", "End this round please."},
    {"I Don't Care", "I Don't care.", "I Don't care."},
    {"OK", "Okay.", "Okay."},
    {"Good Game", "Good Game!", "Good Game!"},
}};

// Where each phrase button sits in the two-column grid: the requests on top,
// then the short answers.
constexpr std::array<std::pair<int, int>, Chat::kPhraseCount> kPhraseCells = {{
    {0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 1}, {2, 0}, {3, 0},
}};

// The window sits this far above the middle of the screen.
constexpr int kRaisePixels = 6;

}  // namespace

// Every control exists before the signal wiring at the end, since those connections forward
// straight into the box and the list. The menu parts are created only for the host, so
// m_removeAction and m_playerMenu stay null on players, and followCurrentRow and openPlayerMenu
// return early on that.
Chat::Chat(Conversation& conversation, const Roster& roster, bool host, lobby::ConnectionState& lobbyConnection,
           platform::SoundBoard& sound, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_conversation(conversation),
      m_roster(roster),
      m_host(host),
      m_lobbyConnection(lobbyConnection),
      m_sound(sound)
{
    setObjectName(QStringLiteral("Chat"));
    setWindowTitle(QStringLiteral("Zandle Chat Window"));

    m_conversationBox = new ChatTextBox(this);
    m_conversationBox->setObjectName(QStringLiteral("txtMsg"));
    m_conversationBox->setAccessibleName(QStringLiteral("Chat messages"));
    m_conversationBox->setMinimumSize(340, 220);

    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("txtSend"));
    m_lineEdit->setAccessibleName(QStringLiteral("Message to send"));

    m_sendButton = new QPushButton(QStringLiteral("Send"), this);
    m_sendButton->setObjectName(QStringLiteral("cmdSend"));
    m_sendButton->setAutoDefault(false);

    m_playerList = new QListWidget(this);
    m_playerList->setObjectName(QStringLiteral("lstPlayers"));
    m_playerList->setAccessibleName(QStringLiteral("Players"));
    m_playerList->setSortingEnabled(false);
    m_playerList->setMinimumWidth(150);

    auto* playersLabel = new QLabel(QStringLiteral("Players:"), this);
    playersLabel->setBuddy(m_playerList);

    auto* phrases = new QGroupBox(QStringLiteral("Quick messages"), this);
    auto* phraseGrid = new QGridLayout(phrases);
    phraseGrid->setSpacing(4);
    phraseGrid->setColumnStretch(0, 1);
    phraseGrid->setColumnStretch(1, 1);
    // Button i is named Command1_i and placed by kPhraseCells[i]; for example, i = 3 ("Request
    // End") lands at row 0, column 1, beside "Request New Round". The lambda captures i by value,
    // so each button sends its own index.
    for (int i = 0; i < kPhraseCount; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(kPhrases[i].caption), phrases);
        button->setObjectName(QStringLiteral("Command1_%1").arg(i));
        button->setAutoDefault(false);
        // Tab reaches the buttons but a click does not give them focus, so clicking a phrase
        // leaves the typing line as it was.
        button->setFocusPolicy(Qt::TabFocus);
        m_phraseButtons[i] = button;
        const auto [row, column] = kPhraseCells[i];
        phraseGrid->addWidget(button, row, column);
        connect(button, &QPushButton::clicked, this, [this, i] { phraseClicked(i); });
    }

    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(m_lineEdit, 1);
    sendRow->addWidget(m_sendButton);

    auto* left = new QVBoxLayout;
    left->addWidget(m_conversationBox, 1);
    left->addLayout(sendRow);

    auto* right = new QVBoxLayout;
    right->addWidget(playersLabel);
    right->addWidget(m_playerList, 1);
    right->addWidget(phrases);

    // The status line under everything: for a game hosted over the Internet,
    // what the router did with the game's ports.
    m_routerStatusLabel = new QLabel(this);
    m_routerStatusLabel->setObjectName(QStringLiteral("lblStatus"));
    m_routerStatusLabel->setTextFormat(Qt::PlainText);
    m_routerStatusLabel->setFrameShape(QFrame::StyledPanel);
    m_routerStatusLabel->setFrameShadow(QFrame::Sunken);
    m_routerStatusLabel->hide();
    // The link target comes from RouterPorts::kHelpPage; the label stays hidden until
    // followRouterStatus finds a router that needs forwarding by hand.
    m_routerHelpLabel = new QLabel(QStringLiteral("<a href=\"%1\">What to do?</a>")
                                   .arg(QString::fromLatin1(lobby::RouterPorts::kHelpPage)),
                               this);
    m_routerHelpLabel->setObjectName(QStringLiteral("lblStatusHelp"));
    m_routerHelpLabel->setTextFormat(Qt::RichText);
    m_routerHelpLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_routerHelpLabel->hide();
    // showHelp may be empty, in which case activating the link does nothing.
    connect(m_routerHelpLabel, &QLabel::linkActivated, this, [this](const QString& page) {
        if (m_lobbyConnection.showHelp)
            m_lobbyConnection.showHelp(page);
    });
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_routerStatusLabel, 1);
    statusRow->addWidget(m_routerHelpLabel);

    auto* panes = new QHBoxLayout;
    panes->addLayout(left, 1);
    panes->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addLayout(statusRow);

    setTabOrder(m_lineEdit, m_sendButton);
    setTabOrder(m_sendButton, m_playerList);

    connect(m_sendButton, &QPushButton::clicked, this, &Chat::sendTypedLine);
    // Return in the line clicks Send, so a typed line always takes the button's path, sound
    // included.
    connect(m_lineEdit, &QLineEdit::returnPressed, m_sendButton, &QPushButton::click);
    connect(m_playerList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { playerDoubleClicked(m_playerList->row(item)); });

    resize(600, 380);

    // What the window shows follows the session.
    connect(&conversation, &Conversation::chatLineAdded, m_conversationBox, &ChatTextBox::appendLine);
    connect(&conversation, &Conversation::chatCleared, m_conversationBox, &ChatTextBox::clearText);
    // A rewrite redraws the whole box from the conversation's current lines rather than appending.
    connect(&conversation, &Conversation::chatRewritten, m_conversationBox,
            [this] { m_conversationBox->showLines(m_conversation.chat().lines()); });
    connect(&roster, &Roster::changed, this, &Chat::showRoster);

    if (m_host) {
        // The host may remove a player: from the list's menu, which the
        // right button, the menu key or Delete opens over the current row.
        m_removeAction = new QAction(QStringLiteral("Remove Player from the Session"), this);
        m_removeAction->setObjectName(QStringLiteral("mnuRemovePlayer"));
        m_removeAction->setEnabled(false);
        connect(m_removeAction, &QAction::triggered, this, [this] {
            if (m_removeTarget != 0)
                emit removePlayerRequested(m_removeTarget);
        });
        m_playerMenu = new QMenu(this);
        m_playerMenu->setObjectName(QStringLiteral("mnuPlayers"));
        m_playerMenu->addAction(m_removeAction);
        // Both the list and its viewport are watched, because the events this filter handles can
        // arrive at either of them.
        m_playerList->viewport()->installEventFilter(this);
        m_playerList->installEventFilter(this);
        // Moving the current row, by mouse or keyboard, renames or disables the remove action at
        // once.
        connect(m_playerList, &QListWidget::currentRowChanged, this, &Chat::followCurrentRow);
        m_playerList->setToolTip(QStringLiteral("Right-click a player, or press Delete, to remove them from the session."));
    }
    // Fills the list for the roster as it stands now; later fills come from Roster::changed.
    showRoster();
}

// Installed only on the host's list and viewport. Delete on the list and every context-menu
// request are consumed here (return true), so the list never handles them itself; every other
// event goes to the base class.
bool Chat::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == m_playerList
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        openPlayerMenu();
        return true;
    }
    if (event->type() == QEvent::ContextMenu && (watched == m_playerList || watched == m_playerList->viewport())) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // The mouse names the row under it; the keyboard, the current row.
        if (menuEvent->reason() == QContextMenuEvent::Mouse) {
            // itemAt needs viewport coordinates, but the event may come from the list itself, so
            // its position is mapped first. A right click on empty space changes nothing, and the
            // menu then targets whichever row was already current.
            const QPoint at = m_playerList->viewport()->mapFrom(static_cast<QWidget*>(watched), menuEvent->pos());
            if (QListWidgetItem* item = m_playerList->itemAt(at))
                m_playerList->setCurrentItem(item);
            followCurrentRow();
            // No menu appears when the row holds the host, this copy's own player or no one.
            if (m_removeAction->isEnabled())
                m_playerMenu->popup(menuEvent->globalPos());
        } else {
            // A keyboard request opens the menu under the current row, exactly as Delete does.
            openPlayerMenu();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// An id of 0 stands for no player; the host's row and this copy's row are never targets.
// m_removeTarget follows the action's enabled state, so a trigger while it is 0 emits nothing.
void Chat::followCurrentRow()
{
    // Players have no remove action, so there is nothing to follow.
    if (!m_removeAction)
        return;
    const int row = m_playerList->currentRow();
    const PlayerId id = m_roster.idAt(row);
    const bool removable = id != 0 && id != m_roster.hostId() && id != m_roster.localId();
    m_removeTarget = removable ? id : 0;
    m_removeAction->setEnabled(removable);
    // players().at(row) is read only when removable, which means the row produced a real id.
    m_removeAction->setText(removable
                                ? QStringLiteral("Remove %1 from the Session").arg(m_roster.players().at(row).name)
                                : QStringLiteral("Remove Player from the Session"));
}

// Returns the menu so callers, such as tests, can act on it; it returns null on players and on
// rows that cannot be removed.
QMenu* Chat::openPlayerMenu()
{
    if (!m_removeAction)
        return nullptr;
    followCurrentRow();
    if (!m_removeAction->isEnabled())
        return nullptr;
    // Under the row, its one item active: Enter confirms, Escape does not.
    const QRect rect = m_playerList->visualItemRect(m_playerList->currentItem());
    m_playerMenu->popup(m_playerList->viewport()->mapToGlobal(rect.bottomLeft()));
    // With the remove item already active, Enter chooses it and Escape closes the menu without
    // emitting.
    m_playerMenu->setActiveAction(m_removeAction);
    return m_playerMenu;
}

Chat::~Chat() = default;

void Chat::showEvent(QShowEvent* event)
{
    // Placed only on the first show: centred in the screen's available area and lifted
    // kRaisePixels. Later shows keep wherever the user moved the window.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft() - QPoint(0, kRaisePixels));
        }
    }
    // Checked on each show, since the lobby connection may have created or dropped its RouterPorts
    // while the window was hidden.
    followRouterStatus();
    QWidget::showEvent(event);
}

void Chat::followRouterStatus()
{
    // m_router is a QPointer, so it reads null once its router has been destroyed. The same object
    // as before means its connection is already in place, and returning here avoids connecting it
    // twice.
    lobby::RouterPorts* router = m_lobbyConnection.routerPorts.get();
    if (router == m_router)
        return;
    // Detaches from the previous router so its later updates cannot overwrite the new one's
    // status.
    if (m_router)
        disconnect(m_router, nullptr, this, nullptr);
    m_router = router;
    if (!router) {
        m_routerStatusLabel->hide();
        m_routerHelpLabel->hide();
        return;
    }
    // The lambda captures the router raw, but the connection has router as sender and this as
    // context, so Qt drops it when either object goes away. The help link shows only while ports
    // must be forwarded by hand.
    auto show = [this, router] {
        m_routerStatusLabel->setText(router->statusLine());
        m_routerStatusLabel->setToolTip(router->details());
        m_routerHelpLabel->setVisible(router->needsForwardingByHand());
    };
    connect(router, &lobby::RouterPorts::statusChanged, this, show);
    show();
    m_routerStatusLabel->show();
}

void Chat::sessionEntered()
{
    followRouterStatus();
}

// Blocks every way of writing: the typing line, Send and all phrase buttons. playerDoubleClicked
// checks m_watching separately, so no private partner is chosen either.
void Chat::setWatching(bool watching)
{
    m_watching = watching;
    m_lineEdit->setEnabled(!watching);
    m_sendButton->setEnabled(!watching);
    for (QPushButton* button : m_phraseButtons)
        if (button)
            button->setEnabled(!watching);
    m_lineEdit->setPlaceholderText(watching ? QStringLiteral("Spectators read the chat; only players write in it.")
                                            : QString());
}

// Remembers the current player by id rather than by row, because rows shift. If the current row is
// 2 and the player on row 1 leaves, that same player is selected again on row 1.
void Chat::showRoster()
{
    // The current row stays on its player while the list changes round it.
    const PlayerId current = m_roster.idAt(m_playerList->currentRow());
    // With the list's signals blocked, clearing and refilling it fires no currentRowChanged;
    // followCurrentRow is called once at the end instead.
    const QSignalBlocker quiet(m_playerList);
    m_playerList->clear();
    for (int row = 0; row < m_roster.count(); ++row)
        m_playerList->addItem(m_roster.rowText(row));
    // If the remembered player is gone, the row is not restored and followCurrentRow judges
    // whatever row is current.
    if (current != 0 && m_roster.contains(current))
        m_playerList->setCurrentRow(m_roster.rowOf(current));
    followCurrentRow();
}

const QString& Chat::conversationText() const
{
    return m_conversation.chat().text();
}

// An index outside 0..kPhraseCount-1 yields an empty string.
QString Chat::phraseText(int index, bool host)
{
    if (index < 0 || index >= kPhraseCount)
        return {};
    return QString::fromLatin1(host ? kPhrases[index].hostText : kPhrases[index].playerText);
}

// The button sound plays and the line goes out exactly as typed; afterwards the line is emptied
// and focus returns to it for the next message.
void Chat::sendTypedLine()
{
    m_sound.play(platform::GameSound::ButtonPressed);
    m_conversation.sendChatLine(m_lineEdit->text());
    m_lineEdit->clear();
    m_lineEdit->setFocus();
}

void Chat::phraseClicked(int index)
{
    // No sound, and what was typed stays.
    m_conversation.sendChatLine(phraseText(index, m_host));
    m_lineEdit->setFocus();
}

// Ignored for spectators and for double-clicks that hit no row (row -1).
void Chat::playerDoubleClicked(int row)
{
    // The row's own player: the one whose name it shows.
    if (row >= 0 && !m_watching)
        m_conversation.choosePartner(m_roster.idAt(row));
}

}  // namespace zandle::multiplayer
