// Renders the chat window and the private window with a short conversation to
// PNG files for a look by eye: zandle_chat_shots <output folder>. Not a test.

#include "MessageLayerTestSupport.h"

#include <QApplication>
#include <QDir>

using namespace zandle::mptest;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    Table t;
    if (!t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}))
        return 1;
    Copy& hank = t.at(0);
    Copy& ann = t.at(1);
    hank.layer.setClock([] { return QTime(21, 5); });
    hank.chat.show();
    QTest::qWaitFor([&] { return hank.box().contains(QStringLiteral("Bea has just joined")); }, 5000);
    ann.chat.sendChatLine(QStringLiteral("Hi everybody!"));
    ann.chat.sendChatLine(QStringLiteral("Start a new round please."));
    QTest::qWaitFor([&] { return hank.box().contains(QStringLiteral("round please")); }, 5000);
    lineEdit(hank.chat)->setText(QStringLiteral("Coming right up"));
    // New lines are drawn in batches: let the last batch be drawn.
    QTest::qWait(4 * ChatTextBox::kDrawDelayMs);
    hank.chat.grab().save(out + QStringLiteral("/chat.png"));

    hank.mp.privatePartnerId = ann.dp.myPlayerId;
    hank.layer.ShowPrivateWindow();
    PrivateMessageWindow* w = hank.layer.privateWindow();
    lineEdit(*w)->setText(QStringLiteral("psst"));
    QTest::mouseClick(sendButton(*w), Qt::LeftButton);
    QTest::qWaitFor([&] { return ann.layer.privateWindow() != nullptr; }, 5000);
    lineEdit(*ann.layer.privateWindow())->setText(QStringLiteral("What is it?"));
    QTest::mouseClick(sendButton(*ann.layer.privateWindow()), Qt::LeftButton);
    QTest::qWaitFor([&] { return hank.privateBox().contains(QStringLiteral("What is it?")); }, 5000);
    QTest::qWait(4 * ChatTextBox::kDrawDelayMs);
    w->grab().save(out + QStringLiteral("/private.png"));
    return 0;
}
