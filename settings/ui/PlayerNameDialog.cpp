/*
 * A dialog for the single player's name: a prompt, an edit box that starts with the given name,
 * and OK and Cancel buttons. OK is enabled only while the simplified text is non-empty. name()
 * gives that simplified text, with the spaces at the ends removed and inner runs of whitespace
 * reduced to one space.
 */
#include "settings/ui/PlayerNameDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zandle::settings {

// Longer names are cut when a high score is entered; the same bound here.
constexpr int kLongestPlayerName = 32;

PlayerNameDialog::PlayerNameDialog(const QString& name, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("playerNameDialog"));
    setWindowTitle(QStringLiteral("Player Name"));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Your &name in the history, its replays and exports:"), this);
    layout->addWidget(prompt);
    m_edit = new QLineEdit(name, this);
    m_edit->setObjectName(QStringLiteral("playerName"));
    // The box takes no more than 32 characters.
    m_edit->setMaxLength(kLongestPlayerName);
    m_edit->selectAll();
    prompt->setBuddy(m_edit);
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The test uses name(), so a text of only spaces keeps OK disabled; the first call below sets
    // the state for the name the dialog starts with.
    const auto check = [this] { m_ok->setEnabled(!this->name().isEmpty()); };
    connect(m_edit, &QLineEdit::textChanged, this, check);
    check();
    m_edit->setMinimumWidth(m_edit->fontMetrics().averageCharWidth() * 36);
}

QString PlayerNameDialog::name() const
{
    // Simplified here as well, so the caller gets exactly the text that enabled OK.
    return m_edit->text().simplified();
}

}  // namespace zandle::settings
