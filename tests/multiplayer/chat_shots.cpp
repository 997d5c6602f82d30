// Renders the chat window and the private window with a short conversation to
// PNG files for a look by eye: zandle_chat_shots <output folder>. Not a test.

#include "SessionSeats.h"
#include "multiplayer/ui/SessionWindows.h"
#include "platform/sound/SoundBoard.h"
#include "tests/multiplayer/MultiPlayerWindowControls.h"

#include <QApplication>
#include <QDir>

using namespace zandle::mptest;

// Builds a three-seat loopback session and opens session windows for the host and Ann, all sharing
// one sound board. A fourth player joins and Ann sends two lines, then the host's chat window is
// saved as chat.png. The host then messages Ann privately and waits for her reply, then saves his
// private window as private.png. Each wait ends after five seconds and its result is ignored, so
// only a failed build gives exit code 1.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    Seats t;
    if (!t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}))
        return 1;
    zandle::platform::SoundBoard sound(QStringLiteral(ZANDLE_DATA_DIR));
    SessionWindows hank(*t.at(0).model, t.at(0).lobbyConnection, sound, nullptr);
    SessionWindows ann(*t.at(1).model, t.at(1).lobbyConnection, sound, nullptr);
    // A fixed clock keeps the host's conversation from depending on when the program runs.
    t.at(0).model->conversation().setClock([] { return QTime(21, 5); });
    hank.chat()->show();
    // Cy joins only after the windows exist, so the host's chat shows the join line.
    t.seats.push_back(std::make_unique<Seat>(QStringLiteral("Cy")));
    t.seats.back()->join(t.hosted);
    QTest::qWaitFor([&] { return t.at(0).chatText().contains(QStringLiteral("Cy has just joined")); }, 5000);
    t.at(1).model->conversation().sendChatLine(QStringLiteral("Hi everybody!"));
    t.at(1).model->conversation().sendChatLine(QStringLiteral("Start a new round please."));
    QTest::qWaitFor([&] { return t.at(0).chatText().contains(QStringLiteral("round please")); }, 5000);
    // Left unsent, so the shot shows typed text in the input line.
    lineEdit(*hank.chat())->setText(QStringLiteral("Coming right up"));
    // New lines are drawn in batches: let the last batch be drawn.
    QTest::qWait(50);
    hank.chat()->grab().save(out + QStringLiteral("/chat.png"));

    t.at(0).model->conversation().choosePartner(t.at(1).id());
    PrivateMessageWindow* w = hank.privateWindow();
    lineEdit(*w)->setText(QStringLiteral("psst"));
    QTest::mouseClick(sendButton(*w), Qt::LeftButton);
    // Ann's private window appears only once the host's message reaches her copy.
    QTest::qWaitFor([&] { return ann.privateWindow() != nullptr; }, 5000);
    lineEdit(*ann.privateWindow())->setText(QStringLiteral("What is it?"));
    QTest::mouseClick(sendButton(*ann.privateWindow()), Qt::LeftButton);
    QTest::qWaitFor([&] { return w->conversationText().contains(QStringLiteral("What is it?")); }, 5000);
    QTest::qWait(50);
    w->grab().save(out + QStringLiteral("/private.png"));
    return 0;
}
