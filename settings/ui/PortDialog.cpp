/*
 * Shows the hosting port dialog with its advice, and works out which TCP port a port text means.
 * The dialog edits the shared Settings it is given. showEvent and reject copy the port and the
 * router choice from Settings into the widgets. pressOk checks the typed port with
 * acceptablePortSetting; only when it passes does it copy both back and write every setting to the
 * store. loadSettings refreshes Settings from the store first. hostingTcpPort and hostingAdvice
 * keep the hosting advice in step with the port box as it changes.
 */
#include "settings/ui/PortDialog.h"

#include "platform/sound/SoundBoard.h"
#include "platform/ui/NoticeLabel.h"
#include "platform/web/LinkLabel.h"
#include "platform/web/UrlOpener.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zandle::settings {

namespace {

// Plain text keeps characters such as & or < shown as written instead of being read as rich text.
QLabel* wrappedLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The fourth line of the dialog; it names the product page, which follows the
// web server setting.
QString webLineText(const Settings& settings)
{
    // Built from productPageAddress, so the line shows the host in Settings at the time it is
    // made; loadSettings rebuilds it.
    return QStringLiteral("For the latest suggestions on getting multi-player games to work over the "
                          "Internet, visit the Zandle web site:  ")
        + productPageAddress(settings);
}

}  // namespace

quint16 hostingTcpPort(const QString& portText)
{
    // The leading number of the text when it is a usable port, else the game's port.
    qint64 value = 0;
    // Reading stops at the first non-digit, so "8080abc" gives 8080. The loop returns kGamePort as
    // soon as the value passes 65535 (for example, "70000"), so the qint64 never grows further.
    // Ports below 1024 pass here, unlike in acceptablePortSetting.
    for (const QChar c : portText.trimmed()) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > 65535)
            return kGamePort;
    }
    // An empty text, a text with no leading digit, and 0 all give kGamePort.
    return value >= 1 ? quint16(value) : kGamePort;
}

QString hostingAdvice(const QString& portText)
{
    const QString tcp = QString::number(hostingTcpPort(portText));
    // The two-argument arg fills %1 and %2 in one pass, so the first number's text is not searched
    // again for markers.
    return QStringLiteral("When HOSTING a game:  You must MANUALLY set up a port forward to the IP of the host "
                          "computer.  Forward TCP port %1 (the port below; %2 when it is 0) and UDP port %2 to "
                          "the IP address of the host.  Players on the Internet then find and join your game "
                          "at your Internet address.")
        .arg(tcp, QString::number(kGamePort));
}

PortDialog::PortDialog(Settings& settings, platform::SettingsStore& store, platform::SoundBoard& sound,
                       platform::UrlOpener& opener, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_store(store)
    , m_sound(sound)
    , m_opener(opener)
{
    setObjectName(QStringLiteral("frmMPOptions"));
    setWindowTitle(QStringLiteral("Zandle Port Setting"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* intro = wrappedLabel(
        QStringLiteral("Zandle uses its own network session service to play network & Internet games.  "
                       "If you are playing through a dial-up Internet connection, you can leave this port "
                       "set to 0.  However, if you are playing behind a NAT (router), please observe the "
                       "following:"),
        QStringLiteral("Label1_0"), this);
    // The advice starts with the default port; the textChanged connection below keeps it current,
    // including after setText calls from showEvent, reject and loadSettings.
    auto* hosting =
        wrappedLabel(hostingAdvice(QString::fromLatin1(kDefaultPortSetting)), QStringLiteral("Label1_1"), this);
    auto* joining = wrappedLabel(
        QStringLiteral("When JOINING a game:  If you are behind a NAT (router), you MUST enable UPnP."),
        QStringLiteral("Label1_2"), this);

    m_webLine = new platform::LinkLabel(webLineText(m_settings), this);
    m_webLine->setObjectName(QStringLiteral("Label1_3"));
    m_webLine->setWordWrap(true);
    m_webLine->setLinkLook(true);
    m_webLine->setToolTip(tr("Visit Website"));
    connect(m_webLine, &platform::LinkLabel::clicked, this, &PortDialog::openWebSite);

    auto* portLabel = new QLabel(QStringLiteral("Port Number (Hosting):"), this);
    portLabel->setObjectName(QStringLiteral("lblPort"));
    // The box starts at the default; showEvent puts the saved port in before the dialog is seen.
    m_port = new QLineEdit(QString::fromLatin1(kDefaultPortSetting), this);
    m_port->setObjectName(QStringLiteral("txtPortNum"));
    m_port->setAccessibleName(QStringLiteral("Port Number (Hosting)"));
    m_port->setMinimumWidth(m_port->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10);
    m_port->setToolTip(QStringLiteral("0, or a port from %1 to %2").arg(kLowestSettablePort).arg(kHighestSettablePort));
    portLabel->setBuddy(m_port);
    // The advice names the port the host will really listen on.
    connect(m_port, &QLineEdit::textChanged, hosting,
            [hosting](const QString& text) { hosting->setText(hostingAdvice(text)); });

    // What is wrong with the port typed, when OK finds it unusable.
    m_portProblem = new platform::NoticeLabel(this);
    m_portProblem->setObjectName(QStringLiteral("lblPortProblem"));
    m_portProblem->setWordWrap(true);
    m_portProblem->hide();
    // textEdited fires only when the player types, so the setText in showEvent does not hide a
    // problem it has just announced.
    connect(m_port, &QLineEdit::textEdited, m_portProblem, &QWidget::hide);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("Command1"));
    // OK is the default button and Cancel is not auto-default, so Enter in the port box runs
    // pressOk.
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    // OK goes to pressOk rather than straight to accept, so an unusable port keeps the dialog
    // open.
    connect(m_ok, &QPushButton::clicked, this, &PortDialog::pressOk);
    connect(cancel, &QPushButton::clicked, this, &PortDialog::reject);

    // Saved with the other settings by "OK", like the port.
    // A check box does not wrap: a short caption, the details in its tip.
    m_routerSetUp = new QCheckBox(QStringLiteral("Let my router open these ports automatically for Internet games"), this);
    m_routerSetUp->setObjectName(QStringLiteral("chkRouterSetUp"));
    m_routerSetUp->setToolTip(QStringLiteral("While you host an Internet game, Zandle asks the router (UPnP or NAT-PMP) "
                                             "to forward the hosting TCP port and UDP port %1 to this computer.")
                                  .arg(kGamePort));
    m_routerSetUp->setChecked(m_settings.routerSetUp);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(portLabel);
    portRow->addWidget(m_port);
    portRow->addStretch(1);

    const int gap = fontMetrics().lineSpacing() / 2;
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(gap);
    layout->addWidget(intro);
    layout->addWidget(hosting);
    layout->addWidget(joining);
    layout->addWidget(m_webLine);
    layout->addSpacing(gap);
    layout->addWidget(m_routerSetUp);
    layout->addLayout(portRow);
    layout->addWidget(m_portProblem);
    layout->addWidget(buttons);

    // Wide enough for the long lines to wrap into a few comfortable rows, and
    // as tall as the wrapped text needs at that width.
    const int width = fontMetrics().averageCharWidth() * 80;
    setMinimumWidth(width);
    // totalHeightForWidth measures the wrapped labels at the chosen width, so the minimum height
    // fits every line of text.
    const int height = layout->totalHeightForWidth(width);
    setMinimumHeight(height);
    resize(width, height);

    // With no primary screen, the dialog keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void PortDialog::loadSettings()
{
    // This replaces every field of the shared Settings from the store, not only the two shown
    // here.
    settings::loadSettings(m_settings, m_store);
    m_port->setText(m_settings.portSetting);
    m_routerSetUp->setChecked(m_settings.routerSetUp);
    // The web line names the product page, which follows the host setting.
    m_webLine->setText(webLineText(m_settings));
}

QString PortDialog::portText() const
{
    return m_port->text();
}

QString portProblemText()
{
    return QStringLiteral("The port must be 0 (the game's own port, %1) or a number from %2 to %3.")
        .arg(kGamePort)
        .arg(kLowestSettablePort)
        .arg(kHighestSettablePort);
}

void PortDialog::pressOk()
{
    // The sound plays before the check, so a refused port still sounds the press.
    m_sound.play(platform::GameSound::ButtonPressed);
    const std::optional<QString> port = acceptablePortSetting(m_port->text());
    if (!port) {
        // Nothing is saved; the player corrects the box or cancels.
        m_portProblem->announce(portProblemText());
        m_port->selectAll();
        m_port->setFocus();
        return;
    }
    // The box and Settings both get the normalised port: " 027660 " becomes "27660".
    m_port->setText(*port);
    m_settings.portSetting = *port;
    m_settings.routerSetUp = m_routerSetUp->isChecked();
    // Every setting is written, not only these two; a failed write is ignored and the values in
    // memory stay.
    saveSettings(m_settings, m_store);
    accept();
}

void PortDialog::reject()
{
    m_portProblem->hide();
    // Restoring the widgets from Settings means a port typed and then cancelled does not reappear;
    // QDialog also routes Escape through this virtual.
    m_port->setText(m_settings.portSetting);
    m_routerSetUp->setChecked(m_settings.routerSetUp);
    QDialog::reject();
}

void PortDialog::showEvent(QShowEvent* event)
{
    // Runs on every show, so the widgets always start from Settings rather than from what was last
    // typed, and a stored port that acceptablePortSetting refuses is announced at once.
    m_port->setText(m_settings.portSetting);
    // A port saved by an earlier release may be one this dialog refuses.
    if (acceptablePortSetting(m_settings.portSetting))
        m_portProblem->hide();
    else
        m_portProblem->announce(portProblemText());
    m_routerSetUp->setChecked(m_settings.routerSetUp);
    m_port->selectAll();
    m_port->setFocus();
    QDialog::showEvent(event);
}

void PortDialog::openWebSite()
{
    // The address is built at click time, so it follows any host change made by loadSettings.
    m_opener.OpenURL(productPageAddress(m_settings), 1);
}

}  // namespace zandle::settings
