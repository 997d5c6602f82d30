#include "app/BoardArea.h"

#include "app/BoardSurface.h"
#include "app/CubeBoard.h"
#include "app/CubeButton.h"
#include "app/WordButton.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Look.h"
#include "platform/ui/NoticeLabel.h"
#include "round/RoundClock.h"
#include "round/RoundModel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace zandle::app {

using platform::GameSound;

namespace {
// Notices stay up for this many clock seconds.
constexpr int kNoticeLifetimeSteps = 2;
}  // namespace

BoardArea::BoardArea(round::RoundModel& round, const round::RoundClock& clock, platform::SoundBoard& sound,
                     BoardSurface* surface)
    : QObject(surface), m_round(round), m_clock(clock), m_sound(sound), m_surface(surface)
{
    m_layout = new QVBoxLayout;
    m_layout->setSpacing(14);
    auto* cubeGrid = new QGridLayout;
    m_cubes = new CubeBoard(round, surface, cubeGrid);
    m_layout->addLayout(cubeGrid, 1);
    m_layout->addSpacing(8);

    m_wordButton = new WordButton(surface);
    m_wordButton->setObjectName(QStringLiteral("WordEnter"));
    platform::setLook(m_wordButton, platform::look::Role::Word);
    m_wordButton->setToolTip(tr("The word being built: click it (or press the right mouse button) to enter it"));
    m_layout->addWidget(m_wordButton);

    auto* wordButtons = new QHBoxLayout;
    m_backButton = new QPushButton(QStringLiteral("Back one cube"), surface);
    m_backButton->setObjectName(QStringLiteral("Back"));
    m_cancelEntryButton = new QPushButton(QStringLiteral("Cancel Entry"), surface);
    m_cancelEntryButton->setObjectName(QStringLiteral("Cancelbtn"));
    wordButtons->addWidget(m_backButton);
    wordButtons->addWidget(m_cancelEntryButton);
    m_layout->addLayout(wordButtons);
    m_cancelEntryButton->setEnabled(false);
    m_backButton->setEnabled(false);

    connect(m_cubes, &CubeBoard::cubePressed, this, &BoardArea::cubePressed);
    connect(m_cubes, &CubeBoard::trayChanged, this, [this](const QRect& tray) {
        m_surface->setTrayRect(tray);
        placeNotice();
    });
    connect(surface, &BoardSurface::pressed, this, &BoardArea::surfacePressed);
    connect(surface, &BoardSurface::doubleClicked, this, [this] {
        if (!m_round.word().isEmpty() && m_cancelEntryButton->isEnabled())
            cancelEntry();
    });
    connect(m_wordButton, &QPushButton::clicked, this, &BoardArea::wordButtonPressed);
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        hideNotice();
        backOneCube();
    });
    connect(m_cancelEntryButton, &QPushButton::clicked, this, &BoardArea::cancelEntry);
    // The word follows the model; notices age with the clock's seconds.
    connect(&round, &round::RoundModel::selectionChanged, this, &BoardArea::renderWord);
    connect(&clock, &round::RoundClock::secondCounted, this, &BoardArea::ageNotice);
}

void BoardArea::addNotice()
{
    m_noticePanel = new platform::NoticeLabel(m_surface);
    m_noticePanel->setObjectName(QStringLiteral("Goof"));
    platform::setLook(m_noticePanel, platform::look::Role::Notice);
    m_noticePanel->setAccessibleDescription(QStringLiteral("Notice"));
    m_noticePanel->setAlignment(Qt::AlignCenter);
    m_noticePanel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noticePanel->hide();
}

void BoardArea::renderWord()
{
    // The word button shows the word; Cancel and Back act while a cube is picked.
    m_wordButton->setText(m_round.word());
    const bool anyPicked = !m_round.pickedCells().isEmpty();
    m_cancelEntryButton->setEnabled(anyPicked);
    m_backButton->setEnabled(anyPicked);
}

// ---- Presses -----------------------------------------------------------------

void BoardArea::cubePressed(int index, Qt::MouseButton button)
{
    if (!m_cubes->cube(index)->isEnabled())
        return;
    switch (button) {
    case Qt::LeftButton:
        switch (m_round.pick(index)) {
        case round::PickOutcome::Picked:
            play(GameSound::CubePicked);
            break;
        case round::PickOutcome::NotConnected:
            showNotConnected();
            break;
        case round::PickOutcome::AlreadyPicked:
        case round::PickOutcome::NotPlaying:
            break;
        }
        break;
    case Qt::RightButton:
        if (m_round.rules().longEnough(m_round.word()))
            enterWord();
        break;
    case Qt::MiddleButton:
        emit middlePressed();
        break;
    default:
        break;
    }
}

void BoardArea::surfacePressed(QPoint at, Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        // A press on the last picked cube (picked cubes take no presses) takes it back.
        if (m_backButton->isEnabled() && m_round.lastCube() >= 1) {
            const QRect last = m_cubes->cube(m_round.lastCube())->geometry();
            if (last.left() < at.x() && at.x() < last.left() + last.width() && last.top() < at.y()
                && at.y() < last.top() + last.height()) {
                hideNotice();
                backOneCube();
            }
        }
        break;
    case Qt::RightButton:
        hideNotice();
        if (m_round.rules().longEnough(m_round.word()))
            enterWord();
        break;
    case Qt::MiddleButton:
        emit middlePressed();
        break;
    default:
        break;
    }
}

void BoardArea::showNotConnected()
{
    play(GameSound::LetterNotConnected);
    postNotice(QStringLiteral("LETTER NOT CONNECTED!"));
}

void BoardArea::backOneCube()
{
    play(GameSound::BackOneCube);
    m_round.takeBack();
}

void BoardArea::cancelEntry()
{
    hideNotice();
    play(GameSound::ButtonPressed);
    m_round.cancelWord();
}

void BoardArea::wordButtonPressed()
{
    // Only while the clock runs (not while a session's restart or start holds it).
    if (m_round.rules().longEnough(m_round.word()) && m_round.isRunning() && m_clock.isRunning()) {
        hideNotice();
        enterWord();
    }
}

void BoardArea::enterWord()
{
    // The lists, score and word count follow the model's signals; so does a
    // session's round.
    const round::WordEntry entry = m_round.enterWord();
    switch (entry.outcome) {
    case round::WordOutcome::Accepted:
        play(GameSound::WordAccepted);
        break;
    case round::WordOutcome::Repeated:
        play(GameSound::WordAlreadyInList);
        // Posted once: every post is spoken by a screen reader.
        postNotice(QStringLiteral("WORD ALREADY IN LIST!"));
        emit repeatedWord(entry.word);
        break;
    case round::WordOutcome::NotAWord:
        play(GameSound::WordNotInDictionary);
        postNotice(QStringLiteral("? ") + entry.word + QStringLiteral(" ?"));
        break;
    case round::WordOutcome::TooShort:
    case round::WordOutcome::NotPlaying:
        break;
    }
}

// ---- Keyboard play ----------------------------------------------------------
// Typed letters pick cubes as presses would: the board lights a path that
// spells the word so far, with the same sounds, notices and scoring.

bool BoardArea::picksAllowed() const
{
    // Cubes can be picked while the round runs.
    if (!m_round.isRunning())
        return false;
    return !m_round.word().isEmpty() || m_cubes->anyTakesPresses();
}

bool BoardArea::typedKey(const QKeyEvent& event)
{
    if (!m_keyboardPlay)
        return false;
    if (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
        if (!m_backButton->isEnabled())
            return false;
        hideNotice();
        backOneCube();
        m_typed.forgetFace();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!picksAllowed())
            return false;
        wordButtonPressed();
        if (m_round.word().isEmpty())
            m_typed.forgetFace();
        return true;
    case Qt::Key_Escape:
        if (!m_cancelEntryButton->isEnabled())
            return false;
        cancelEntry();
        m_typed.forgetFace();
        return true;
    default:
        break;
    }
    const QString text = event.text();
    if (text.size() != 1 || !picksAllowed())
        return false;
    return typeLetter(text.at(0));
}

bool BoardArea::typeLetter(QChar key)
{
    // The round's language decides what the key is (a letter, a letter with
    // a mark folded, two letters, or nothing); the model lights the path.
    const round::TypedWord::Step step = m_typed.type(m_round.rules(), m_round.board(), m_round.path(), key);
    switch (step.outcome) {
    case round::TypedWord::Outcome::Extended:
        play(GameSound::CubePicked);
        m_round.pickPath(step.path);
        break;
    case round::TypedWord::Outcome::NotConnected:
        showNotConnected();
        break;
    case round::TypedWord::Outcome::Absorbed:
        break;
    case round::TypedWord::Outcome::Ignored:
        return false;
    }
    return true;
}

// ---- The notice ---------------------------------------------------------------

void BoardArea::postNotice(const QString& text)
{
    m_notice = text;
    m_noticePanel->setText(text);
    placeNotice();
    m_noticePanel->announce(text);
    m_noticeAge = 0;
}

void BoardArea::hideNotice() { m_noticePanel->hide(); }

void BoardArea::clearNotice()
{
    m_notice.clear();
    m_noticePanel->setText(m_notice);
}

void BoardArea::ageNotice()
{
    if (m_notice.isEmpty())
        return;
    ++m_noticeAge;
    if (m_noticeAge >= kNoticeLifetimeSteps) {
        clearNotice();
        hideNotice();
    }
}

void BoardArea::placeNotice()
{
    if (!m_noticePanel)
        return;
    // The notice floats across the middle of the board.
    const QRect board = m_cubes->tray();
    const int height = m_noticePanel->sizeHint().height();
    m_noticePanel->setGeometry(board.x(), board.y() + board.height() / 2 - height / 2, board.width(), height);
}

void BoardArea::play(GameSound sound) { m_sound.play(sound); }

}  // namespace zandle::app
