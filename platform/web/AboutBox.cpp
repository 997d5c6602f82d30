#include "platform/web/AboutBox.h"

#include "platform/settings/ProgramVersion.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "platform/web/LinkLabel.h"
#include "platform/web/UrlOpener.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zandle::platform {

AboutBox::AboutBox(QString productPage, SoundBoard& sound, UrlOpener& opener, QWidget* parent)
    : QDialog(parent)
    , m_productPage(std::move(productPage))
    , m_sound(sound)
    , m_opener(opener)
{
    setObjectName(QStringLiteral("aboutfrm"));
    setWindowTitle(tr("About Zandle"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Lines that answer a click with the product page.
    auto linkLine = [this](int index, const QString& text) {
        auto* label = new LinkLabel(text, this);
        label->setObjectName(QStringLiteral("Label1_%1").arg(index));
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        connect(label, &LinkLabel::clicked, this, &AboutBox::openProductPage);
        return label;
    };
    auto plainLine = [this](int index, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("Label2_%1").arg(index));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
        return label;
    };

    auto* title = linkLine(0, titleWithVersion(QString::fromLatin1(kProgramTitle)));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    title->setFont(titleFont);

    auto* history = linkLine(4, QStringLiteral("Originally programmed in 1996"));
    auto* sound2002 = plainLine(0, QStringLiteral("Updated with sound and improved graphics in 2002"));
    auto* internet2004 = plainLine(1, QStringLiteral("Internet-Enabled in 2004"));
    auto* donation = linkLine(
        5, QStringLiteral("If you like this program, please consider making a small donation!  See site for details."));
    auto* link = linkLine(6, m_productPage);
    link->setLinkLook(true);
    link->setToolTip(tr("Visit Website"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &AboutBox::pressOk);

    const int line = fontMetrics().lineSpacing();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(line * 2, line * 3 / 2, line * 2, line);
    layout->setSpacing(line / 4);
    layout->addWidget(title);
    layout->addSpacing(line);
    layout->addWidget(history);
    layout->addWidget(sound2002);
    layout->addWidget(internet2004);
    layout->addSpacing(line);
    layout->addWidget(donation);
    layout->addSpacing(line / 2);
    layout->addWidget(link);
    layout->addSpacing(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    const int width = std::max(layout->totalSizeHint().width(), fontMetrics().averageCharWidth() * 60);
    setFixedSize(width, layout->totalHeightForWidth(width));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void AboutBox::openProductPage()
{
    m_opener.OpenURL(m_productPage, 1);
}

void AboutBox::pressOk()
{
    m_sound.play(GameSound::ButtonPressed);
    accept();
}

}  // namespace zandle::platform
