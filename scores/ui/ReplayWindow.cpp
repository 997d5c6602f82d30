/*
 * Builds a replay view around a ReplayModel constructed from the record, with the board, clock,
 * position slider, play, stop and speed buttons on the left and the player rows and word log on
 * the right. Control runs in a loop: the buttons and slider call into the model, and the model's
 * positionChanged, stateChanged and speedChanged signals call render, renderState or a re-render
 * back here. render redraws the board and player rows at each position but adds to the log
 * incrementally, counting inserted entries in m_logged and rebuilding the log only when the
 * position moves back.
 */
#include "scores/ui/ReplayWindow.h"

#include "look/ui/Look.h"
#include "platform/ui/ScreenFit.h"
#include "round/Rules.h"
#include "round/ui/PathBoard.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

namespace zandle::scores {

namespace {

QString atText(qint64 ms)
{
    // Integer division drops the fraction, so 59999 ms reads as 59 seconds, never rounded up to a
    // minute.
    return round::clockText(int(ms / 1000));
}

// A small square in a player's colour, as their paths are lit.
QLabel* swatch(int player, QWidget* parent)
{
    // The border is the player's colour darkened by a factor of 2.5, so the square has a visible
    // edge in any colour.
    auto* label = new QLabel(parent);
    label->setFixedSize(14, 14);
    const QColor colour = round::playerColour(player);
    label->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 3px;")
                             .arg(colour.name(), colour.darker(250).name()));
    return label;
}

}  // namespace

ReplayWindow::ReplayWindow(const RoundRecord& record, QWidget* owner)
    : QWidget(owner, Qt::Window), m_replay(record)
{
    setObjectName(QStringLiteral("replayWindow"));
    // Deleting on close also destroys m_replay, a member; closeEvent stops it first.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Replay: %1").arg(
        QLocale().toString(record.started.toLocalTime(), QLocale::ShortFormat)));

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_board = new round::PathBoard(this);
    m_board->setObjectName(QStringLiteral("replayBoard"));
    m_board->setSide(340);
    m_board->setLetters(record.rules.geometry, record.board);
    left->addWidget(m_board, 0, Qt::AlignHCenter);

    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("replayClock"));
    m_clock->setAlignment(Qt::AlignCenter);
    QFont big = m_clock->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_clock->setFont(big);
    left->addWidget(m_clock);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("replayPosition"));
    m_slider->setAccessibleName(QStringLiteral("Moment of the round"));
    // The slider counts tenths of a second: a 180000 ms round gives the range 0 to 1800, and the
    // page step of 100 jumps 10 seconds.
    m_slider->setRange(0, int(m_replay.durationMs() / 100));
    m_slider->setPageStep(100);
    left->addWidget(m_slider);

    auto* controls = new QHBoxLayout;
    m_playButton = new QPushButton(QStringLiteral("&Play"), this);
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_stopButton = new QPushButton(QStringLiteral("&Stop"), this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    controls->addWidget(m_playButton);
    controls->addWidget(m_stopButton);
    controls->addSpacing(12);
    m_speeds = new QButtonGroup(this);
    // Each button's id in the group is the speed itself, so idClicked hands the multiplier
    // straight to setSpeed and speedChanged finds the button by it.
    for (int speed : kReplaySpeeds) {
        // "&1×", "&4×", "1&6×": each speed has its key.
        const QString caption = speed < 10 ? QStringLiteral("&%1\u00d7").arg(speed)
                                           : QStringLiteral("%1&%2\u00d7").arg(speed / 10).arg(speed % 10);
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("speed%1").arg(speed));
        b->setAccessibleName(QStringLiteral("Speed %1 times").arg(speed));
        b->setCheckable(true);
        // The initial check follows the model's speed rather than a fixed default.
        b->setChecked(speed == m_replay.speed());
        m_speeds->addButton(b, speed);
        controls->addWidget(b);
    }
    left->addLayout(controls);
    left->addStretch(1);
    layout->addLayout(left);

    // The players, their running scores and the words as they come.
    auto* right = new QVBoxLayout;
    auto* players = new QGridLayout;
    players->setHorizontalSpacing(10);
    const QStringList headings = {QString(), QStringLiteral("Player"), QStringLiteral("Score"), QStringLiteral("Words"),
                                  QStringLiteral("Last word")};
    for (int c = 0; c < headings.size(); ++c) {
        auto* h = new QLabel(headings[c], this);
        look::setLook(h, look::Role::Quiet);
        players->addWidget(h, 0, c);
    }
    // Row 0 holds the headings, so player p sits on row p + 1; m_players is appended in player
    // order, so its index is the player number that scoreText and render use.
    for (int p = 0; p < m_replay.playerCount(); ++p) {
        const RecordedPlayer& player = record.players[p];
        players->addWidget(swatch(p, this), p + 1, 0);
        // " (you)" is added only in a multi-player record, and only to the player marked self.
        auto* name = new QLabel(player.self && record.multiPlayer ? player.name + QStringLiteral(" (you)") : player.name,
                                this);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        players->addWidget(name, p + 1, 1);
        PlayerRow row;
        row.score = new QLabel(this);
        row.score->setObjectName(QStringLiteral("score%1").arg(p));
        row.score->setFont(bold);
        row.score->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.words = new QLabel(this);
        row.words->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.last = new QLabel(this);
        players->addWidget(row.score, p + 1, 2);
        players->addWidget(row.words, p + 1, 3);
        players->addWidget(row.last, p + 1, 4);
        m_players.append(row);
    }
    players->setColumnStretch(4, 1);
    right->addLayout(players);
    auto* logCaption = new QLabel(QStringLiteral("Words as they were entered:"), this);
    right->addWidget(logCaption);
    m_log = new QListWidget(this);
    m_log->setObjectName(QStringLiteral("replayLog"));
    m_log->setAccessibleName(QStringLiteral("Words as they were entered"));
    right->addWidget(m_log, 1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    right->addWidget(close, 0, Qt::AlignRight);
    layout->addLayout(right, 1);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // One button toggles: while Playing it pauses, from any other state it plays.
    connect(m_playButton, &QPushButton::clicked, this, [this] {
        if (m_replay.state() == ReplayModel::State::Playing)
            m_replay.pause();
        else
            m_replay.play();
    });
    connect(m_stopButton, &QPushButton::clicked, &m_replay, &ReplayModel::stop);
    connect(m_speeds, &QButtonGroup::idClicked, &m_replay, &ReplayModel::setSpeed);
    // render moves the slider itself and sets m_seeking around that, so only a user's move seeks;
    // without the guard each render would feed its position, cut down to a 100 ms step, back into
    // seek.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_seeking)
            m_replay.seek(qint64(value) * 100);
    });
    connect(&m_replay, &ReplayModel::positionChanged, this, &ReplayWindow::render);
    connect(&m_replay, &ReplayModel::stateChanged, this, &ReplayWindow::renderState);
    // Keeps the checked button right when the speed changes by other means than a click, for
    // example through replay().
    connect(&m_replay, &ReplayModel::speedChanged, this, [this](int speed) {
        if (QAbstractButton* b = m_speeds->button(speed))
            b->setChecked(true);
        render(m_replay.positionMs());  // a path stays lit longer at a higher speed
    });
    // Fills the clock, rows and play caption before the first signal arrives.
    render(0);
    renderState(m_replay.state());
    platform::fitOnScreen(this, {860, 560}, owner);
}

ReplayWindow::~ReplayWindow() = default;

void ReplayWindow::closeEvent(QCloseEvent* event)
{
    // Stopping here ends playback before the window and its model are deleted.
    m_replay.stop();
    QWidget::closeEvent(event);
}

QString ReplayWindow::scoreText(int player) const
{
    // An out-of-range player gets an empty string.
    return player >= 0 && player < m_players.size() ? m_players[player].score->text() : QString();
}

int ReplayWindow::loggedWords() const
{
    return m_log->count();
}

void ReplayWindow::render(qint64 ms)
{
    const qint64 total = m_replay.durationMs();
    m_clock->setText(QStringLiteral("%1 / %2").arg(atText(ms), atText(total)));
    m_seeking = true;
    // The guard keeps this programmatic move from reaching the valueChanged handler's seek.
    m_slider->setValue(int(ms / 100));
    m_seeking = false;

    QList<round::LitPath> lit;
    // One slot per player, empty unless a lit entry names that player; a later lit entry of the
    // same player replaces an earlier one.
    QList<QString> lastWord(m_replay.playerCount());
    for (const ReplayModel::Entry* e : m_replay.litAt(ms, m_replay.speed())) {
        lit.append({e->path, e->player});
        lastWord[e->player] = e->cancelled ? e->text + QStringLiteral(" (cancelled)") : e->text;
    }
    m_board->setPaths(lit);
    for (int p = 0; p < m_players.size(); ++p) {
        m_players[p].score->setText(QString::number(m_replay.scoreAt(p, ms)));
        m_players[p].words->setText(QString::number(m_replay.wordsEnteredAt(p, ms)));
        m_players[p].last->setText(lastWord[p]);
    }

    // The log holds the words entered so far, the latest at the top.
    const int upTo = m_replay.entriesUpTo(ms);
    // Moving back past entries already logged clears the log and rebuilds it: with 12 logged and
    // upTo 5, the loop below reinserts entries 0 to 4.
    if (upTo < m_logged) {
        m_log->clear();
        m_logged = 0;
    }
    const QList<ReplayModel::Entry>& entries = m_replay.entries();
    for (; m_logged < upTo; ++m_logged) {
        const ReplayModel::Entry& e = entries[m_logged];
        // Each line reads time, player name and word, then "(cancelled)" or the points won, such
        // as "+3".
        QString text = QStringLiteral("%1  %2  %3").arg(atText(e.atMs), m_replay.round().players[e.player].name, e.text);
        text += e.cancelled ? QStringLiteral("  (cancelled)") : QStringLiteral("  +%1").arg(e.points);
        auto* item = new QListWidgetItem(text);
        item->setIcon([&] {
            QPixmap dot(12, 12);
            dot.fill(round::playerColour(e.player));
            return QIcon(dot);
        }());
        // Inserting at row 0 while walking forward through entries puts the latest word at the
        // top.
        m_log->insertItem(0, item);
    }
}

void ReplayWindow::renderState(ReplayModel::State state)
{
    // Both captions keep the P mnemonic, so Alt+P toggles in either state.
    m_playButton->setText(state == ReplayModel::State::Playing ? QStringLiteral("&Pause") : QStringLiteral("&Play"));
}

}  // namespace zandle::scores
