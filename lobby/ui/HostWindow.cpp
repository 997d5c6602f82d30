/*
 * Builds the modal host dialog, hands its form to a HostController and redraws itself from the
 * controller's signals. The controller decides the address line, the router line, whether an
 * attempt is busy and whether the Internet address is still being fetched; the window mirrors
 * these, shows the public-list row only for INTERNET and lays a wait panel over itself while busy.
 * hostSession() starts an attempt, the hosted signal passes the result to the context's
 * sessionHosted callback and accepts, and every way of closing goes through done(), which cancels
 * the attempt.
 */
#include "lobby/ui/HostWindow.h"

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
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace zandle::lobby {

using namespace platform::session;

// m_controller is built from fields of m_ctx, so m_ctx must be initialized before it.
HostWindow::HostWindow(HostWindowContext context, QWidget* parent)
    : QDialog(parent),
      m_ctx(std::move(context)),
      m_controller(m_ctx.connection, m_ctx.settings,
                   HostOptions{m_ctx.gameList, m_ctx.portText, m_ctx.localIP, m_ctx.random, m_ctx.rules})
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
    // Hidden for good; playerNameSettled still fills it with the formal name.
    m_formalNameLabel->hide();
    m_formalNameEdit->hide();
    auto* passwordLabel = label("lblPassword", QStringLiteral("Password (if desired):"));
    m_passwordEdit = textBox("txtPassword", QString());
    m_passwordEdit->setAccessibleName(QStringLiteral("Password (if desired)"));
    auto* maxPlayersLabel = label("lblMaxPlayers", QStringLiteral("Max Players (LIMIT 10):"));
    m_maxPlayersEdit = textBox("txtMaxPlayers", QStringLiteral("10"));
    m_maxPlayersEdit->setAccessibleName(QStringLiteral("Max Players (limit 10)"));
    // Two characters hold the limit of 10; the width fits three digits plus padding.
    m_maxPlayersEdit->setMaxLength(2);
    m_maxPlayersEdit->setFixedWidth(m_maxPlayersEdit->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 16);

    m_networkLabel = label("Label1_0", QStringLiteral("Available Over:"));
    m_lanButton = new QRadioButton(QStringLiteral("LAN"), this);
    m_lanButton->setObjectName(QStringLiteral("GScale_0"));
    m_internetButton = new QRadioButton(QStringLiteral("INTERNET"), this);
    m_internetButton->setObjectName(QStringLiteral("GScale_1"));
    m_lanButton->setChecked(true);
    auto* scale = new QButtonGroup(this);
    // The ids are what the idToggled handler tests: 1 means INTERNET.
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

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    int row = 0;
    // Labels go right-aligned in column 0 and fields in column 1; the captured row counter
    // advances one row per call.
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
    // The router line spans both columns under the address row.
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
    m_waitCaption = new QLabel(QStringLiteral("Creating Host Session..."), m_waitPanel);
    m_waitCaption->setObjectName(QStringLiteral("Capt"));
    m_waitCaption->setAlignment(Qt::AlignCenter);
    auto* waitLayout = new QVBoxLayout(m_waitPanel);
    waitLayout->setContentsMargins(18, 14, 18, 14);
    waitLayout->addWidget(m_waitCaption);
    // Starts hidden; render() shows it whenever the controller is busy.
    m_waitPanel->hide();

    connect(scale, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // idToggled fires for the button turned off as well; acting only on the checked one
        // handles each switch once.
        if (!checked)
            return;
        m_publicListLabel->setVisible(id == 1);
        m_publicListCheck->setVisible(id == 1);
        // The controller is told first, so renderAddress() and render() read the state for the new
        // choice.
        m_controller.chooseNetwork(id == 1);
        renderAddress();
        render();
    });
    connect(m_okButton, &QPushButton::clicked, this, &HostWindow::hostSession);
    connect(m_cancelButton, &QPushButton::clicked, this, &HostWindow::cancel);

    connect(&m_controller, &HostController::stepChanged, this, &HostWindow::render);
    connect(&m_controller, &HostController::fetchingAddressChanged, this, &HostWindow::render);
    connect(&m_controller, &HostController::addressChanged, this, &HostWindow::renderAddress);
    connect(&m_controller, &HostController::routerStatusChanged, this, &HostWindow::renderRouter);
    connect(&m_controller, &HostController::playerNameSettled, this,
            [this](const QString& name, const QString& formal) {
                m_playerNameEdit->setText(name);
                m_formalNameEdit->setText(formal);
            });
    connect(&m_controller, &HostController::notice, this, &HostWindow::box);
    connect(&m_controller, &HostController::hosted, this, [this](const HostedSession& hosted) {
        // The busy pointer stays while the program turns into the host.
        setBusy(true);
        m_waitPanel->hide();
        hide();
        if (m_ctx.sessionHosted)
            m_ctx.sessionHosted(hosted);
        // Restored once the callback returns and before accept(), keeping the override cursors
        // balanced.
        setBusy(false);
        // accept() passes through done(), which also calls the controller's cancel().
        accept();
    });

    setMinimumWidth(380);
    adjustSize();

    // Load.
    m_sessionNameEdit->setText(m_ctx.settings.hostSessionName);
    m_playerNameEdit->setText(m_ctx.settings.hostPlayerName);
    // Drawn once from the controller's starting state; later redraws come from its signals and the
    // network switch.
    renderAddress();
    render();
}

HostWindow::~HostWindow()
{
    // The window's own attempt ends with it.
    m_controller.cancel();
    // Pops the wait cursor if the window is destroyed while busy.
    setBusy(false);
}

void HostWindow::showEvent(QShowEvent* event)
{
    // Centred on its screen only on the first show; later shows keep the position the player left
    // it at.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    // Re-placed on every show and resize so the panel stays centred on the current size.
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
    // Example: a 380 by 300 window with a smaller hint gives a 348 by 100 panel at x 16, y 100.
    const int w = std::max(hint.width(), width() - 32);
    const int h = std::max(hint.height(), height() / 3);
    m_waitPanel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    // raise() puts the panel above every sibling in the window.
    m_waitPanel->raise();
}

HostForm HostWindow::form() const
{
    HostForm f;
    f.sessionName = m_sessionNameEdit->text();
    f.playerName = m_playerNameEdit->text();
    f.password = m_passwordEdit->text();
    f.maxPlayers = m_maxPlayersEdit->text();
    f.internet = m_internetButton->isChecked();
    f.announce = m_publicListCheck->isChecked();
    return f;
}

void HostWindow::render()
{
    const bool busy = m_controller.isBusy();
    setBusy(busy);
    m_waitPanel->setVisible(busy);
    if (busy)
        placeWaitPanel();
    // "OK" waits for the Internet address.
    m_okButton->setEnabled(!m_controller.fetchingAddress());
}

void HostWindow::renderAddress()
{
    m_addressLabel->setText(m_controller.addressLabel());
    m_addressEdit->setText(m_controller.address());
    // Cursor at 0 shows the start of a long address; the tooltip gives all of it.
    m_addressEdit->setCursorPosition(0);
    m_addressEdit->setToolTip(m_addressEdit->text());
}

void HostWindow::renderRouter()
{
    // The label keeps its room while hidden, so switching it on or off does not resize the window.
    m_routerLabel->setVisible(m_controller.routerLineShown());
    m_routerLabel->setText(m_controller.routerLine());
    m_routerLabel->setToolTip(m_controller.routerDetails());
}

void HostWindow::setBusy(bool busy)
{
    // Override cursors stack in QApplication, so m_busy makes each push meet exactly one restore;
    // repeating a value does nothing.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void HostWindow::box(const QString& text)
{
    // A hidden window is not made the parent of the message.
    m_ctx.dialogs.inform(isVisible() ? this : nullptr, text);
}

void HostWindow::hostSession()
{
    // Ignored while an attempt runs or the address is still being fetched, so one press starts at
    // most one attempt.
    if (m_controller.isBusy() || m_controller.fetchingAddress())
        return;
    m_ctx.sound.play(platform::GameSound::ButtonPressed);
    // The notice is drawn before the session is set up.
    m_waitPanel->show();
    placeWaitPanel();
    m_controller.host(form());
}

void HostWindow::cancel()
{
    m_ctx.sound.play(platform::GameSound::ButtonPressed);
    // reject() ends in done(), where the attempt is cancelled.
    reject();
}

void HostWindow::done(int result)
{
    // Cancel, the close box or the program's exit: the attempt under way ends at once.
    m_controller.cancel();
    // Cursor and panel are reset directly here instead of waiting for the next render().
    setBusy(false);
    m_waitPanel->hide();
    QDialog::done(result);
}

}  // namespace zandle::lobby
