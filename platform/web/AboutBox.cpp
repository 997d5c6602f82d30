/*
 * Builds the fixed-size About dialog: centred lines of text, some of which open the product page
 * through UrlOpener when clicked, then a credit line, a Licences button and OK. The Licences
 * window is built on the first press and kept for later presses. It lists each Credit's work and
 * shows the licence file of the selected row. OK plays the button sound through SoundBoard before
 * accepting. The SoundBoard and UrlOpener are used on later clicks, so both must outlive the
 * dialog.
 */
#include "platform/web/AboutBox.h"

#include "platform/settings/ProgramVersion.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"
#include "platform/web/LinkLabel.h"
#include "platform/web/UrlOpener.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zandle::platform {

AboutBox::AboutBox(QString productPage, QString creditLine, QList<Credit> credits, SoundBoard& sound,
                   UrlOpener& opener, QWidget* parent)
    : QDialog(parent)
    , m_productPage(std::move(productPage))
    , m_credits(std::move(credits))
    , m_sound(sound)
    , m_opener(opener)
{
    setObjectName(QStringLiteral("aboutfrm"));
    setWindowTitle(tr("About Zandle"));
    // Removes the help button that some platforms add to a dialog's title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Lines that answer a click with the product page.
    auto linkLine = [this](int index, const QString& text) {
        auto* label = new LinkLabel(text, this);
        // Object names are built from the index, so linkLine(4, …) is "Label1_4" and plainLine(1,
        // …) is "Label2_1"; each family numbers its own lines.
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
    // Half as large again as the dialog's default font, so 9 pt becomes 13.5 pt.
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

    auto* credit = new QLabel(creditLine, this);
    credit->setObjectName(QStringLiteral("credits"));
    credit->setTextFormat(Qt::PlainText);
    credit->setAlignment(Qt::AlignHCenter);
    credit->setWordWrap(true);
    auto* licences = new QPushButton(tr("&Licences..."), this);
    licences->setObjectName(QStringLiteral("licences"));
    // With no credits the licence list would be empty, so the button is disabled.
    licences->setEnabled(!m_credits.isEmpty());
    connect(licences, &QPushButton::clicked, this, &AboutBox::showLicences);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &AboutBox::pressOk);

    const int line = fontMetrics().lineSpacing();
    auto* layout = new QVBoxLayout(this);
    // Margins and spacing scale with the font's line spacing: at 16 px that gives 32 left and
    // right, 24 at the top, 16 at the bottom and 4 between widgets.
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
    layout->addWidget(credit);
    layout->addSpacing(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(licences);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The box is at least 60 average characters wide; its height is what the word-wrapped labels
    // need at that width, and fixing both stops the box from being resized.
    const int width = std::max(layout->totalSizeHint().width(), fontMetrics().averageCharWidth() * 60);
    setFixedSize(width, layout->totalHeightForWidth(width));

    // Centred on the primary screen's available area; with no screen, the window system's default
    // position stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void AboutBox::showLicences()
{
    // Built only on the first press; later presses show the same window with its row still
    // selected.
    if (!m_licences) {
        m_licences = new QDialog(this);
        m_licences->setObjectName(QStringLiteral("licencesWindow"));
        m_licences->setWindowTitle(tr("Credits and Licences"));
        auto* works = new QListWidget(m_licences);
        works->setObjectName(QStringLiteral("works"));
        works->setAccessibleName(tr("Works"));
        auto* text = new QPlainTextEdit(m_licences);
        text->setObjectName(QStringLiteral("licenceText"));
        text->setAccessibleName(tr("Licence"));
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        for (const Credit& credit : std::as_const(m_credits))
            works->addItem(credit.work);
        // Loads the selected work's licence file each time the row changes. A row outside the
        // list, such as -1, is ignored, and an unreadable file shows a message in place of the
        // text.
        connect(works, &QListWidget::currentRowChanged, text, [this, text](int row) {
            if (row < 0 || row >= m_credits.size())
                return;
            QFile file(m_credits.at(row).licenceFile);
            text->setPlainText(file.open(QIODevice::ReadOnly)
                                   ? QString::fromUtf8(file.readAll())
                                   : tr("The licence file %1 is missing: reinstall the game.")
                                         .arg(m_credits.at(row).licenceFile));
        });
        // The works' names whole beside the text.
        works->setMinimumWidth(works->sizeHintForColumn(0) + 2 * works->frameWidth() + 8);
        auto* split = new QSplitter(m_licences);
        split->addWidget(works);
        split->addWidget(text);
        split->setStretchFactor(1, 1);
        auto* close = new QDialogButtonBox(QDialogButtonBox::Close, m_licences);
        connect(close, &QDialogButtonBox::rejected, m_licences, &QDialog::reject);
        auto* layout = new QVBoxLayout(m_licences);
        layout->addWidget(split, 1);
        layout->addWidget(close);
        const int em = fontMetrics().averageCharWidth();
        // The wanted size is the list's width plus about 84 characters of text, by 34 lines;
        // fitOnScreen shrinks it to the screen and centres it over the About box.
        fitOnScreen(m_licences, QSize(works->minimumWidth() + em * 84, fontMetrics().lineSpacing() * 34), this);
        // Selecting row 0 after the connect fires the handler, so the first licence is already
        // shown when the window opens.
        works->setCurrentRow(0);
    }
    m_licences->show();
    m_licences->raise();
}

void AboutBox::openProductPage()
{
    m_opener.OpenURL(m_productPage, 1);
}

void AboutBox::pressOk()
{
    // The sound is started before accept() closes the box.
    m_sound.play(GameSound::ButtonPressed);
    accept();
}

}  // namespace zandle::platform
