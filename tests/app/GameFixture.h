#pragma once
// A running copy of the game for tests: its own high-score and settings
// folders, a manual clock, and every message box and sound captured.
#include "app/BoardSurface.h"
#include "MainWindowHandles.h"
#include "app/CubeButton.h"
#include "app/GameCopy.h"
#include "app/MainWindow.h"
#include "platform/countdown/Countdown.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace zandle_test {

using namespace zandle;
using platform::MsgResult;
using platform::SoundEvent;


// A board with known words: CAT(S) along the top row, QUIT(E) and TIE through the
// middle, XEN (no word) on the right.
//   C  A  T  S
//   O  QU I  E
//   D  R  N  X
//   G  U  M  P
inline const std::array<const char*, 16> kBoard = {"C", "A", "T", "S", "O", "QU", "I", "E",
                                            "D", "R", "N", "X", "G", "U", "M", "P"};

inline round::Letters knownBoard()
{
    round::Letters letters;
    for (int k = 0; k < 16; ++k)
        letters[std::size_t(k)] = QLatin1String(kBoard[std::size_t(k)]);
    return letters;
}

struct Game {
    QTemporaryDir scoresDir;
    QTemporaryDir configDir;
    platform::ManualTickSource* clock = nullptr;
    std::unique_ptr<app::GameCopy> copy;
    QList<platform::MessageRequest> boxes;
    std::function<MsgResult(const platform::MessageRequest&)> answer;
    QList<SoundEvent> sounds;
    bool windowHiddenDuringBox = false;

    // `appFolder`: the data folder (dictionaries, sounds, help); empty = the build's.
    explicit Game(const QString& configFolder = {}, const QString& appFolder = {})
    {
        app::GameCopyOptions options;
        options.appFolder = appFolder.isEmpty() ? QStringLiteral(ZANDLE_DATA_DIR) : appFolder;
        options.highScoreFolder = scoresDir.path();
        options.configFolder = configFolder.isEmpty() ? configDir.path() : configFolder;
        options.tickSource = [this] { return clock = new platform::ManualTickSource; };
        copy = std::make_unique<app::GameCopy>(options);
        copy->dialogs.setInterceptor([this](const platform::MessageRequest& request) {
            boxes << request;
            if (copy->mainWindow())
                windowHiddenDuringBox = !copy->mainWindow()->isVisible();
            return answer ? answer(request) : MsgResult::Ok;
        });
        copy->sound().setOutputPresentOverride(true);
        copy->sound().setListener([this](const SoundEvent& e) { sounds << e; });
    }

    // The copy goes first: while it shuts down it may still play sounds and
    // show boxes, which land in the members below.
    ~Game() { copy.reset(); }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool start()
    {
        if (!copy->start())
            return false;
        return QTest::qWaitForWindowExposed(w());
    }

    app::MainWindow* w() const { return copy->mainWindow(); }
    app::CubeButton* cube(int k) const { return w()->cube(k); }

    // Deals, then lays the known board over the dealt one.
    void startRoundWithKnownBoard()
    {
        QTest::mouseClick(handles::startButton(w()), Qt::LeftButton);
        copy->round.setBoard(knownBoard());
        for (int k = 1; k <= 16; ++k)
            cube(k)->setText(QLatin1String(kBoard[std::size_t(k - 1)]));
        sounds.clear();
    }

    void press(int k, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(cube(k), button, {}, cube(k)->rect().center());
        QTest::mouseRelease(cube(k), button, {}, cube(k)->rect().center());
    }

    // A press on the board surface at a point of the surface (what lies there decides who gets it).
    void pressSurface(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(handles::board(w()), button, {}, at);
        QTest::mouseRelease(handles::board(w()), button, {}, at);
    }

    QPoint emptySurfacePoint() const { return {4, 4}; }

    void pick(std::initializer_list<int> cells)
    {
        for (int k : cells)
            press(k);
    }

    void seconds(int n) { clock->advance(qint64(n) * 1000); }

    QStringList soundFiles() const
    {
        QStringList names;
        for (const SoundEvent& e : sounds)
            names << (e.kind == SoundEvent::Kind::Beep ? QStringLiteral("beep") : QFileInfo(e.path).fileName());
        return names;
    }

    QStringList items(QListWidget* list) const
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
};

// A data folder like the build's, whose dictionaries of other languages than
// English are the ones a test puts there: every file of the build's folder
// is linked in but the "spellcheck-*.dct" files.
struct DataFolder {
    QTemporaryDir dir;
    DataFolder()
    {
        const QDir from(QStringLiteral(ZANDLE_DATA_DIR));
        for (const QFileInfo& entry : from.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry.fileName().startsWith(QLatin1String("spellcheck-")) && entry.suffix() == QLatin1String("dct"))
                continue;
            QFile::link(entry.absoluteFilePath(), dir.filePath(entry.fileName()));
        }
    }
    QString path() const { return dir.path() + u'/'; }
    bool write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
};

// Runs `act` on the first modal window of type T that comes up (a modal
// window blocks whoever opened it).
template <typename T>
void onModal(std::function<void(T*)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(window);
    });
    poll->start();
}

// Runs `act` on `window` as soon as it is shown (modal windows block the caller).
inline void whenShown(QWidget* window, std::function<void(QWidget*)> act)
{
    auto* poll = new QTimer(window);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, window, [poll, window, act] {
        if (!window->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(window);
    });
    poll->start();
}

}  // namespace zandle_test
