/*
 * Shows the challenge code in a bold, fixed-width, selectable label beside a Copy button that puts
 * the stored code on the clipboard. The chip starts hidden; setCode sets the code, the label, the
 * screen reader's name and whether the chip shows.
 */
#include "app/ChallengeChip.h"

#include "look/ui/Look.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zandle::app {

ChallengeChip::ChallengeChip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("challengeLine"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("challengeCode"));
    // Plain text, so a code is never taken as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line, never broken mid-code.
    m_label->setWordWrap(false);
    QFont codeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    codeFont.setBold(true);
    m_label->setFont(codeFont);
    look::setLook(m_label, look::Role::Summary);
    m_label->setToolTip(QStringLiteral("Challenge code: this board under these rules; a friend who plays the code "
                                       "plays the same board"));
    auto* copy = new QPushButton(QStringLiteral("Cop&y"), this);
    copy->setObjectName(QStringLiteral("copyCodeBtn"));
    copy->setAccessibleName(QStringLiteral("Copy the challenge code"));
    layout->addWidget(m_label);
    layout->addWidget(copy);
    layout->addStretch(1);
    // Starts from the widget's own policy, so only the kept place when hidden is added.
    QSizePolicy keepPlace = sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    setSizePolicy(keepPlace);
    hide();
    connect(copy, &QPushButton::clicked, this, [this] {
        // With no code, Copy leaves the clipboard as it was.
        if (!m_code.isEmpty())
            QGuiApplication::clipboard()->setText(m_code);
    });
}

void ChallengeChip::setCode(const QString& groupedCode)
{
    m_code = groupedCode;
    m_label->setText(groupedCode);
    // A screen reader hears what the characters are, not only the characters.
    m_label->setAccessibleName(QStringLiteral("Challenge code ") + groupedCode);
    setVisible(!groupedCode.isEmpty());
}

}  // namespace zandle::app
