/*
 * A dialog that decodes the challenge code again on every edit, using the cube-set lookup it was
 * given, and keeps the latest result in m_decoded. The status line shows the decoded board, rules
 * and length, or the fault when the code cannot be read. Faults that only mean the code is
 * unfinished stay silent while typing. Play is routed through accept, which closes the dialog only
 * when m_decoded holds a challenge. Otherwise it shows the fault under the box and puts focus back
 * in it.
 */
#include "round/ui/ChallengeCodeDialog.h"

#include "platform/ui/Dialogs.h"
#include "look/ui/Look.h"
#include "round/Rules.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zandle::round {

ChallengeCodeDialog::ChallengeCodeDialog(platform::Dialogs& dialogs, QWidget* owner, CubeSetFor cubeSets)
    : QDialog(owner), m_dialogs(dialogs), m_cubeSets(std::move(cubeSets))
{
    setObjectName(QStringLiteral("challengeCodeDialog"));
    setWindowTitle(QStringLiteral("Play a Challenge Code"));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Type or paste the challenge code you were given. "
                                             "It deals the same board under the same rules."),
                              this);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("challengeCode"));
    m_edit->setAccessibleName(QStringLiteral("Challenge code"));
    m_edit->setPlaceholderText(QStringLiteral("ABCD-EFGH-JKMN-PQR-STV"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The code is shown in the system's fixed-width font at 1.3 times its size, so characters line
    // up.
    mono.setPointSizeF(mono.pointSizeF() * 1.3);
    m_edit->setFont(mono);
    // The box is kept at least as wide as 48 W glyphs, a wide letter, so a full code fits.
    m_edit->setMinimumWidth(m_edit->fontMetrics().horizontalAdvance(QString(48, u'W')));
    layout->addWidget(m_edit);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("challengeStatus"));
    m_status->setWordWrap(true);
    look::setLook(m_status, look::Role::Quiet);
    layout->addWidget(m_status);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Play"));
    layout->addWidget(m_buttons);
    // Accepted goes to this class's accept, so Play is checked first; Cancel rejects directly.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &ChallengeCodeDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_edit, &QLineEdit::textChanged, this, &ChallengeCodeDialog::codeEdited);
    // Decoding the empty text sets m_decoded and the status from the start; an empty code's fault
    // shows nothing.
    codeEdited(QString());
}

QString ChallengeCodeDialog::describe(const Challenge& challenge)
{
    // For a timed round of 180 seconds with words of 3 letters or more, the text ends "words of 3
    // letters or more, 3:00".
    QString text = QStringLiteral("%1 board, words of %2 letters or more, ")
                       .arg(challenge.rules.geometry.name())
                       .arg(challenge.rules.minWordLength);
    if (!challenge.rules.isTimed())
        text += QLatin1String(modeRow(challenge.rules.mode).name);
    else
        text += clockText(challenge.seconds);
    return text;
}

void ChallengeCodeDialog::codeEdited(const QString& text)
{
    m_decoded = decodeChallenge(text, m_cubeSets);
    if (m_decoded.ok()) {
        m_status->setText(describe(*m_decoded.challenge));
        return;
    }
    // While the code is still being typed only a wrong character is worth saying.
    const bool shortSoFar = m_decoded.fault == ChallengeFault::WrongLength || m_decoded.fault == ChallengeFault::Empty;
    showFault(shortSoFar ? QString() : challengeFaultText(m_decoded));
}

void ChallengeCodeDialog::showFault(const QString& fault)
{
    m_status->setText(fault);
    // A screen reader hears the fault with the code box it is about.
    m_edit->setAccessibleDescription(fault);
}

void ChallengeCodeDialog::accept()
{
    if (!m_decoded.ok()) {
        // The fault is said once, under the code (a box saying it again
        // over the line that already did was one error shown twice).
        showFault(challengeFaultText(m_decoded));
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace zandle::round
