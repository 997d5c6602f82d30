#pragma once

#include "platform/sound/GameSound.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zandle::platform {

// What the player hears: one wave file, or the system beep.
struct SoundEvent {
    enum class Kind { Wave, Beep };
    Kind kind = Kind::Beep;
    QString path;   // full path of the wave file (Wave only)
    int slot = 0;   // buffer number; a new sound in a slot replaces the old one
    int level = 0;  // attenuation in hundredths of a decibel (0 = as recorded, -600 = 6 dB quieter)
    bool operator==(const SoundEvent&) const = default;
};

// The linear volume (0..1) for a level in hundredths of a decibel of
// attenuation: 10^(level/2000), so 0 plays as recorded and -600 at about half
// amplitude. Levels above 0 cannot make a sound louder than recorded.
double volumeForLevel(int level);

// The program's sound effects: wave files from one folder, played
// asynchronously in numbered slots, with the system beep as the fallback when
// no audio output exists or a file cannot be loaded. One instance per running copy.
class SoundBoard : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const SoundEvent&)>;

    explicit SoundBoard(QString waveFolder, QObject* parent = nullptr);
    ~SoundBoard() override;

    // The "Enable Sound Effects" switch (on at every start).
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    // Plays `fileName` (a name inside the wave folder) once, without waiting.
    // `flag` and `value` are accepted for the call shape and always false / 0.
    // Beeps instead when the file is missing or unreadable or no output exists.
    void PlaySound(const QString& fileName, bool flag, int slot, int value, int level);

    // The system beep.
    void beep();

    // What the game plays for `sound` (its row of soundFor()): the wave when
    // the switch is on and an audio output exists, otherwise the beep or
    // nothing as the row says. A missing or broken file still beeps, as
    // PlaySound does.
    void play(GameSound sound);

    // Frees every loaded slot. Safe to call twice.
    void release();

    // The one place every sound passes. A listener sees each event; when a
    // listener is installed nothing is sent to the speakers or the bell.
    void setListener(Listener listener) { m_listener = std::move(listener); }

    // The system bell (QApplication::beep in the program). Unset = silent.
    void setBeepFunction(std::function<void()> beep) { m_beepFunction = std::move(beep); }

    // Overrides the "is there an audio output?" answer (tests); nullopt = ask the system.
    void setOutputPresentOverride(std::optional<bool> present) { m_outputOverride = present; }

    QString waveFolder() const { return m_folder; }

    // What a slot currently holds: the full path of its loaded wave (empty
    // when the slot is free) and whether its sound has been started.
    QString slotSource(int slot) const;
    bool slotPlaying(int slot) const;

private:
    void effect(const QString& fileName, int slot, int level, WhenOff whenOff);
    void emitSound(const SoundEvent& event);
    bool outputPresent() const;

    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_folder;
    bool m_enabled = true;
    Listener m_listener;
    std::function<void()> m_beepFunction;
    std::optional<bool> m_outputOverride;
};

}  // namespace zandle::platform
