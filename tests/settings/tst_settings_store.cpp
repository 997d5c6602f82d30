// The per-user settings store and the game's four settings: defaults, round
// trips, damaged or unusable files, and the web addresses built from the
// server host setting.

#include "platform/settings/ProgramVersion.h"
#include "platform/settings/SettingsStore.h"
#include "settings/Settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using zandle::platform::SettingsStore;
using zandle::round::RoundMode;
using zandle::settings::Settings;

namespace {

// Names the four player values so a data row can pick one of them. fieldOf, valueNameOf and
// defaultOf map each enumerator to its Settings member, its name in the file and its default.
// unusableValuesReadAsDefault indexes an array by the enumerator's integer value, so the order
// here must stay session name, host name, join name, port.
enum class Field { hostSessionName, hostPlayerName, joinPlayerName, portSetting };

// Returns a reference, so a test can both read and assign the chosen member, as textsKeptVerbatim
// does with fieldOf(before, field) = text.
QString& fieldOf(Settings& s, Field f)
{
    switch (f) {
    case Field::hostSessionName: return s.hostSessionName;
    case Field::hostPlayerName: return s.hostPlayerName;
    case Field::joinPlayerName: return s.joinPlayerName;
    case Field::portSetting: return s.portSetting;
    }
    // Reached only for a value outside the four enumerators; it keeps every path returning a valid
    // reference.
    return s.portSetting;
}

// Gives the name the value has in the INI file, so a test can write or remove that one value by
// hand through QSettings.
QString valueNameOf(Field f)
{
    switch (f) {
    case Field::hostSessionName: return QStringLiteral("Host_Session_Name");
    case Field::hostPlayerName: return QStringLiteral("Host_Player_Name");
    case Field::joinPlayerName: return QStringLiteral("Join_Player_Name");
    case Field::portSetting: return QStringLiteral("Port_Setting");
    }
    // Same fallback as in fieldOf: an empty name for a value outside the enumeration.
    return {};
}

QString defaultOf(Field f)
{
    // The default comes from a freshly constructed Settings, so the tests that use it require a
    // load of a missing or unusable value to give exactly the constructor's text.
    Settings fresh;
    return fieldOf(fresh, f);
}

// Loads into a Settings whose four player fields were first overwritten with a marker, so a field
// that loadSettings leaves alone keeps the marker and fails any comparison with a default or a
// stored value.
Settings loaded(const SettingsStore& store)
{
    Settings s;
    // Start from values that are neither stored nor defaults, so a load that
    // skips a field shows up.
    s.hostSessionName = s.hostPlayerName = s.joinPlayerName = s.portSetting = QStringLiteral("<untouched>");
    zandle::settings::loadSettings(s, store);
    return s;
}

// Gives an empty array when the file cannot be opened, and callers treat that the same as an empty
// file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Creates the parent folders first, because the settings file lies in a subfolder that a new
// temporary folder lacks; a failed QVERIFY or QCOMPARE here only leaves this helper early, with
// the failure recorded.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

}  // namespace

// Registering both enums lets them serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(zandle::round::RoundMode)

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void userStoreFollowsXdgConfigHome();
    void firstStartGivesDefaultsAndExitWritesAllFour();
    void roundTripThroughUserConfig();
    void textsKeptVerbatim_data();
    void textsKeptVerbatim();
    void unusableValuesReadAsDefault_data();
    void unusableValuesReadAsDefault();
    void garbledFile_data();
    void garbledFile();
    void unusableFile_data();
    void unusableFile();
    void webAddressesFollowHostSetting_data();
    void webAddressesFollowHostSetting();
    void hostSettingIsNeverWritten();
    void routerSetUpSwitch_data();
    void routerSetUpSwitch();
    void themeSetting_data();
    void themeSetting();
    void ruleSettings_data();
    void ruleSettings();
    void earlierVersionsFile_data();
    void earlierVersionsFile();
    void joinSearchSettings_data();
    void joinSearchSettings();
    void versionLine();
};

// Builds a store with no folder given, so it resolves its path from the environment rather than
// from a temporary folder; the comparison pins the exact subfolder and file name under
// XDG_CONFIG_HOME.
void SettingsStoreTest::userStoreFollowsXdgConfigHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // This test and roundTripThroughUserConfig use the default store, so the runner has to point
    // XDG_CONFIG_HOME at a private folder for them to leave the player's own settings alone.
    QVERIFY2(!xdg.isEmpty(), "the test runs with a private XDG_CONFIG_HOME");
    const SettingsStore store;
    // Both sides pass through absoluteFilePath, so a relative XDG_CONFIG_HOME or a doubled
    // separator still compares equal.
    QCOMPARE(QFileInfo(store.filePath(zandle::settings::settingsKey())).absoluteFilePath(),
             QFileInfo(xdg + QStringLiteral("/TolvaneSoftware/Zandle.conf")).absoluteFilePath());
}

void SettingsStoreTest::firstStartGivesDefaultsAndExitWritesAllFour()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    const Settings first = loaded(store);
    QCOMPARE(first.hostSessionName, QStringLiteral("Zandle Game"));
    QCOMPARE(first.hostPlayerName, QStringLiteral("Host"));
    QCOMPARE(first.joinPlayerName, QStringLiteral("Name"));
    // The port default is the text "0", not a number, which matches how every port value is
    // stored.
    QCOMPARE(first.portSetting, QStringLiteral("0"));
    QVERIFY2(!QFileInfo::exists(store.filePath(zandle::settings::settingsKey())), "reading creates nothing");

    // Saving right after a first load writes all four defaults, so a second start finds a complete
    // file.
    QVERIFY(zandle::settings::saveSettings(first, store));
    // Reads the file directly in INI format, bypassing the store, to pin the value names other
    // copies of the game expect.
    QSettings raw(store.filePath(zandle::settings::settingsKey()), QSettings::IniFormat);
    QCOMPARE(raw.value(QStringLiteral("Host_Session_Name")), QVariant(QStringLiteral("Zandle Game")));
    QCOMPARE(raw.value(QStringLiteral("Host_Player_Name")), QVariant(QStringLiteral("Host")));
    QCOMPARE(raw.value(QStringLiteral("Join_Player_Name")), QVariant(QStringLiteral("Name")));
    QCOMPARE(raw.value(QStringLiteral("Port_Setting")), QVariant(QStringLiteral("0")));
}

void SettingsStoreTest::roundTripThroughUserConfig()
{
    // Two "runs" of the game: each builds its own store, as a restart would.
    const QString path = SettingsStore().filePath(zandle::settings::settingsKey());
    // Removes a file left by an earlier run, so the first load starts from an empty store.
    QFile::remove(path);

    Settings run1;
    {
        // The store lives in its own scope and is destroyed before the second load, so run2 can
        // only see what reached the file.
        SettingsStore store;
        zandle::settings::loadSettings(run1, store);
        run1.hostSessionName = QStringLiteral("Friday Words");
        run1.hostPlayerName = QStringLiteral("Mira");
        run1.joinPlayerName = QStringLiteral("Tomas");
        run1.portSetting = QStringLiteral("27660");
        QVERIFY(zandle::settings::saveSettings(run1, store));
    }
    QVERIFY(QFileInfo(path).isFile());

    // A fresh default store reads the same path, as a restarted game would.
    const Settings run2 = loaded(SettingsStore());
    QCOMPARE(run2.hostSessionName, run1.hostSessionName);
    QCOMPARE(run2.hostPlayerName, run1.hostPlayerName);
    QCOMPARE(run2.joinPlayerName, run1.joinPlayerName);
    QCOMPARE(run2.portSetting, run1.portSetting);
    // Leaves no file behind for later runs that share this XDG_CONFIG_HOME.
    QFile::remove(path);
}

// Each row writes one field. The port rows show that the store keeps the port exactly as typed,
// with no check or conversion, and the name rows hold characters INI syntax treats specially
// (comma, leading @, brackets, newline, semicolon, hash, quotes, backslashes) together with
// non-ASCII text and a lone space.
void SettingsStoreTest::textsKeptVerbatim_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("text");

    QTest::newRow("port number") << Field::portSetting << QStringLiteral("27660");
    QTest::newRow("port letters") << Field::portSetting << QStringLiteral("abc");
    QTest::newRow("port digits then letters") << Field::portSetting << QStringLiteral("12ab");
    QTest::newRow("port with spaces") << Field::portSetting << QStringLiteral("  2300  ");
    QTest::newRow("port negative") << Field::portSetting << QStringLiteral("-5");
    QTest::newRow("port too large") << Field::portSetting << QStringLiteral("99999999");
    QTest::newRow("port hex") << Field::portSetting << QStringLiteral("0x1F");
    // Full-width digits are not ASCII digits and must come back as the same four characters, not
    // as "2300".
    QTest::newRow("port full-width digits") << Field::portSetting << QStringLiteral("\uFF12\uFF13\uFF10\uFF10");
    QTest::newRow("name with comma") << Field::hostSessionName << QStringLiteral("Smith, Jones & Co");
    QTest::newRow("name starting with @") << Field::hostPlayerName << QStringLiteral("@Variant(x)");
    QTest::newRow("name with ini syntax") << Field::joinPlayerName << QStringLiteral("[General]\nkey=1;#x \"q\"");
    QTest::newRow("name with backslashes") << Field::hostSessionName << QStringLiteral("C:\\Games\\Zandle\\");
    QTest::newRow("name accented") << Field::joinPlayerName << QStringLiteral("Zo\u00eb \u00c5sa \u4e2d\u6587");
    QTest::newRow("single space") << Field::hostPlayerName << QStringLiteral(" ");
}

void SettingsStoreTest::textsKeptVerbatim()
{
    QFETCH(Field, field);
    QFETCH(QString, text);
    QTemporaryDir dir;
    SettingsStore store(dir.path());

    // Only the chosen field differs from the constructor's values; the other three are saved as
    // defaults.
    Settings before;
    fieldOf(before, field) = text;
    QVERIFY(zandle::settings::saveSettings(before, store));

    // A second store on the same folder forces the value to come from the file and not from
    // anything the first store kept.
    Settings after = loaded(SettingsStore(dir.path()));
    QCOMPARE(fieldOf(after, field), text);
}

// An invalid QVariant in "stored" means the value is removed from the file. Rows with
// readsAsDefault true expect the constructor's default; the others expect expectedOtherwise.
void SettingsStoreTest::unusableValuesReadAsDefault_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QVariant>("stored");  // invalid: the value is missing
    QTest::addColumn<bool>("readsAsDefault");
    QTest::addColumn<QString>("expectedOtherwise");

    QTest::newRow("missing session name") << Field::hostSessionName << QVariant() << true << QString();
    QTest::newRow("empty host name") << Field::hostPlayerName << QVariant(QString()) << true << QString();
    QTest::newRow("empty port") << Field::portSetting << QVariant(QStringLiteral("")) << true << QString();
    // A list, an empty list, raw bytes, a point and a map all count as unusable and read as the
    // default; the bytes do so even though they hold readable text.
    QTest::newRow("list as join name") << Field::joinPlayerName
                                       << QVariant(QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")}) << true
                                       << QString();
    QTest::newRow("empty list as port") << Field::portSetting << QVariant(QStringList{}) << true << QString();
    QTest::newRow("bytes as session name") << Field::hostSessionName << QVariant(QByteArray("Zandle Game 2"))
                                           << true << QString();
    QTest::newRow("point as port") << Field::portSetting << QVariant(QPoint(3, 4)) << true << QString();
    QTest::newRow("map as host name") << Field::hostPlayerName
                                      << QVariant(QVariantMap{{QStringLiteral("a"), 1}}) << true << QString();
    // Eight UTF-16 units with a NUL at index 3: the row expects the text before the NUL, "Bob". In
    // the next row a NUL at index 0 leaves nothing, which counts as empty and falls back to the
    // default.
    QTest::newRow("text cut at NUL") << Field::joinPlayerName << QVariant(QString::fromUtf16(u"Bob\0junk", 8))
                                     << false << QStringLiteral("Bob");
    QTest::newRow("NUL first") << Field::hostPlayerName << QVariant(QString::fromUtf16(u"\0Bob", 4)) << true
                               << QString();
    // The file keeps numbers as bare text, exactly like a typed port, so a
    // number reads as its digits both now and after a restart.
    QTest::newRow("port stored as int") << Field::portSetting << QVariant(27660) << false
                                        << QStringLiteral("27660");
    // A bool is stored as bare text and reads back as the four letters "true", not as a default.
    QTest::newRow("name stored as bool") << Field::hostPlayerName << QVariant(true) << false
                                         << QStringLiteral("true");
}

void SettingsStoreTest::unusableValuesReadAsDefault()
{
    QFETCH(Field, field);
    QFETCH(QVariant, stored);
    QFETCH(bool, readsAsDefault);
    QFETCH(QString, expectedOtherwise);

    QTemporaryDir dir;
    const SettingsStore store(dir.path());
    // The test writes this path through QSettings and the store reads the same path, so both must
    // agree on it.
    const QString path = store.filePath(zandle::settings::settingsKey());
    {
        // Every other value holds a non-default text, to show only the
        // damaged one falls back.
        QSettings raw(path, QSettings::IniFormat);
        // Fixed, non-default texts "S", "H", "J" and "7", so a fallback in the wrong field shows
        // up as a wrong letter.
        raw.setValue(QStringLiteral("Host_Session_Name"), QStringLiteral("S"));
        raw.setValue(QStringLiteral("Host_Player_Name"), QStringLiteral("H"));
        raw.setValue(QStringLiteral("Join_Player_Name"), QStringLiteral("J"));
        raw.setValue(QStringLiteral("Port_Setting"), QStringLiteral("7"));
        // An invalid row removes the value, so it is missing from the file rather than stored as
        // empty.
        if (stored.isValid())
            raw.setValue(valueNameOf(field), stored);
        else
            raw.remove(valueNameOf(field));
        // sync and the NoError check put the file on disk in good order before the store reads it;
        // raw's scope ends before the load.
        raw.sync();
        QCOMPARE(raw.status(), QSettings::NoError);
    }

    Settings s = loaded(store);
    QCOMPARE(fieldOf(s, field), readsAsDefault ? defaultOf(field) : expectedOtherwise);
    // The array follows the enumerators' order, so static_cast<int>(f) picks the text for f:
    // Field::joinPlayerName is 2 and gives "J".
    const QString others[] = {QStringLiteral("S"), QStringLiteral("H"), QStringLiteral("J"), QStringLiteral("7")};
    for (Field f : {Field::hostSessionName, Field::hostPlayerName, Field::joinPlayerName, Field::portSetting}) {
        if (f != field)
            QCOMPARE(fieldOf(s, f), others[static_cast<int>(f)]);
    }
    // readText itself answers empty for the unusable value.
    if (readsAsDefault)
        QVERIFY(store.readText(zandle::settings::settingsKey(), valueNameOf(field)).isEmpty());
}

// Every row but one expects the defaults for session name, join name and port; "noise around good
// lines" expects "Ann" as the join name.
void SettingsStoreTest::garbledFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("sessionName");
    QTest::addColumn<QString>("joinName");
    QTest::addColumn<QString>("port");

    QByteArray junk;
    // A fixed formula gives the same 4096 bytes on every run, so a failure can be repeated.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919 + 13) % 256));
    QTest::newRow("binary junk") << junk << "Zandle Game" << "Name" << "0";
    QTest::newRow("only NUL bytes") << QByteArray(512, '\0') << "Zandle Game" << "Name" << "0";
    QTest::newRow("empty file") << QByteArray() << "Zandle Game" << "Name" << "0";
    // 1 << 20 is 1,048,576 bytes of 'x' with no line break at all.
    QTest::newRow("one long line") << QByteArray(1 << 20, 'x') << "Zandle Game" << "Name" << "0";
    // The Join_Player_Name line before the broken "[General" header is expected to be read, while
    // the Host_Session_Name line after it is not; the well-formed [Other] group at the end must
    // survive the next save.
    QTest::newRow("noise around good lines")
        << QByteArray("\x01\x02\xff\xfe garbage ==== \\x\n"
                      "Join_Player_Name=Ann\n"
                      "[General\n"
                      "Host_Session_Name=Bob, Alice\n"
                      "[Other]\nkeep=1\n")
        << "Zandle Game" << "Ann" << "0";
    // Each of the three values uses a malformed @-form, and all three must fall back to the
    // defaults, while the valid [Other] group is still kept.
    QTest::newRow("broken escapes") << QByteArray("[General]\nPort_Setting=@Variant(\\0\\0\\xff)\n"
                                                  "Join_Player_Name=@ByteArray(xyz)\n"
                                                  "Host_Session_Name=@Invalid()\n[Other]\nkeep=1\n")
                                    << "Zandle Game" << "Name" << "0";
}

void SettingsStoreTest::garbledFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, sessionName);
    QFETCH(QString, joinName);
    QFETCH(QString, port);

    QTemporaryDir dir;
    SettingsStore store(dir.path());
    const QString path = store.filePath(zandle::settings::settingsKey());
    writeRaw(path, bytes);
    // True only for the last two rows, which end with that group; it decides whether the saved
    // file is checked for it.
    const bool hadOtherGroup = bytes.contains("[Other]\nkeep=1");

    Settings s = loaded(store);
    QCOMPARE(s.hostSessionName, sessionName);
    QCOMPARE(s.joinPlayerName, joinName);
    QCOMPARE(s.portSetting, port);
    // No row stores a usable host player name, so every row expects the default.
    QCOMPARE(s.hostPlayerName, QStringLiteral("Host"));

    // The next save repairs the four values and keeps whatever else the
    // file held that could be understood.
    s.portSetting = QStringLiteral("4242");
    s.hostPlayerName = QStringLiteral("Kai");
    QVERIFY(zandle::settings::saveSettings(s, store));
    // A new store on the same folder rereads the repaired file.
    const Settings again = loaded(SettingsStore(dir.path()));
    QCOMPARE(again.portSetting, QStringLiteral("4242"));
    QCOMPARE(again.hostPlayerName, QStringLiteral("Kai"));
    // The join name was saved as it was loaded, so it must come back unchanged.
    QCOMPARE(again.joinPlayerName, joinName);
    if (hadOtherGroup) {
        QSettings raw(path, QSettings::IniFormat);
        // The key "Other/keep" addresses the value keep in the group Other.
        QCOMPARE(raw.value(QStringLiteral("Other/keep")).toString(), QStringLiteral("1"));
    }
}

// Four ways the store's file or folder can be unusable: a folder at the file's path, a plain file
// where the folder should be, a file with no permissions and a file the owner may only read.
void SettingsStoreTest::unusableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("settings file is a folder") << QStringLiteral("folder");
    QTest::newRow("organisation folder is a file") << QStringLiteral("blocked");
    QTest::newRow("file without read permission") << QStringLiteral("unreadable");
    QTest::newRow("read-only file") << QStringLiteral("readonly");
}

void SettingsStoreTest::unusableFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    const QString path = store.filePath(zandle::settings::settingsKey());
    const QByteArray content("[General]\nHost_Player_Name=Stored\nPort_Setting=555\n");
    // The path whose bytes must be unchanged after a failed save; the blocked row moves it to the
    // parent.
    QString watched = path;  // what must come through untouched
    bool valuesReadable = false;

    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("blocked")) {
        watched = QFileInfo(path).absolutePath();  // ".../TolvaneSoftware" as a plain file
        // With a plain file where the store's folder belongs, there is nothing to read and nowhere
        // to write.
        writeRaw(watched, "not a folder");
    } else {
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser; the other rows cover it");
        writeRaw(path, content);
        const bool readonly = kind == QLatin1String("readonly");
        // The read-only row leaves owner read; the unreadable row passes an empty permission set,
        // which removes all access.
        QVERIFY(QFile::setPermissions(path, readonly ? QFile::ReadOwner : QFileDevice::Permissions()));
        // Only the read-only file still gives its stored values on load.
        valuesReadable = readonly;
    }
    // Snapshot for the later comparison; in the folder row the watched path is a directory, this
    // stays empty and the later check becomes isDir.
    const QByteArray before = QFileInfo(watched).isFile() ? readAll(watched) : QByteArray();

    Settings s = loaded(store);
    // The read-only row expects "Stored" and "555" from the file; the other three rows expect the
    // defaults "Host" and "0".
    QCOMPARE(s.hostPlayerName, valuesReadable ? QStringLiteral("Stored") : QStringLiteral("Host"));
    QCOMPARE(s.portSetting, valuesReadable ? QStringLiteral("555") : QStringLiteral("0"));
    QCOMPARE(s.hostSessionName, QStringLiteral("Zandle Game"));

    s.portSetting = QStringLiteral("9999");
    // saveSettings must return false in all four rows.
    QVERIFY(!zandle::settings::saveSettings(s, store));
    QCOMPARE(s.portSetting, QStringLiteral("9999"));  // memory keeps what the player set
    // A watched file must be byte-identical to the snapshot; a watched folder must still be a
    // folder.
    if (QFileInfo(watched).isFile())
        QCOMPARE(readAll(watched), before);
    else
        QVERIFY(QFileInfo(watched).isDir());

    // Gives the owner read and write back before the temporary folder is removed; the result is
    // not checked because only some rows leave a file at this path.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A host is accepted only as a bare name or address with an optional port from 1 to 65535, with
// surrounding blanks trimmed. Anything with a path, query, user part, scheme, inner space, leading
// hyphen, empty label, port 0 or 70000, or a non-text value gives the default host.
void SettingsStoreTest::webAddressesFollowHostSetting_data()
{
    QTest::addColumn<QVariant>("storedHost");  // invalid: not stored
    QTest::addColumn<QString>("expectedHost");

    QTest::newRow("not set") << QVariant() << "www.tolvanesoftware.com";
    QTest::newRow("empty") << QVariant(QString()) << "www.tolvanesoftware.com";
    QTest::newRow("other server") << QVariant(QStringLiteral("games.example.org")) << "games.example.org";
    QTest::newRow("with port") << QVariant(QStringLiteral("localhost:8080")) << "localhost:8080";
    QTest::newRow("address") << QVariant(QStringLiteral("192.0.2.7")) << "192.0.2.7";
    QTest::newRow("padded") << QVariant(QStringLiteral("  games.example.org ")) << "games.example.org";
    QTest::newRow("path smuggled in") << QVariant(QStringLiteral("evil.example/phish?x=")) << "www.tolvanesoftware.com";
    QTest::newRow("user part") << QVariant(QStringLiteral("me@evil.example")) << "www.tolvanesoftware.com";
    QTest::newRow("scheme") << QVariant(QStringLiteral("https://games.example.org")) << "www.tolvanesoftware.com";
    QTest::newRow("space") << QVariant(QStringLiteral("games example")) << "www.tolvanesoftware.com";
    QTest::newRow("leading hyphen") << QVariant(QStringLiteral("-games.example.org")) << "www.tolvanesoftware.com";
    QTest::newRow("empty label") << QVariant(QStringLiteral("games..example")) << "www.tolvanesoftware.com";
    QTest::newRow("port zero") << QVariant(QStringLiteral("games.example.org:0")) << "www.tolvanesoftware.com";
    QTest::newRow("port too big") << QVariant(QStringLiteral("games.example.org:70000")) << "www.tolvanesoftware.com";
    QTest::newRow("a list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                            << "www.tolvanesoftware.com";
}

void SettingsStoreTest::webAddressesFollowHostSetting()
{
    QFETCH(QVariant, storedHost);
    QFETCH(QString, expectedHost);
    QTemporaryDir dir;
    const SettingsStore store(dir.path());
    // An invalid row writes nothing, so the value is missing.
    if (storedHost.isValid()) {
        QSettings raw(store.filePath(zandle::settings::settingsKey()), QSettings::IniFormat);
        raw.setValue(QStringLiteral("Web_Server_Host"), storedHost);
    }
    // A fresh Settings, so a missing value must end up as the default host after the load.
    Settings s;
    zandle::settings::loadSettings(s, store);
    QCOMPARE(s.webServerHost, expectedHost);
    const QString base = QStringLiteral("http://") + expectedHost;
    QCOMPARE(zandle::settings::productPageAddress(s), base + QStringLiteral("/zandle/"));
    QCOMPARE(zandle::settings::forumAddress(s), base + QStringLiteral("/forum/index.php?c=5"));
    QCOMPARE(zandle::settings::gameListAddress(s), base + QStringLiteral("/cgi-bin/zandleserver/zandle.cgi"));
}

void SettingsStoreTest::hostSettingIsNeverWritten()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    Settings s;
    // The host and the player name are set in memory only to show that saving never writes the
    // host, even when one is set.
    s.webServerHost = QStringLiteral("games.example.org");
    s.playerName = QStringLiteral("Margaretha");
    QVERIFY(zandle::settings::saveSettings(s, store));
    QSettings raw(store.filePath(zandle::settings::settingsKey()), QSettings::IniFormat);
    QVERIFY(!raw.contains(QStringLiteral("Web_Server_Host")));
    // The four player values, the single player's name, the keyboard-play
    // switch, the router switch, the theme and the four rules of the next
    // round (board, shortest word, mode, language), nothing else (the join
    // window's search is written once the player has made one).
    QCOMPARE(raw.allKeys().size(), 12);

    // A host set in memory but not usable never reaches an address.
    s.webServerHost = QStringLiteral("evil.example/x?");
    QCOMPARE(zandle::settings::forumAddress(s), QStringLiteral("http://www.tolvanesoftware.com/forum/index.php?c=5"));
}

// Only "0", after trimming blanks, turns the switch off; missing, empty, "1" and any other text
// leave it on.
void SettingsStoreTest::routerSetUpSwitch_data()
{
    QTest::addColumn<QVariant>("stored");  // invalid: the value is missing
    QTest::addColumn<bool>("on");
    QTest::newRow("missing: on by default") << QVariant() << true;
    QTest::newRow("empty: on") << QVariant(QString()) << true;
    QTest::newRow("1") << QVariant(QStringLiteral("1")) << true;
    QTest::newRow("0: off") << QVariant(QStringLiteral("0")) << false;
    QTest::newRow("0 with blanks: off") << QVariant(QStringLiteral(" 0 ")) << false;
    QTest::newRow("garbage: on") << QVariant(QStringLiteral("no thanks")) << true;
}

void SettingsStoreTest::routerSetUpSwitch()
{
    // Guards the automatic router set-up being off for a player who never
    // chose that, and a "turned off" that does not survive a restart.
    QFETCH(QVariant, stored);
    QFETCH(bool, on);
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    if (stored.isValid()) {
        QSettings raw(store.filePath(zandle::settings::settingsKey()), QSettings::IniFormat);
        raw.setValue(QStringLiteral("Router_Port_Mapping"), stored);
    }
    Settings s;
    // Starts from the opposite of the expected value, so the load itself must set it.
    s.routerSetUp = !on;
    zandle::settings::loadSettings(s, store);
    QCOMPARE(s.routerSetUp, on);

    // Whatever was read, the opposite choice is saved and read back.
    s.routerSetUp = !on;
    QVERIFY(zandle::settings::saveSettings(s, store));
    Settings again;
    // A new store on the same folder reads the saved choice from the file.
    zandle::settings::loadSettings(again, SettingsStore(dir.path()));
    QCOMPARE(again.routerSetUp, !on);
}

// The stored theme is trimmed; a missing or empty value gives "System".
void SettingsStoreTest::themeSetting_data()
{
    QTest::addColumn<QVariant>("stored");  // invalid: the value is missing
    QTest::addColumn<QString>("theme");
    QTest::newRow("missing: System") << QVariant() << "System";
    QTest::newRow("empty: System") << QVariant(QString()) << "System";
    QTest::newRow("Dark") << QVariant(QStringLiteral("Dark")) << "Dark";
    QTest::newRow("with blanks") << QVariant(QStringLiteral(" HighContrast ")) << "HighContrast";
}

void SettingsStoreTest::themeSetting()
{
    // Guards a theme that does not survive a restart, and a player who never
    // chose one not getting the desktop's.
    QFETCH(QVariant, stored);
    QFETCH(QString, theme);
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    if (stored.isValid()) {
        QSettings raw(store.filePath(zandle::settings::settingsKey()), QSettings::IniFormat);
        raw.setValue(QStringLiteral("Theme"), stored);
    }
    Settings s;
    zandle::settings::loadSettings(s, store);
    QCOMPARE(s.theme, theme);
    // "Light" differs from every row's read value, so the second load proves the save reached the
    // file.
    s.theme = QStringLiteral("Light");
    QVERIFY(zandle::settings::saveSettings(s, store));
    Settings again;
    zandle::settings::loadSettings(again, SettingsStore(dir.path()));
    QCOMPARE(again.theme, QStringLiteral("Light"));
}

// An empty text means the value is not stored. The rows accept sides 4, 5 and 6 and give 4
// otherwise; a missing or rejected length gives the board's usual one (3 for 4x4, 4 for 5x5 and
// 6x6); the mode is FindThemAll only for that exact text after trimming, otherwise Timed; a
// language is kept only when it matches a known code exactly after trimming, otherwise it is
// empty.
void SettingsStoreTest::ruleSettings_data()
{
    QTest::addColumn<QString>("side");       // as stored; empty: missing
    QTest::addColumn<QString>("shortest");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("readSide");
    QTest::addColumn<int>("readShortest");
    QTest::addColumn<bool>("findThemAll");
    QTest::addColumn<QString>("readLanguage");
    QTest::newRow("missing: the standard rules") << "" << "" << "" << "" << 4 << 3 << false << "";
    QTest::newRow("5x5, 5 letters, find them all") << "5" << "5" << "FindThemAll" << "" << 5 << 5 << true << "";
    QTest::newRow("find them all, blanks around") << "4" << "3" << " FindThemAll " << "" << 4 << 3 << true << "";
    QTest::newRow("the mode of another case: timed") << "4" << "3" << "findthemall" << "" << 4 << 3 << false << "";
    QTest::newRow("the export's name is no setting: timed") << "4" << "3" << "findThemAll" << "" << 4 << 3 << false
                                                           << "";
    QTest::newRow("6x6 without a length: its usual 4") << "6" << "" << "Timed" << "" << 6 << 4 << false << "";
    QTest::newRow("a side out of range: 4x4") << "7" << "3" << "Timed" << "" << 4 << 3 << false << "";
    QTest::newRow("garbage everywhere") << "big" << "x" << "fast" << "Klingon" << 4 << 3 << false << "";
    QTest::newRow("a length out of range: the board's usual") << "5" << "9" << "" << "" << 5 << 4 << false << "";
    QTest::newRow("German") << "4" << "3" << "Timed" << "de" << 4 << 3 << false << "de";
    QTest::newRow("Brazilian, blanks around") << "5" << "4" << "Timed" << " pt-BR " << 5 << 4 << false << "pt-BR";
    QTest::newRow("a code of another case: English") << "4" << "3" << "Timed" << "DE" << 4 << 3 << false << "";
    QTest::newRow("a language this copy lacks: English") << "4" << "3" << "Timed" << "pl" << 4 << 3 << false << "";
}

void SettingsStoreTest::ruleSettings()
{
    // Guards rule choices that do not survive a restart, and a stored value
    // out of range (edited by hand, or from a later version) that would give
    // rules no menu offers, a language among them.
    QFETCH(QString, side);
    QFETCH(QString, shortest);
    QFETCH(QString, mode);
    QFETCH(QString, language);
    QFETCH(int, readSide);
    QFETCH(int, readShortest);
    QFETCH(bool, findThemAll);
    QFETCH(QString, readLanguage);
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    {
        QSettings raw(store.filePath(zandle::settings::settingsKey()), QSettings::IniFormat);
        // Only non-empty values are written, so a row can leave any of the four missing.
        const std::pair<const char*, QString> values[] = {
            {"Board_Size", side}, {"Min_Word_Length", shortest}, {"Game_Mode", mode}, {"Language", language}};
        for (const auto& [name, value] : values)
            if (!value.isEmpty())
                raw.setValue(QLatin1String(name), value);
    }
    Settings s;
    zandle::settings::loadSettings(s, store);
    QCOMPARE(s.boardSide, readSide);
    QCOMPARE(s.minWordLength, readShortest);
    const RoundMode readMode = findThemAll ? RoundMode::FindThemAll : RoundMode::Timed;
    // The opposite of what was read, so the save has to change the stored mode.
    const RoundMode otherMode = findThemAll ? RoundMode::Timed : RoundMode::FindThemAll;
    QCOMPARE(s.mode, readMode);
    QCOMPARE(s.language, readLanguage);
    // What was read is written back as read.
    s.mode = otherMode;
    QVERIFY(zandle::settings::saveSettings(s, store));
    Settings again;
    zandle::settings::loadSettings(again, SettingsStore(dir.path()));
    QCOMPARE(again.boardSide, readSide);
    QCOMPARE(again.minWordLength, readShortest);
    QCOMPARE(again.mode, otherMode);
    QCOMPARE(again.language, readLanguage);
    // Reads the raw file: it holds the accepted code, or reads as empty when the stored code was
    // rejected, so a rejected code does not survive the save.
    QCOMPARE(QSettings(store.filePath(zandle::settings::settingsKey()), QSettings::IniFormat)
                 .value(QStringLiteral("Language"))
                 .toString(),
             readLanguage);
}

// Both files list their twelve keys in alphabetical order with no join search values; the second
// one has an empty Language line.
void SettingsStoreTest::earlierVersionsFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<RoundMode>("mode");
    // Files as the version before this one wrote them, byte for byte.
    QTest::newRow("Find Them All, Dutch 5x5")
        << QByteArray("[General]\nBoard_Size=5\nGame_Mode=FindThemAll\nHost_Player_Name=Anna\n"
                      "Host_Session_Name=Zandle Game\nJoin_Player_Name=Anna\nKeyboard_Play=1\nLanguage=nl\n"
                      "Min_Word_Length=4\nPort_Setting=0\nRouter_Port_Mapping=1\nTheme=Dark\n")
        << RoundMode::FindThemAll;
    QTest::newRow("Timed, English 4x4")
        << QByteArray("[General]\nBoard_Size=4\nGame_Mode=Timed\nHost_Player_Name=Host\n"
                      "Host_Session_Name=Zandle Game\nJoin_Player_Name=Name\nKeyboard_Play=0\nLanguage=\n"
                      "Min_Word_Length=3\nPort_Setting=0\nRouter_Port_Mapping=1\nTheme=System\n")
        << RoundMode::Timed;
}

void SettingsStoreTest::earlierVersionsFile()
{
    // Guards the settings file changing under a player who only started the
    // game and quit: the rules chosen (the mode among them) are read from
    // the file an earlier version wrote and written back exactly as they were.
    QFETCH(QByteArray, file);
    QFETCH(RoundMode, mode);
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    const QString path = store.filePath(zandle::settings::settingsKey());
    // Written raw, not through QSettings, so these exact bytes are what the load sees.
    writeRaw(path, file);
    Settings s;
    zandle::settings::loadSettings(s, store);
    QCOMPARE(s.mode, mode);
    QVERIFY(zandle::settings::saveSettings(s, store));
    // The save must reproduce the file byte for byte, key order, "1" and "0" texts and the empty
    // Language line included, so starting and quitting leaves the file unchanged.
    QCOMPARE(readAll(path), file);
}

// Language is kept for a known tag and for "Any", else empty; board 5 and 6 are kept, a missing or
// unknown board reads as 0; each box is true only for the text "1".
void SettingsStoreTest::joinSearchSettings_data()
{
    QTest::addColumn<QStringList>("stored");  // Join_Language, _Board, _Free_Seat, _No_Password, _Name
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("board");
    QTest::addColumn<bool>("freeSeat");
    QTest::addColumn<bool>("noPassword");
    QTest::addColumn<QString>("name");
    QTest::newRow("missing: the player's own language, anything else")
        << QStringList{"", "", "", "", ""} << "" << 0 << false << false << "";
    QTest::newRow("all chosen") << QStringList{"de", "5", "1", "1", "Word Fest"} << "de" << 5 << true << true
                                << "Word Fest";
    QTest::newRow("English by its tag") << QStringList{"en", "", "", "", ""} << "en" << 0 << false << false << "";
    QTest::newRow("any language") << QStringList{"Any", "6", "0", "0", ""} << "Any" << 6 << false << false << "";
    QTest::newRow("a language this copy lacks: the player's own")
        << QStringList{"pl", "", "", "", ""} << "" << 0 << false << false << "";
    QTest::newRow("a board nobody offers: any") << QStringList{"", "9", "", "", ""} << "" << 0 << false << false << "";
    QTest::newRow("a box not 1: off") << QStringList{"", "", "yes", "true", ""} << "" << 0 << false << false << "";
}

void SettingsStoreTest::joinSearchSettings()
{
    // Guards against a join window that forgets the player's search between
    // runs, or restores a choice it does not offer.
    QFETCH(QStringList, stored);
    QFETCH(QString, language);
    QFETCH(int, board);
    QFETCH(bool, freeSeat);
    QFETCH(bool, noPassword);
    QFETCH(QString, name);
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    {
        QSettings raw(store.filePath(zandle::settings::settingsKey()), QSettings::IniFormat);
        const char* keys[] = {"Join_Language", "Join_Board", "Join_Free_Seat", "Join_No_Password", "Join_Name"};
        // stored[i] pairs with keys[i], so each row's list needs exactly five entries, in the
        // order the column comment gives.
        for (int i = 0; i < 5; ++i)
            if (!stored[i].isEmpty())
                raw.setValue(QLatin1String(keys[i]), stored[i]);
    }
    Settings s;
    zandle::settings::loadSettings(s, store);
    QCOMPARE(s.joinLanguage, language);
    QCOMPARE(s.joinBoard, board);
    QCOMPARE(s.joinFreeSeat, freeSeat);
    QCOMPARE(s.joinNoPassword, noPassword);
    QCOMPARE(s.joinName, name);
    // Saves what was read and reloads with a fresh store, so every read value, defaults included,
    // must survive a save unchanged.
    QVERIFY(zandle::settings::saveSettings(s, store));
    Settings again;
    zandle::settings::loadSettings(again, SettingsStore(dir.path()));
    QCOMPARE(again.joinLanguage, language);
    QCOMPARE(again.joinBoard, board);
    QCOMPARE(again.joinFreeSeat, freeSeat);
    QCOMPARE(again.joinNoPassword, noPassword);
    QCOMPARE(again.joinName, name);
}

void SettingsStoreTest::versionLine()
{
    // The title gets two spaces and a "v" followed by the version; the About box shows the same
    // line.
    QCOMPARE(zandle::platform::titleWithVersion(QStringLiteral("Zandle Word Game")),
             QStringLiteral("Zandle Word Game  v4.6"));
}

// No window is created here, so a core application without widgets is enough.
QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settings_store.moc"
