#include "app/BoardArea.h"

#include "app/BoardSurface.h"
#include "app/CubeBoard.h"
#include "app/CubeButton.h"
#include "app/WordButton.h"
#include "platform/sound/SoundBoard.h"
#include "platform/ui/Announcer.h"
#include "look/ui/Look.h"
#include "platform/ui/NoticeLabel.h"
#include "round/RoundClock.h"
#include "round/RoundModel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zandle::app {

using platform::GameSound;

namespace {
// Notices stay up for this many clock seconds.
constexpr int kNoticeLifetimeSteps = 2;
}  // namespace

BoardArea::BoardArea(round::RoundModel& round, const round::RoundClock& clock, platform::SoundBoard& sound,
                     platform::Announcer& announcer, BoardSurface* surface)
    : QObject(surface), m_round(round), m_clock(clock), m_sound(sound), m_announcer(announcer), m_surface(surface)
{
    m_layout = new QVBoxLayout;
    m_layout->setSpacing(14);
    auto* cubeGrid = new QGridLayout;
    m_cubes = new CubeBoard(round, surface, cubeGrid);
    m_layout->addLayout(cubeGrid, 1);
    m_layout->addSpacing(8);

    m_wordButton = new WordButton(surface);
    m_wordButton->setObjectName(QStringLiteral("WordEnter"));
    look::setLook(m_wordButton, look::Role::Word);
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

    // The board takes the keyboard focus: the arrow keys move a cursor from
    // cube to cube, Space or Enter picks, Control+Enter enters the word.
    m_surface->setFocusPolicy(Qt::StrongFocus);
    m_surface->setAccessibleName(QStringLiteral("Board"));
    m_surface->setAccessibleDescription(QStringLiteral(
        "Arrow keys move from cube to cube, Space or Enter picks a cube or takes the last one back, "
        "Control+Enter enters the word, Control+T tells the time left"));
    m_surface->installEventFilter(this);
    // Cubes built again for another shape: the cursor stays on the board.
    connect(m_cubes, &CubeBoard::laidOut, this,
            [this] { setKeyboardCube(std::clamp(m_keyboardCube, 1, m_cubes->cubeCount())); });
}

void BoardArea::addNotice()
{
    m_noticePanel = new platform::NoticeLabel(m_surface);
    m_noticePanel->setObjectName(QStringLiteral("noticePanel"));
    look::setLook(m_noticePanel, look::Role::Notice);
    m_noticePanel->setAccessibleDescription(QStringLiteral("Notice"));
    m_noticePanel->setAlignment(Qt::AlignCenter);
    m_noticePanel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noticePanel->hide();

    // Before the first round the board shows a sample deal; this says what to do.
    m_attractLabel = new QLabel(QStringLiteral("Press Start/ Restart to play"), m_surface);
    m_attractLabel->setObjectName(QStringLiteral("attract"));
    look::setLook(m_attractLabel, look::Role::Summary);
    m_attractLabel->setAlignment(Qt::AlignCenter);
    m_attractLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont attractFont = m_attractLabel->font();
    attractFont.setBold(true);
    attractFont.setPointSizeF(attractFont.pointSizeF() * 1.4);
    m_attractLabel->setFont(attractFont);
    // Gone for good once a round (alone or a session's) is under way.
    connect(&m_round, &round::RoundModel::phaseChanged, m_attractLabel, [this](round::Phase phase) {
        if (phase != round::Phase::Idle)
            m_attractLabel->hide();
    });
    placeNotice();
}

void BoardArea::renderWord()
{
    // The word button shows the word; Cancel and Back act while a cube is picked.
    m_wordButton->setText(m_round.word());
    const bool anyPicked = !m_round.pickedCells().isEmpty();
    m_cancelEntryButton->setEnabled(anyPicked);
    m_backButton->setEnabled(anyPicked);
    announceWord();
}

void BoardArea::announceWord()
{
    const QString word = m_round.word();
    if (word == m_spokenWord)
        return;
    const QString before = m_spokenWord;
    m_spokenWord = word;
    if (word.startsWith(before) && word.size() > before.size())
        m_announcer.announce(QStringLiteral("%1. Word %2").arg(word.mid(before.size()), word));
    else if (before.startsWith(word))
        m_announcer.announce(word.isEmpty()
                                 ? QStringLiteral("%1 taken back. No word").arg(before)
                                 : QStringLiteral("%1 taken back. Word %2").arg(before.mid(word.size()), word));
    else
        m_announcer.announce(QStringLiteral("Word %1").arg(word));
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
        enterWordAsRightButton();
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
        enterWordAsRightButton();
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
    postNotice(QStringLiteral("LETTER NOT CONNECTED!"),
               QStringLiteral("Not connected: pick a cube beside the last one"));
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
    const bool hadWord = !m_round.word().isEmpty();
    // The word is dropped, not taken back a cube at a time.
    m_spokenWord.clear();
    m_round.cancelWord();
    if (hadWord)
        m_announcer.announce(QStringLiteral("Word dropped"));
}

void BoardArea::wordButtonPressed()
{
    // Only while the clock runs (not while a session's restart or start holds it).
    if (!m_round.isRunning() || !m_clock.isRunning() || m_round.word().isEmpty())
        return;
    hideNotice();
    if (m_round.rules().longEnough(m_round.word()))
        enterWord();
    else
        refuseShortWord();
}

void BoardArea::enterWordAsRightButton()
{
    if (m_round.rules().longEnough(m_round.word()))
        enterWord();
    else if (!m_round.word().isEmpty() && m_round.isRunning())
        refuseShortWord();
}

void BoardArea::refuseShortWord()
{
    // Refused as a word the dictionary does not know is: a notice, the
    // refusal's sound, and the word dropped, so the next one starts afresh.
    const QString word = m_round.word();
    m_spokenWord.clear();
    m_round.cancelWord();
    play(GameSound::WordNotInDictionary);
    postNotice(QStringLiteral("TOO SHORT!"), QStringLiteral("%1 is too short: a word has %2 letters or more")
                                                 .arg(word)
                                                 .arg(m_round.rules().minWordLength));
}

void BoardArea::enterWord()
{
    // The lists, score and word count follow the model's signals; so does a
    // session's round. A screen reader hears the word's fate, not the
    // emptied word.
    m_spokenWord.clear();
    const round::WordEntry entry = m_round.enterWord();
    if (entry.outcome == round::WordOutcome::Accepted) {
        const auto count = [](int n, const char* one, const char* many) {
            return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
        };
        m_announcer.announce(QStringLiteral("%1, %2. Score %3, %4")
                                 .arg(entry.word, count(entry.points, "point", "points"))
                                 .arg(m_round.score())
                                 .arg(count(m_round.wordCount(), "word", "words")));
    }
    switch (entry.outcome) {
    case round::WordOutcome::Accepted:
        play(GameSound::WordAccepted);
        break;
    case round::WordOutcome::Repeated:
        play(GameSound::WordAlreadyInList);
        // Posted once: every post is spoken by a screen reader.
        postNotice(QStringLiteral("WORD ALREADY IN LIST!"),
                   QStringLiteral("%1 is already in your list").arg(entry.word));
        emit repeatedWord(entry.word);
        break;
    case round::WordOutcome::NotAWord:
        play(GameSound::WordNotInDictionary);
        postNotice(QStringLiteral("? ") + entry.word + QStringLiteral(" ?"),
                   QStringLiteral("%1 is not in the dictionary").arg(entry.word));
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

void BoardArea::postNotice(const QString& text, const QString& spoken)
{
    m_notice = text;
    m_noticePanel->setText(text);
    placeNotice();
    m_noticePanel->announce(text, spoken);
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
    if (m_attractLabel) {
        const int attractHeight = m_attractLabel->sizeHint().height();
        m_attractLabel->setGeometry(board.x(), board.y() + board.height() * 3 / 4 - attractHeight / 2, board.width(),
                                    attractHeight);
        m_attractLabel->raise();
    }
}

// ---- The board by the arrow keys -------------------------------------------------

bool BoardArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_surface)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The cursor shows (and a screen reader hears of its cube) while the board has the focus.
        showKeyboardCube();
        break;
    case QEvent::KeyPress: {
        // Keyboard play's typing first: its Enter enters the word.
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (typedKey(key) || cubeKey(key))
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool BoardArea::cubeKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const auto move = [&](int rowStep, int columnStep) {
        if (modifiers != Qt::NoModifier)
            return false;
        moveKeyboardCube(rowStep, columnStep);
        return true;
    };
    switch (event.key()) {
    case Qt::Key_Left: return move(0, -1);
    case Qt::Key_Right: return move(0, 1);
    case Qt::Key_Up: return move(-1, 0);
    case Qt::Key_Down: return move(1, 0);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::ControlModifier) {
            // The right mouse button's part.
            hideNotice();
            enterWordAsRightButton();
            return true;
        }
        if (modifiers != Qt::NoModifier)
            return false;
        pickKeyboardCube();
        return true;
    case Qt::Key_Space:
        if (modifiers != Qt::NoModifier)
            return false;
        pickKeyboardCube();
        return true;
    case Qt::Key_Menu:
        hideNotice();
        enterWordAsRightButton();
        return true;
    default:
        return false;
    }
}

void BoardArea::moveKeyboardCube(int rowStep, int columnStep)
{
    const CubeButton* from = m_cubes->cube(std::clamp(m_keyboardCube, 1, m_cubes->cubeCount()));
    const int row = from->row() + rowStep;
    const int column = from->column() + columnStep;
    for (int k = 1; k <= m_cubes->cubeCount(); ++k) {
        if (m_cubes->cube(k)->row() == row && m_cubes->cube(k)->column() == column) {
            setKeyboardCube(k);
            return;
        }
    }
    // At the edge the cursor stays: a screen reader hears its cube again.
    m_cubes->cube(std::clamp(m_keyboardCube, 1, m_cubes->cubeCount()))->setKeyboardFocus(false);
    showKeyboardCube();
}

void BoardArea::setKeyboardCube(int index)
{
    if (index < 1 || index > m_cubes->cubeCount())
        return;
    m_keyboardCube = index;
    showKeyboardCube();
}

void BoardArea::showKeyboardCube()
{
    const bool focused = m_surface->hasFocus();
    for (int k = 1; k <= m_cubes->cubeCount(); ++k) {
        if (k != m_keyboardCube)
            m_cubes->cube(k)->setKeyboardFocus(false);
    }
    m_cubes->cube(std::clamp(m_keyboardCube, 1, m_cubes->cubeCount()))->setKeyboardFocus(focused);
}

void BoardArea::pickKeyboardCube()
{
    // What a left press on the cube does; on the last picked cube it takes it back.
    const int index = std::clamp(m_keyboardCube, 1, m_cubes->cubeCount());
    if (m_round.lastCube() == index && m_backButton->isEnabled()) {
        hideNotice();
        backOneCube();
        return;
    }
    cubePressed(index, Qt::LeftButton);
}

void BoardArea::play(GameSound sound) { m_sound.play(sound); }

}  // namespace zandle::app
