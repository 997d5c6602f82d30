/*
 * A modal dialog asks whether a new high score should go on the list; "Yes" reveals a name row
 * whose "Add Me!" button records the entry. onAddMe cleans the name, adds it to the table with the
 * current round and today's date, hides this dialog and opens the table window modally with the
 * new slot highlighted. nameEntered, entryAdded and discarded report the outcome. m_busy and a
 * QPointer to the dialog keep it consistent when a signal handler or a nested dialog closes it
 * part-way through. Closing the dialog deletes it.
 */
#include "scores/ui/NewHighScoreWindow.h"

#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "scores/ui/HighScoreWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

namespace zandle::scores {

namespace {
// Long enough for a full name, short enough for the table's name column.
constexpr int kNameLimit = 24;
}  // namespace

// Gives the table window its table at construction; m_today defaults to the system date, so each
// entry is dated when it is added.
NewHighScoreWindow::NewHighScoreWindow(HighScoreTable& table, HighScoreWindow& tableWindow,
                                       platform::Dialogs& dialogs, platform::SoundBoard& sound,
                                       RoundSource currentRound, QWidget* parent)
    : QDialog(parent),
      m_tableWindow(tableWindow),
      m_dialogs(dialogs),
      m_sound(sound),
      m_currentRound(std::move(currentRound)),
      m_today([] { return QDate::currentDate(); })
{
    m_tableWindow.setTable(table);
    setObjectName(QStringLiteral("hiscore"));
    setWindowTitle(QString::fromLatin1(platform::kProgramTitle) + QStringLiteral(" - New High Score"));
    setModal(true);

    auto* root = new QVBoxLayout(this);
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->setContentsMargins(22, 18, 22, 18);
    root->setSpacing(14);

    m_question = new QLabel(
        QStringLiteral("You got a high score!  Do you want it added to the HIGH SCORE list?"), this);
    m_question->setObjectName(QStringLiteral("Label1"));
    QFont questionFont = font();
    questionFont.setPointSizeF(questionFont.pointSizeF() * 1.25);
    questionFont.setBold(true);
    m_question->setFont(questionFont);
    m_question->setWordWrap(true);
    m_question->setAlignment(Qt::AlignCenter);
    // The question is fixed at the width of 38 "x" characters, so its text wraps to that width.
    m_question->setFixedWidth(QFontMetrics(questionFont).horizontalAdvance(QLatin1Char('x')) * 38);
    root->addWidget(m_question);

    const int buttonHeight = QFontMetrics(font()).height() * 2;
    // All three buttons share the size that "Add Me!" needs, so they line up.
    const int buttonWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("Add Me!")) + 48;
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    m_yes = new QPushButton(QStringLiteral("Yes"), this);
    m_yes->setObjectName(QStringLiteral("Command1"));
    m_no = new QPushButton(QStringLiteral("No"), this);
    m_no->setObjectName(QStringLiteral("Command2"));
    for (QPushButton* b : {m_yes, m_no}) {
        b->setMinimumSize(buttonWidth, buttonHeight);
        answers->addWidget(b);
    }
    answers->addStretch(1);
    root->addLayout(answers);

    // The name row stays out of view until "Yes" makes the window taller.
    m_nameRow = new QWidget(this);
    m_nameRow->setObjectName(QStringLiteral("nameRow"));
    auto* nameLayout = new QVBoxLayout(m_nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(12);
    auto* rule = new QFrame(m_nameRow);
    rule->setFrameShape(QFrame::HLine);
    nameLayout->addWidget(rule);
    auto* entry = new QHBoxLayout;
    m_namePrompt = new QLabel(QStringLiteral("Enter your name >"), m_nameRow);
    m_namePrompt->setObjectName(QStringLiteral("Label2"));
    m_name = new QLineEdit(m_nameRow);
    m_name->setObjectName(QStringLiteral("Text1"));
    m_name->setAccessibleName(QStringLiteral("Your name"));
    m_name->setMaxLength(kNameLimit);
    m_name->setMinimumHeight(buttonHeight);
    m_addMe = new QPushButton(QStringLiteral("Add Me!"), m_nameRow);
    m_addMe->setObjectName(QStringLiteral("Command3"));
    m_addMe->setMinimumSize(buttonWidth, buttonHeight);
    entry->addWidget(m_namePrompt);
    entry->addWidget(m_name, 1);
    entry->addWidget(m_addMe);
    nameLayout->addLayout(entry);
    root->addWidget(m_nameRow);
    m_nameRow->hide();

    connect(m_yes, &QPushButton::clicked, this, &NewHighScoreWindow::onYes);
    connect(m_no, &QPushButton::clicked, this, &NewHighScoreWindow::onNo);
    connect(m_addMe, &QPushButton::clicked, this, &NewHighScoreWindow::onAddMe);
    connect(m_name, &QLineEdit::textEdited, this, &NewHighScoreWindow::onNameEdited);
    // Sizes the window as the short form before it is first shown.
    layout()->activate();
}

bool NewHighScoreWindow::isTall() const
{
    return !m_nameRow->isHidden();
}

void NewHighScoreWindow::setTall(bool tall)
{
    m_nameRow->setVisible(tall);
    // In the tall form, Enter presses "Add Me!".
    m_addMe->setDefault(tall);
    layout()->activate();
    // The root layout has a fixed size, so adjustSize makes the window grow or shrink with the
    // name row.
    adjustSize();
}

void NewHighScoreWindow::clickSound()
{
    m_sound.play(platform::GameSound::ButtonPressed);
}

void NewHighScoreWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres the window on its screen, or on the primary screen, only on its first show. Later
    // shows keep any position the user moved it to.
    if (!m_placed) {
        m_placed = true;
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
    }
    m_sound.play(platform::GameSound::NewHighScore);
    // On later shows the name typed before is still there, so Yes is skipped and "Add Me!" takes
    // focus.
    if (!m_name->text().isEmpty()) {
        // A name from an earlier entry: one click adds this round under it too.
        m_yes->setEnabled(false);
        setTall(true);
        m_addMe->setVisible(true);
        m_addMe->setFocus();
    } else {
        m_yes->setEnabled(true);
    }
}

void NewHighScoreWindow::onYes()
{
    clickSound();
    setTall(true);
    if (m_name->text().isEmpty())
        m_name->setFocus();
}

void NewHighScoreWindow::onNo()
{
    clickSound();
    hide();
}

// textEdited is emitted only for user edits, so the setText below does not call this again.
void NewHighScoreWindow::onNameEdited(const QString& text)
{
    const QString clean = cleanNameWhileTyping(text);
    if (clean == text)
        return;
    // Keep the cursor where it was, less what was removed before it.
    const int cursor = m_name->cursorPosition();
    // The characters dropped from the text left of the cursor. For example, if one is dropped
    // there with the cursor at 4, the cursor moves to 3.
    const int removedBefore = int(text.left(cursor).size() - cleanNameWhileTyping(text.left(cursor)).size());
    m_name->setText(clean);
    m_name->setCursorPosition(std::max(0, cursor - removedBefore));
}

void NewHighScoreWindow::onAddMe()
{
    // m_busy stops a second add while a message box or the table window is still open from the
    // first.
    if (m_busy)
        return;
    m_busy = true;
    const QPointer<NewHighScoreWindow> self(this);
    // Clears m_busy on every way out, but only while the dialog still exists.
    auto finish = qScopeGuard([self] {
        if (self)
            self->m_busy = false;
    });

    clickSound();
    const QString name = cleanHighScoreName(m_name->text());
    if (name != m_name->text())
        m_name->setText(name);
    if (name.isEmpty()) {
        m_sound.beep();
        m_name->setFocus();
        return;
    }

    // An empty result means the table could not take the entry; the name row stays open so the
    // user can try again.
    const std::optional<int> slot = m_tableWindow.table().addHighScore(name, m_currentRound(), m_today());
    if (!slot) {
        m_dialogs.messageBox(this, {highScoreAddErrorText(), kAddErrorTitle,
                                    platform::MsgIcon::Critical, platform::MsgButtons::Ok});
        return;
    }

    emit nameEntered(name);
    // A handler of nameEntered may have destroyed the dialog; in that case nothing more is
    // touched.
    if (!self)
        return;
    m_tableWindow.highlightSlot(*slot);
    m_tableWindow.loadHighScores();
    m_tableWindow.showWordList(*slot);
    hide();
    // Blocks here until the table window closes; the dialog may be gone by then, hence the check
    // before entryAdded.
    m_tableWindow.exec();
    if (self)
        emit entryAdded(*slot);
}

// Runs the base handler first, then emits discarded and deletes the dialog only when the close was
// accepted.
void NewHighScoreWindow::closeEvent(QCloseEvent* event)
{
    // Like "No" without the sound, and the window is thrown away.
    QDialog::closeEvent(event);
    if (!event->isAccepted())
        return;
    emit discarded();
    deleteLater();
}

}  // namespace zandle::scores
