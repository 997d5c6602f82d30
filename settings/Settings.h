#pragma once

#include "platform/settings/SettingsStore.h"
#include "round/RoundMode.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace zandle::settings {

// Where this program's settings live: ~/.config/TolvaneSoftware/Zandle.conf
// (or $XDG_CONFIG_HOME/TolvaneSoftware/Zandle.conf).
inline constexpr char kSettingsOrganisation[] = "TolvaneSoftware";
inline constexpr char kSettingsApplication[] = "Zandle";
platform::SettingsKey settingsKey();

// Value names in the store.
inline constexpr char kHostSessionNameValue[] = "Host_Session_Name";
inline constexpr char kHostPlayerNameValue[] = "Host_Player_Name";
inline constexpr char kJoinPlayerNameValue[] = "Join_Player_Name";
inline constexpr char kPortSettingValue[] = "Port_Setting";
// "1" when words are typed on the keyboard (Game menu), otherwise "0".
inline constexpr char kKeyboardPlayValue[] = "Keyboard_Play";
// The single player's name, as History, replays and exports show it: the
// name last entered for a high score or in Game > Player Name...; empty
// (or absent) until then, when the login's full name stands for it.
inline constexpr char kPlayerNameValue[] = "Player_Name";
// The host name of the maker's web server. Read at start-up, never written:
// it is there for whoever needs to point the program at another server.
inline constexpr char kWebServerHostValue[] = "Web_Server_Host";
// "1": hosting over the Internet asks the router to forward the game's ports;
// "0": it never does.
inline constexpr char kRouterSetUpValue[] = "Router_Port_Mapping";
// The colours the game is drawn in (Game > Theme): "System" (the desktop's
// light or dark scheme), "Light", "Dark" or "HighContrast".
inline constexpr char kThemeValue[] = "Theme";
// The rules of the next single-player round, or of a hosted session (Game
// menu): the board's side "4", "5" or "6"; the shortest word "3", "4" or "5";
// the mode as its row of round::kRoundModes names it for the settings
// ("Timed", "FindThemAll").
inline constexpr char kBoardSizeValue[] = "Board_Size";
inline constexpr char kMinWordLengthValue[] = "Min_Word_Length";
inline constexpr char kGameModeValue[] = "Game_Mode";
// The language of the next round (Game > Language): its code ("de", "pt-BR");
// absent, empty or a language this copy does not know is English.
inline constexpr char kLanguageValue[] = "Language";
// The join window's search of the public list, kept between runs: the
// language ("en", "de", "pt-BR"...; "Any"; absent or empty: the player's own
// language), the board's side ("4", "5", "6"; "0" or absent: any), "1" for
// games with a free seat and for games without a password, and the text a
// game's name must hold.
inline constexpr char kJoinLanguageValue[] = "Join_Language";
inline constexpr char kJoinBoardValue[] = "Join_Board";
inline constexpr char kJoinFreeSeatValue[] = "Join_Free_Seat";
inline constexpr char kJoinNoPasswordValue[] = "Join_No_Password";
inline constexpr char kJoinNameValue[] = "Join_Name";
inline constexpr char kAnyLanguage[] = "Any";

inline constexpr char kDefaultHostSessionName[] = "Zandle Game";
inline constexpr char kDefaultHostPlayerName[] = "Host";
inline constexpr char kDefaultJoinPlayerName[] = "Name";
inline constexpr char kDefaultPortSetting[] = "0";
inline constexpr char kDefaultWebServerHost[] = "www.tolvanesoftware.com";
inline constexpr char kDefaultTheme[] = "System";

// The settings of one running copy, held in memory for the whole run. All are
// texts; the port is kept exactly as the player typed it.
struct Settings {
    QString hostSessionName = QString::fromLatin1(kDefaultHostSessionName);
    QString hostPlayerName = QString::fromLatin1(kDefaultHostPlayerName);
    QString joinPlayerName = QString::fromLatin1(kDefaultJoinPlayerName);
    // Empty until the player gives a name: see playerName().
    QString playerName;
    QString portSetting = QString::fromLatin1(kDefaultPortSetting);
    QString webServerHost = QString::fromLatin1(kDefaultWebServerHost);
    bool keyboardPlay = false;  // off unless the player switched it on
    // Automatic port forwarding on the router for games hosted over the Internet.
    bool routerSetUp = true;
    QString theme = QString::fromLatin1(kDefaultTheme);
    // The rules chosen in the Game menu; a stored value out of range reads
    // as the default (4, the board's usual shortest word, timed).
    int boardSide = 4;
    int minWordLength = 3;
    round::RoundMode mode = round::RoundMode::Timed;
    // The chosen language's code; empty is English.
    QString language;
    // The join window's search (see kJoinLanguageValue): a language tag,
    // kAnyLanguage, or empty for the player's own language.
    QString joinLanguage;
    int joinBoard = 0;
    bool joinFreeSeat = false;
    bool joinNoPassword = false;
    QString joinName;
};

// The name the single player goes by: the one kept in the settings, else
// the login's full name (`loginName`), else "Player".
QString playerName(const Settings& settings, const QString& loginName);

// Reads "Host_Session_Name", "Host_Player_Name", "Join_Player_Name" and
// "Port_Setting" in this order, then "Web_Server_Host", "Keyboard_Play" and
// "Router_Port_Mapping", then "Theme", then "Board_Size", "Min_Word_Length"
// and "Game_Mode", then "Language", then the join window's search
// ("Join_Language" ... "Join_Name"); a value that reads as empty takes its default
// (automatic router set-up is on unless the value is "0"). Lets pending window
// events run once before the first read and once at the end.
void loadSettings(Settings& settings, const platform::SettingsStore& store);

// Writes the four player values in the same order, then "Keyboard_Play",
// "Router_Port_Mapping", "Theme", "Board_Size", "Min_Word_Length",
// "Game_Mode", "Language" and the join window's search (its values only
// once chosen: left as they are or out while unchosen), then lets pending
// window events run once. Returns
// false when any of them could not be written
// (callers may ignore it; the values in memory stay as they are).
bool saveSettings(const Settings& settings, platform::SettingsStore& store);

// The ports the port dialog takes: 0 (the game's own port) or one of the
// ports above the system's reserved range.
inline constexpr int kLowestSettablePort = 1024;
inline constexpr int kHighestSettablePort = 65535;
// The port setting for what the player typed: the number written plainly
// ("27660" for " 027660 "), or nothing when it is not 0 or a port from
// kLowestSettablePort to kHighestSettablePort.
std::optional<QString> acceptablePortSetting(const QString& typed);

// Pages on the maker's web server. Every address of that server is built by
// webAddress() from the one host setting.
inline constexpr char kProductPagePath[] = "/zandle/";
inline constexpr char kForumPath[] = "/forum/index.php?c=5";
inline constexpr char kGameListPath[] = "/cgi-bin/zandleserver/zandle.cgi";

// "http://" + host + path (path starts with "/").
QString webAddress(const Settings& settings, QStringView path);
QString productPageAddress(const Settings& settings);
QString forumAddress(const Settings& settings);
QString gameListAddress(const Settings& settings);

// True for a plain host name or IPv4 address, optionally followed by
// ":port" (1-65535): nothing that could change the rest of an address.
bool isUsableWebServerHost(const QString& host);

}  // namespace zandle::settings
