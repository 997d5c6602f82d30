/*
 * Builds the chat window, echoes own lines and ready-made phrases into the conversation, and
 * passes them to an attached message layer. Without a layer, network sending, the private window,
 * receiving and roster checks are all skipped. startPolling runs a 1 ms timer; each tick drains
 * incoming messages through the layer and then checks the roster, and stopPolling halts it. The
 * status line at the bottom follows the connection's router ports, picked up whenever the window
 * is shown or polling starts.
 */
#include "multiplayer/Chat.h"

#include "multiplayer/MessageLayer.h"
#include "multiplayer/Roster.h"
#include "platform/sound/SoundBoard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace zandle::multiplayer {

namespace {

struct Phrase {
    const char* caption;
    const char* hostText;
    const char* playerText;
};

// Indexed by button number: button i shows caption i, sends host or player text i, and is named
// Command1_i.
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

// The window sits this far above the middle of the screen (100 twips).
constexpr int kRaisePixels = 100 / 15;

}  // namespace

Chat::Chat(lobby::ConnectionState& directPlay, round::SessionFlags& flags, MultiPlayerState& state,
           platform::SoundBoard& sound, QWidget* parent)
    : QWidget(parent, Qt::Window), m_directPlay(directPlay), m_flags(flags), m_state(state), m_sound(sound)
{
    setObjectName(QStringLiteral("Chat"));
    setWindowTitle(QStringLiteral("Zandle Chat Window"));

    txtMsg = new ChatTextBox(this);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setAccessibleName(QStringLiteral("Chat messages"));
    txtMsg->setMinimumSize(340, 220);

    txtSend = new QLineEdit(this);
    txtSend->setObjectName(QStringLiteral("txtSend"));
    txtSend->setAccessibleName(QStringLiteral("Message to send"));

    cmdSend = new QPushButton(QStringLiteral("Send"), this);
    cmdSend->setObjectName(QStringLiteral("cmdSend"));
    // With auto-default off, a focused button never becomes the window's default; Return in the
    // typing line is routed through the returnPressed connection below.
    cmdSend->setAutoDefault(false);

    lstPlayers = new QListWidget(this);
    lstPlayers->setObjectName(QStringLiteral("lstPlayers"));
    lstPlayers->setAccessibleName(QStringLiteral("Players"));
    lstPlayers->setSortingEnabled(false);
    lstPlayers->setMinimumWidth(150);

    auto* playersLabel = new QLabel(QStringLiteral("Players:"), this);
    playersLabel->setBuddy(lstPlayers);

    auto* phrases = new QGroupBox(QStringLiteral("Quick messages"), this);
    auto* phraseGrid = new QGridLayout(phrases);
    phraseGrid->setSpacing(4);
    phraseGrid->setColumnStretch(0, 1);
    phraseGrid->setColumnStretch(1, 1);
    for (int i = 0; i < kPhraseCount; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(kPhrases[i].caption), phrases);
        button->setObjectName(QStringLiteral("Command1_%1").arg(i));
        button->setAutoDefault(false);
        // Phrase buttons take focus only by Tab, so clicking one does not pull focus away from
        // where it was.
        button->setFocusPolicy(Qt::TabFocus);
        Command1[i] = button;
        const auto [row, column] = kPhraseCells[i];
        phraseGrid->addWidget(button, row, column);
        connect(button, &QPushButton::clicked, this, [this, i] { phraseClicked(i); });
    }

    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(txtSend, 1);
    sendRow->addWidget(cmdSend);

    auto* left = new QVBoxLayout;
    left->addWidget(txtMsg, 1);
    left->addLayout(sendRow);

    auto* right = new QVBoxLayout;
    right->addWidget(playersLabel);
    right->addWidget(lstPlayers, 1);
    right->addWidget(phrases);

    // The status line under everything: for a game hosted over the Internet,
    // what the router did with the game's ports.
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setFrameShape(QFrame::StyledPanel);
    lblStatus->setFrameShadow(QFrame::Sunken);
    lblStatus->hide();
    lblStatusHelp = new QLabel(QStringLiteral("<a href=\"%1\">What to do?</a>")
                                   .arg(QString::fromLatin1(lobby::RouterPorts::kHelpPage)),
                               this);
    lblStatusHelp->setObjectName(QStringLiteral("lblStatusHelp"));
    lblStatusHelp->setTextFormat(Qt::RichText);
    lblStatusHelp->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lblStatusHelp->hide();
    // Activating the link hands its page to the connection's showHelp, if one is set.
    connect(lblStatusHelp, &QLabel::linkActivated, this, [this](const QString& page) {
        if (m_directPlay.showHelp)
            m_directPlay.showHelp(page);
    });
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(lblStatus, 1);
    statusRow->addWidget(lblStatusHelp);

    auto* panes = new QHBoxLayout;
    panes->addLayout(left, 1);
    panes->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addLayout(statusRow);

    setTabOrder(txtSend, cmdSend);
    setTabOrder(cmdSend, lstPlayers);

    tmrMSG = new QTimer(this);
    tmrMSG->setObjectName(QStringLiteral("tmrMSG"));
    tmrMSG->setInterval(1);

    connect(cmdSend, &QPushButton::clicked, this, &Chat::cmdSendClicked);
    connect(txtSend, &QLineEdit::returnPressed, cmdSend, &QPushButton::click);
    connect(lstPlayers, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { playerDoubleClicked(lstPlayers->row(item)); });
    connect(tmrMSG, &QTimer::timeout, this, &Chat::receiveTick);

    resize(600, 380);
    txtMsg->clearText();
}

Chat::~Chat() = default;

void Chat::showEvent(QShowEvent* event)
{
    // Placement happens only on the first show, so a window the player moved stays where it was
    // when shown again.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            // Centres the frame on the screen's available area and lifts it by kRaisePixels, which
            // integer division makes 6 pixels.
            move(frame.topLeft() - QPoint(0, kRaisePixels));
        }
    }
    followRouterStatus();
    QWidget::showEvent(event);
}

void Chat::followRouterStatus()
{
    lobby::RouterPorts* router = m_directPlay.routerPorts.get();
    // Returns at once for the router already followed, so repeated shows and startPolling calls
    // connect statusChanged only once; the QPointer reads null once that router is destroyed.
    if (router == m_router)
        return;
    // Drops every connection from the previous router to this window before following the new one.
    if (m_router)
        disconnect(m_router, nullptr, this, nullptr);
    m_router = router;
    if (!router) {
        lblStatus->hide();
        lblStatusHelp->hide();
        return;
    }
    auto show = [this, router] {
        lblStatus->setText(router->statusLine());
        lblStatus->setToolTip(router->details());
        // The help link appears only when the router reports that its ports must be forwarded by
        // hand.
        lblStatusHelp->setVisible(router->needsForwardingByHand());
    };
    connect(router, &lobby::RouterPorts::statusChanged, this, show);
    show();
    lblStatus->show();
}

void Chat::startPolling()
{
    tmrMSG->setInterval(1);
    tmrMSG->start();
    followRouterStatus();
}

void Chat::stopPolling()
{
    tmrMSG->stop();
}

QString Chat::phraseText(int index, bool host)
{
    if (index < 0 || index >= kPhraseCount)
        return {};
    return QString::fromLatin1(host ? kPhrases[index].hostText : kPhrases[index].playerText);
}

void Chat::sendChatLine(const QString& text)
{
    // The check comes before the append, so the limit can be passed by one line: a conversation of
    // 1000001 characters is emptied and then holds only the new line.
    if (txtMsg->length() > kConversationLimit)
        txtMsg->clearText();
    // The local echo carries the player's name; the network gets only the text, tagged for
    // everybody.
    txtMsg->appendLine(m_directPlay.playerName + QStringLiteral("> ") + text);
    if (m_layer)
        m_layer->sendTypedLine(kKindEverybody, text);
    txtSend->setFocus();
}

void Chat::cmdSendClicked()
{
    m_sound.effect(QStringLiteral("Wave6.wav"), 3, 0, platform::WhenOff::Silent);
    sendChatLine(txtSend->text());
    txtSend->clear();
}

void Chat::phraseClicked(int index)
{
    // The host sends the host wording: phrase 3 reads "End this round?" on the host and "End this
    // round please." elsewhere.
    sendChatLine(phraseText(index, m_flags.isHost));
}

void Chat::playerDoubleClicked(int row)
{
    if (row < 0)
        return;
    // The row's own player: the one whose name it shows.
    m_state.privatePartnerId = Roster::rowPlayerId(*lstPlayers, row);
    // The partner id is stored even for the player's own row, but the private window opens only
    // for someone else and only with a layer attached.
    if (m_state.privatePartnerId != m_directPlay.myPlayerId && m_layer)
        m_layer->ShowPrivateWindow();
}

void Chat::receiveTick()
{
    if (!m_layer)
        return;
    // Several messages per tick: a busy conversation must not queue up behind
    // the timer. A handler may end the session or stop the polling.
    for (int taken = 0; taken < kMessagesPerTick; ++taken) {
        m_layer->receiveMessage();
        // Stops early when a handler detached the layer or stopped the timer, when there is no
        // service, or when nothing is pending, so at most kMessagesPerTick messages are taken per
        // tick.
        if (!m_layer || !tmrMSG->isActive() || !m_directPlay.service || m_directPlay.service->pendingMessages() == 0)
            break;
    }
    // The roster is checked once per tick after receiving, and only if the layer survived the
    // handlers.
    if (m_layer)
        m_layer->checkRoster();
}

}  // namespace zandle::multiplayer
