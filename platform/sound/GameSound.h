#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace zandle::platform {

// What a sound does when the player has switched sound effects off.
enum class WhenOff { Silent, Beep };

// Everything in the game that makes a sound, named for what happens. Each
// one is heard the same way wherever it happens; soundFor() says how.
enum class GameSound {
    WordAccepted,          // a word is scored
    LetterNotConnected,    // a cube that does not touch the last one was pressed
    WordAlreadyInList,     // a word entered a second time in the round
    WordNotInDictionary,   // a word the dictionary does not know
    RoundEnded,            // end of a round (not when the high-score question comes instead)
    ClockWarning,          // each clock step in the last ten seconds
    HostRestartedRound,    // a player's round was restarted by the host
    CubePicked,            // a cube joins the word
    BackOneCube,           // the last cube is taken back
    ButtonPressed,         // a button or a clickable row in any window
    NewHighScore,          // the high-score question comes up
    ChatLineArrived,       // a chat line from another player
    PrivateMessageArrived, // a private message for this player
    PlayerJoined,          // someone joined the session
    PlayerLeft,            // someone left the session
};

// How one game sound is heard: the wave file (in the program's folder), the
// slot it plays in (a new sound in a slot cuts off the one before), its level
// in hundredths of a decibel, and what happens when sound effects are off.
struct SoundRule {
    std::string_view file;
    int slot = 0;
    int level = 0;
    WhenOff whenOff = WhenOff::Silent;
    bool operator==(const SoundRule&) const = default;
};

// The one table of the game's sounds. A new GameSound without a row here is
// a compile error (-Werror=switch on this library).
constexpr SoundRule soundFor(GameSound sound)
{
    switch (sound) {
    case GameSound::WordAccepted:          return {"Wave1.wav", 1, -600, WhenOff::Silent};
    case GameSound::LetterNotConnected:    return {"Wave2.wav", 2, -200, WhenOff::Beep};
    case GameSound::WordAlreadyInList:     return {"Wave3.wav", 2, 0, WhenOff::Beep};
    case GameSound::RoundEnded:            return {"Wave4.wav", 4, 0, WhenOff::Beep};
    case GameSound::ClockWarning:          return {"Wave5.wav", 5, 0, WhenOff::Silent};
    case GameSound::HostRestartedRound:    return {"Wave5.wav", 5, 0, WhenOff::Beep};
    case GameSound::CubePicked:            return {"Wave6.wav", 3, 0, WhenOff::Silent};
    case GameSound::ButtonPressed:         return {"Wave6.wav", 3, 0, WhenOff::Silent};
    case GameSound::NewHighScore:          return {"Wave7.wav", 6, -200, WhenOff::Beep};
    case GameSound::WordNotInDictionary:   return {"Wave8.wav", 2, -1600, WhenOff::Beep};
    case GameSound::BackOneCube:           return {"Wave9.wav", 3, 0, WhenOff::Silent};
    case GameSound::ChatLineArrived:       return {"Wave10.wav", 10, 0, WhenOff::Beep};
    case GameSound::PrivateMessageArrived: return {"Wave11.wav", 11, 0, WhenOff::Beep};
    case GameSound::PlayerJoined:          return {"Wave12.wav", 10, 0, WhenOff::Beep};
    case GameSound::PlayerLeft:            return {"Wave13.wav", 10, 0, WhenOff::Beep};
    }
    return {};
}

// Every game sound, for tables and tools that go through them all.
inline constexpr std::array kAllGameSounds{
    GameSound::WordAccepted,       GameSound::LetterNotConnected, GameSound::WordAlreadyInList,
    GameSound::WordNotInDictionary, GameSound::RoundEnded,        GameSound::ClockWarning,
    GameSound::HostRestartedRound, GameSound::CubePicked,         GameSound::BackOneCube,
    GameSound::ButtonPressed,      GameSound::NewHighScore,       GameSound::ChatLineArrived,
    GameSound::PrivateMessageArrived, GameSound::PlayerJoined,    GameSound::PlayerLeft,
};

// Every sound in the list has its row.
static_assert(std::ranges::all_of(kAllGameSounds, [](GameSound s) { return !soundFor(s).file.empty(); }));

}  // namespace zandle::platform
