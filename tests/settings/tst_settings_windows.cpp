// The port dialog and the About box, driven with real clicks and key presses.
// Sounds go to a listener and web addresses to a captured handler.

#include "platform/settings/SettingsStore.h"
#include "platform/sound/SoundBoard.h"
#include "platform/web/LinkLabel.h"
#include "platform/web/UrlOpener.h"
#include "settings/Settings.h"
#include "platform/web/AboutBox.h"
#include "settings/ui/PortDialog.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace zandle;

namespace {

// A short, valid 16-bit mono PCM wave file.
void writeWave(const QString& path)
{
    // The sound board needs a wave file it can play, and the click events these tests expect name
    // this file.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    // 800 samples at 2 bytes each give 1600 data bytes.
    const quint32 samples = 800;
    const quint32 dataBytes = samples * 2;
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 for the fmt chunk
    // with its header and 8 for the data header, so 36 + 1600 = 1636.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // fmt chunk: size 16, format 1 (PCM), 1 channel, 8000 samples per second, 16000 bytes per
    // second (8000 × 2), 2 bytes per frame, 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    // A sawtooth from 0 to 7800 in steps of 200, repeating every 40 samples.
    for (quint32 i = 0; i < samples; ++i)
        out << qint16((i % 40) * 200);
}

// One running copy's worth of the objects these windows need.
struct Copy {
    // Bundles what one running game needs to build these windows. The two temporary folders are
    // declared before store and sound, whose initialisers take their paths; members are built in
    // declaration order, so they must stay first.
    QTemporaryDir configDir;
    QTemporaryDir waveDir;
    platform::SettingsStore store{configDir.path()};
    settings::Settings settings;
    platform::SoundBoard sound{waveDir.path()};
    platform::UrlOpener opener;
    // sounds and opened record, in order, what the listener and the handler received, so tests can
    // compare them with what a click should produce.
    std::vector<platform::SoundEvent> sounds;
    QStringList opened;

    Copy()
    {
        // Placed in the wave folder before any window can play it.
        writeWave(waveDir.filePath(QStringLiteral("Wave6.wav")));
        sound.setOutputPresentOverride(true);
        // Every sound event goes into sounds, so a test counts and compares events instead of
        // listening.
        sound.setListener([this](const platform::SoundEvent& e) { sounds.push_back(e); });
        // Every address passed to the opener's handler is appended to opened.
        opener.setHandler([this](const QString& address) { opened << address; });
    }

    // The settings file of this copy's store, inside its own temporary folder.
    QString settingsFile() const { return store.filePath(settings::settingsKey()); }

    // Writes one value straight into the file; QSettings writes pending changes when raw is
    // destroyed at the end of this function, so the value is on disk before a dialog loads it.
    void storeRaw(const QString& name, const QVariant& value)
    {
        QSettings raw(settingsFile(), QSettings::IniFormat);
        raw.setValue(name, value);
    }

    platform::SoundEvent click() const
    {
        // The event an OK click is expected to produce when sound is on, compared as a whole with
        // what the listener recorded.
        return {platform::SoundEvent::Kind::Wave, waveDir.filePath(QStringLiteral("Wave6.wav")), 3, 0};
    }
};

// Finds a child by object name and logs which name was missing before returning null.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child named %s", name);
    return found;
}

QString labelText(QWidget* parent, const char* name)
{
    auto* label = child<QLabel>(parent, name);
    // A missing label gives "<missing name>" instead of null, so a comparison fails and shows
    // which label was absent.
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

}  // namespace

class SettingsWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void portDialogShowsItsTexts();
    void portAdviceNamesThePortsHostingUses_data();
    void portAdviceNamesThePortsHostingUses();
    void loadSettingsFillsPortBox();
    void okSavesAllFour_data();
    void okSavesAllFour();
    void closingWithoutOkWritesNothing_data();
    void closingWithoutOkWritesNothing();
    void okWithUnwritableStoreKeepsPortInMemory();
    void webLineOpensProductPage();
    void twoCopiesKeepTheirOwnSettings();

    void aboutVersionLine();
    void aboutShowsItsTexts();
    void aboutClicks_data();
    void aboutClicks();
    void aboutOk_data();
    void aboutOk();
    void aboutFollowsHostSetting();
};

void SettingsWindowsTest::portDialogShowsItsTexts()
{
    Copy copy;
    // The dialog works on this copy's settings, store, sound board and opener, so all its effects
    // show up in the copy.
    settings::PortDialog dialog(copy.settings, copy.store, copy.sound, copy.opener);
    QCOMPARE(dialog.objectName(), QStringLiteral("frmMPOptions"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Zandle Port Setting"));
    QCOMPARE(labelText(&dialog, "Label1_0"),
             QStringLiteral("Zandle uses its own network session service to play network & Internet games.  If you "
                            "are playing through a dial-up Internet connection, you can leave this port set to 0.  "
                            "However, if you are playing behind a NAT (router), please observe the following:"));
    // Before loadSettings the box holds "0", and the advice is built from that text.
    QCOMPARE(labelText(&dialog, "Label1_1"), settings::hostingAdvice(QStringLiteral("0")));
    QCOMPARE(labelText(&dialog, "Label1_2"),
             QStringLiteral("When JOINING a game:  If you are behind a NAT (router), you MUST enable UPnP."));
    QVERIFY(labelText(&dialog, "Label1_3").endsWith(QStringLiteral("http://www.tolvanesoftware.com/zandle/")));
    QCOMPARE(labelText(&dialog, "lblPort"), QStringLiteral("Port Number (Hosting):"));
    QCOMPARE(child<QPushButton>(&dialog, "Command1")->text(), QStringLiteral("OK"));
    // The box starts from the default Settings, before any loadSettings.
    QCOMPARE(child<QLineEdit>(&dialog, "txtPortNum")->text(), QStringLiteral("0"));
    // Building the dialog does not show it.
    QVERIFY(!dialog.isVisible());
}

// The TCP port follows the typed number; "2300x" uses its leading digits, while 70000 and an empty
// box fall back to 47624.
void SettingsWindowsTest::portAdviceNamesThePortsHostingUses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tcpPort");
    QTest::newRow("0: the game's port") << "0" << "47624";
    QTest::newRow("a port of its own") << "27660" << "27660";
    QTest::newRow("leading number") << "2300x" << "2300";
    QTest::newRow("past the port range") << "70000" << "47624";
    QTest::newRow("empty") << "" << "47624";
}

void SettingsWindowsTest::portAdviceNamesThePortsHostingUses()
{
    // Guards against advice that tells the player to forward only 47624 and
    // then type another port, which the host really listens on: the game is
    // then unreachable. The advice follows the box as the player types.
    QFETCH(QString, typed);
    QFETCH(QString, tcpPort);
    Copy copy;
    settings::PortDialog dialog(copy.settings, copy.store, copy.sound, copy.opener);
    auto* box = child<QLineEdit>(&dialog, "txtPortNum");
    // Clears the initial "0", so the typed text is the whole box.
    box->clear();
    QTest::keyClicks(box, typed);
    const QString advice = labelText(&dialog, "Label1_1");
    // The trailing space stops a prefix match: advice for 23000 contains "TCP port 2300" but not
    // "TCP port 2300 ".
    QVERIFY2(advice.contains(QStringLiteral("TCP port ") + tcpPort + QLatin1Char(' ')), qPrintable(advice));
    // The UDP port stays 47624 in every row.
    QVERIFY2(advice.contains(QStringLiteral("UDP port 47624")), qPrintable(advice));
    // hostingTcpPort has to agree with the advice, e.g. "2300x" gives 2300.
    QCOMPARE(settings::hostingTcpPort(typed), quint16(tcpPort.toUInt()));
}

void SettingsWindowsTest::loadSettingsFillsPortBox()
{
    Copy copy;
    // "27abc" is no usable port, yet the load keeps it as text and the box shows it unchanged.
    copy.storeRaw(QStringLiteral("Port_Setting"), QStringLiteral("27abc"));
    copy.storeRaw(QStringLiteral("Join_Player_Name"), QStringLiteral("Tomas"));
    settings::PortDialog dialog(copy.settings, copy.store, copy.sound, copy.opener);
    dialog.loadSettings();
    QCOMPARE(copy.settings.portSetting, QStringLiteral("27abc"));
    QCOMPARE(copy.settings.joinPlayerName, QStringLiteral("Tomas"));
    // No host name is stored, so the default is expected.
    QCOMPARE(copy.settings.hostPlayerName, QStringLiteral("Host"));
    QCOMPARE(dialog.portText(), QStringLiteral("27abc"));
    QCOMPARE(child<QLineEdit>(&dialog, "txtPortNum")->text(), QStringLiteral("27abc"));
    // Saved by an earlier release, it is kept, but the dialog says at once
    // that it cannot be used.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The problem label appears on opening, before any OK click.
    QVERIFY(child<QLabel>(&dialog, "lblPortProblem")->isVisible());
}

// Accepted: 0 and 1024 to 65535, with " 027660 " saved as "27660". Refused: 1023, 99999, letters,
// an inner space, a sign and an empty box. soundOn varies on its own.
void SettingsWindowsTest::okSavesAllFour_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("soundOn");
    QTest::addColumn<QString>("portAfterRestart");  // empty: refused

    QTest::newRow("number") << QStringLiteral("27660") << true << QStringLiteral("27660");
    QTest::newRow("0: the game's port") << QStringLiteral("0") << false << QStringLiteral("0");
    QTest::newRow("lowest") << QStringLiteral("1024") << false << QStringLiteral("1024");
    QTest::newRow("highest") << QStringLiteral("65535") << false << QStringLiteral("65535");
    QTest::newRow("written plainly") << QStringLiteral(" 027660 ") << false << QStringLiteral("27660");
    QTest::newRow("reserved range") << QStringLiteral("1023") << true << QString();
    QTest::newRow("past the range") << QStringLiteral("99999") << true << QString();
    QTest::newRow("letters") << QStringLiteral("abc") << true << QString();
    QTest::newRow("inner space") << QStringLiteral("23 00") << false << QString();
    QTest::newRow("sign") << QStringLiteral("-1") << false << QString();
    QTest::newRow("emptied box") << QString() << false << QString();
}

void SettingsWindowsTest::okSavesAllFour()
{
    // Guards the dialog that saved any text as the port without a word (a
    // port past 65535 made hosting quietly use another): a usable port is
    // saved with all four values, anything else is refused, said so, and
    // nothing is written.
    QFETCH(QString, typed);
    QFETCH(bool, soundOn);
    QFETCH(QString, portAfterRestart);
    const bool accepted = !portAfterRestart.isEmpty();

    Copy copy;
    // Stored as 1111, so refused rows can show the old value survives in memory and on disk.
    copy.storeRaw(QStringLiteral("Port_Setting"), QStringLiteral("1111"));
    copy.sound.setEnabled(soundOn);
    settings::PortDialog dialog(copy.settings, copy.store, copy.sound, copy.opener);
    dialog.loadSettings();
    // The hosting and join windows change the names in memory only.
    copy.settings.hostSessionName = QStringLiteral("Friday Words");
    copy.settings.hostPlayerName = QStringLiteral("Mira");
    copy.settings.joinPlayerName = QStringLiteral("Tomas");

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* box = child<QLineEdit>(&dialog, "txtPortNum");
    auto* problem = child<QLabel>(&dialog, "lblPortProblem");
    QCOMPARE(box->text(), QStringLiteral("1111"));
    QVERIFY(!problem->isVisible());
    // Selecting all and pressing Backspace empties the box, so the empty row really ends with an
    // empty box.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, typed);
    QTest::mouseClick(child<QPushButton>(&dialog, "Command1"), Qt::LeftButton);

    // A refused port keeps the dialog open with the problem shown; an accepted one closes it.
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(problem->isVisible(), !accepted);
    // An enabled sound board plays one click for the OK press, whether the port was accepted or
    // not.
    if (soundOn) {
        QCOMPARE(copy.sounds.size(), size_t(1));
        QCOMPARE(copy.sounds.front(), copy.click());
    } else {
        QVERIFY(copy.sounds.empty());
    }
    settings::Settings restarted;
    // A fresh store on the same folder reads the file, as a restarted game would.
    settings::loadSettings(restarted, platform::SettingsStore(copy.configDir.path()));
    if (!accepted) {
        QCOMPARE(problem->text(), settings::portProblemText());
        QVERIFY(problem->text().contains(QStringLiteral("1024 to 65535")));
        // Memory kept 1111 as well, not the refused text.
        QCOMPARE(copy.settings.portSetting, QStringLiteral("1111"));
        QCOMPARE(restarted.portSetting, QStringLiteral("1111"));
        // On refusal the names changed in memory are not written either, so the file still gives
        // the default.
        QCOMPARE(restarted.hostPlayerName, QStringLiteral("Host"));
        // Typing again puts the complaint away; Cancel leaves all as it was.
        QTest::keyClick(box, Qt::Key_2);
        QVERIFY(!problem->isVisible());
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdCancel"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.portText(), QStringLiteral("1111"));
        return;
    }
    // Memory holds the text as saved, e.g. "27660" for " 027660 ".
    QCOMPARE(copy.settings.portSetting, portAfterRestart);
    QCOMPARE(restarted.hostSessionName, QStringLiteral("Friday Words"));
    QCOMPARE(restarted.hostPlayerName, QStringLiteral("Mira"));
    QCOMPARE(restarted.joinPlayerName, QStringLiteral("Tomas"));
    QCOMPARE(restarted.portSetting, portAfterRestart);
}

void SettingsWindowsTest::closingWithoutOkWritesNothing_data()
{
    // Three ways to leave the dialog without OK, chosen by this integer.
    QTest::addColumn<int>("how");  // 0 title bar, 1 Escape, 2 Cancel
    QTest::newRow("title bar close") << 0;
    QTest::newRow("Escape key") << 1;
    QTest::newRow("Cancel") << 2;
}

void SettingsWindowsTest::closingWithoutOkWritesNothing()
{
    QFETCH(int, how);
    Copy copy;
    copy.storeRaw(QStringLiteral("Port_Setting"), QStringLiteral("1234"));
    settings::PortDialog dialog(copy.settings, copy.store, copy.sound, copy.opener);
    dialog.loadSettings();
    copy.settings.hostPlayerName = QStringLiteral("Changed in memory");
    // Takes the file's bytes before the dialog opens, to compare them after it closes.
    const QByteArray fileBefore = [&] {
        QFile f(copy.settingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // A non-empty snapshot shows storeRaw really wrote the file.
    QVERIFY(!fileBefore.isEmpty());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* box = child<QLineEdit>(&dialog, "txtPortNum");
    box->selectAll();
    // With all selected, typing replaces "1234" with "999".
    QTest::keyClicks(box, QStringLiteral("999"));
    QCOMPARE(dialog.portText(), QStringLiteral("999"));
    if (how == 1)
        QTest::keyClick(box, Qt::Key_Escape);
    else if (how == 2)
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdCancel"), Qt::LeftButton);
    else
        QVERIFY(dialog.close());

    QVERIFY(!dialog.isVisible());
    // Memory still holds 1234 although the box showed 999, and the host name changed in memory was
    // not written.
    QCOMPARE(copy.settings.portSetting, QStringLiteral("1234"));
    QCOMPARE(dialog.portText(), QStringLiteral("1234"));  // what the hosting window reads
    // Leaving without OK plays no sound.
    QVERIFY(copy.sounds.empty());
    QFile f(copy.settingsFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), fileBefore);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Reopening shows the stored value, not the 999 typed before closing.
    QCOMPARE(box->text(), QStringLiteral("1234"));
}

void SettingsWindowsTest::okWithUnwritableStoreKeepsPortInMemory()
{
    Copy copy;
    // A folder at the settings file's path makes every write fail.
    QVERIFY(QDir().mkpath(copy.settingsFile()));  // the settings "file" is a folder
    settings::PortDialog dialog(copy.settings, copy.store, copy.sound, copy.opener);
    dialog.loadSettings();
    // Nothing could be read, so the port is the default "0".
    QCOMPARE(dialog.portText(), QStringLiteral("0"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* box = child<QLineEdit>(&dialog, "txtPortNum");
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("27660"));
    QTest::mouseClick(child<QPushButton>(&dialog, "Command1"), Qt::LeftButton);
    // OK still closes the dialog when the save fails, and the port is kept in memory.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(copy.settings.portSetting, QStringLiteral("27660"));
    // The failed save leaves the folder in place.
    QVERIFY(QFileInfo(copy.settingsFile()).isDir());
}

void SettingsWindowsTest::webLineOpensProductPage()
{
    Copy copy;
    settings::PortDialog dialog(copy.settings, copy.store, copy.sound, copy.opener);
    dialog.loadSettings();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* line = child<platform::LinkLabel>(&dialog, "Label1_3");
    // A pointing hand cursor marks the line as clickable.
    QCOMPARE(line->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(line, Qt::LeftButton);
    // With no host stored, the address is built on the default host.
    QCOMPARE(copy.opened, QStringList{QStringLiteral("http://www.tolvanesoftware.com/zandle/")});
    // The other lines are plain text.
    QTest::mouseClick(child<QLabel>(&dialog, "Label1_1"), Qt::LeftButton);
    // A click on plain text opens nothing, so the count stays at one.
    QCOMPARE(copy.opened.size(), 1);
}

void SettingsWindowsTest::twoCopiesKeepTheirOwnSettings()
{
    // Each copy has its own folders, settings file, sound board and opener, so nothing is shared
    // between them.
    Copy a;
    Copy b;
    a.storeRaw(QStringLiteral("Port_Setting"), QStringLiteral("11000"));
    b.storeRaw(QStringLiteral("Port_Setting"), QStringLiteral("12000"));
    settings::PortDialog da(a.settings, a.store, a.sound, a.opener);
    settings::PortDialog db(b.settings, b.store, b.sound, b.opener);
    da.loadSettings();
    db.loadSettings();
    QCOMPARE(da.portText(), QStringLiteral("11000"));
    QCOMPARE(db.portText(), QStringLiteral("12000"));

    da.show();
    QVERIFY(QTest::qWaitForWindowExposed(&da));
    auto* box = child<QLineEdit>(&da, "txtPortNum");
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("11001"));
    QTest::mouseClick(child<QPushButton>(&da, "Command1"), Qt::LeftButton);

    QCOMPARE(a.settings.portSetting, QStringLiteral("11001"));
    QCOMPARE(b.settings.portSetting, QStringLiteral("12000"));
    // b's file still holds 12000 after a saved and closed.
    QCOMPARE(b.store.readText(settings::settingsKey(), QStringLiteral("Port_Setting")), QStringLiteral("12000"));
    // a's OK sound reached only a's listener.
    QVERIFY(b.sounds.empty());
}

void SettingsWindowsTest::aboutVersionLine()
{
    Copy copy;
    // Every About box in these tests gets the product page address first and leaves the next two
    // arguments empty.
    platform::AboutBox about(settings::productPageAddress(copy.settings), {}, {}, copy.sound, copy.opener);
    // The same text as titleWithVersion gives for the game's title.
    QCOMPARE(labelText(&about, "Label1_0"), QStringLiteral("Zandle Word Game  v4.6"));
}

void SettingsWindowsTest::aboutShowsItsTexts()
{
    Copy copy;
    platform::AboutBox about(settings::productPageAddress(copy.settings), {}, {}, copy.sound, copy.opener);
    QCOMPARE(about.objectName(), QStringLiteral("aboutfrm"));
    QCOMPARE(labelText(&about, "Label1_4"), QStringLiteral("Originally programmed in 1996"));
    QCOMPARE(labelText(&about, "Label1_5"),
             QStringLiteral("If you like this program, please consider making a small donation!  See site for details."));
    QCOMPARE(labelText(&about, "Label1_6"), QStringLiteral("http://www.tolvanesoftware.com/zandle/"));
    QCOMPARE(labelText(&about, "Label2_0"), QStringLiteral("Updated with sound and improved graphics in 2002"));
    QCOMPARE(labelText(&about, "Label2_1"), QStringLiteral("Internet-Enabled in 2004"));
    QCOMPARE(child<QPushButton>(&about, "Command1")->text(), QStringLiteral("OK"));

    auto* link = child<platform::LinkLabel>(&about, "Label1_6");
    QCOMPARE(link->toolTip(), QStringLiteral("Visit Website"));
    // Tooltip, cursor and underline mark the link as clickable.
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(link->font().underline());
}

// The first four labels open the product page on a left click; the two history labels do not, and
// neither does a right click on the link.
void SettingsWindowsTest::aboutClicks_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("opensProductPage");

    QTest::newRow("version line") << QStringLiteral("Label1_0") << Qt::LeftButton << true;
    QTest::newRow("history line") << QStringLiteral("Label1_4") << Qt::LeftButton << true;
    QTest::newRow("donation line") << QStringLiteral("Label1_5") << Qt::LeftButton << true;
    QTest::newRow("link") << QStringLiteral("Label1_6") << Qt::LeftButton << true;
    QTest::newRow("sound history") << QStringLiteral("Label2_0") << Qt::LeftButton << false;
    QTest::newRow("internet history") << QStringLiteral("Label2_1") << Qt::LeftButton << false;
    QTest::newRow("right button on link") << QStringLiteral("Label1_6") << Qt::RightButton << false;
}

void SettingsWindowsTest::aboutClicks()
{
    QFETCH(QString, element);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, opensProductPage);

    Copy copy;
    platform::AboutBox about(settings::productPageAddress(copy.settings), {}, {}, copy.sound, copy.opener);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Looked up directly, so QVERIFY fails the row if the label is missing.
    auto* label = about.findChild<QLabel*>(element);
    QVERIFY(label);
    QTest::mouseClick(label, button);
    QCOMPARE(copy.opened,
             opensProductPage ? QStringList{QStringLiteral("http://www.tolvanesoftware.com/zandle/")} : QStringList{});
    // A click on a label never closes the box and never plays a sound.
    QVERIFY(about.isVisible());
    QVERIFY(copy.sounds.empty());
}

void SettingsWindowsTest::aboutOk_data()
{
    QTest::addColumn<bool>("soundOn");
    QTest::newRow("sound on") << true;
    QTest::newRow("sound off") << false;
}

void SettingsWindowsTest::aboutOk()
{
    QFETCH(bool, soundOn);
    Copy copy;
    copy.sound.setEnabled(soundOn);
    platform::AboutBox about(settings::productPageAddress(copy.settings), {}, {}, copy.sound, copy.opener);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // OK closes the box, plays one click when sound is on, and opens no address.
    QTest::mouseClick(child<QPushButton>(&about, "Command1"), Qt::LeftButton);
    QVERIFY(!about.isVisible());
    if (soundOn) {
        QCOMPARE(copy.sounds.size(), size_t(1));
        QCOMPARE(copy.sounds.front(), copy.click());
    } else {
        QVERIFY(copy.sounds.empty());
    }
    QVERIFY(copy.opened.isEmpty());
}

void SettingsWindowsTest::aboutFollowsHostSetting()
{
    Copy copy;
    copy.storeRaw(QStringLiteral("Web_Server_Host"), QStringLiteral("games.example.org"));
    // The host is loaded into memory before the box is built, since the box only sees the address
    // passed to its constructor.
    settings::loadSettings(copy.settings, copy.store);
    platform::AboutBox about(settings::productPageAddress(copy.settings), {}, {}, copy.sound, copy.opener);
    QCOMPARE(labelText(&about, "Label1_6"), QStringLiteral("http://games.example.org/zandle/"));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // A click on a line that opens the product page uses the same stored host.
    QTest::mouseClick(child<QLabel>(&about, "Label1_4"), Qt::LeftButton);
    QCOMPARE(copy.opened, QStringList{QStringLiteral("http://games.example.org/zandle/")});
}

// These tests show real windows, so they need a full application rather than the core one the
// store tests use.
QTEST_MAIN(SettingsWindowsTest)
#include "tst_settings_windows.moc"
