#include "platform/sound/SoundBoard.h"

#include "platform/sound/WaveFile.h"

#include <QAudioDevice>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>

namespace zandle::platform {

double volumeForLevel(int level)
{
    return std::clamp(std::pow(10.0, level / 2000.0), 0.0, 1.0);
}

namespace {

// Size and modification time: enough to notice a file replaced on disk
// without reading it again.
struct FileStamp {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QFileInfo& info)
{
    return {info.size(), info.lastModified()};
}

}  // namespace

struct SoundBoard::Impl {
    struct Slot {
        std::unique_ptr<QSoundEffect> effect;
        QString path;
        FileStamp stamp;
        bool pendingPlay = false;  // play as soon as loading finishes
    };
    struct Probe {
        FileStamp stamp;
        bool valid = false;
    };

    std::map<int, Slot> slotTable;
    // Header checks by full path; a file is parsed again only when its stamp changes.
    QHash<QString, Probe> probes;

    std::unique_ptr<QMediaDevices> devices;
    bool outputsPresent = false;

    void releaseAll()
    {
        for (auto& [number, slot] : slotTable) {
            if (slot.effect) {
                slot.effect->disconnect();
                slot.effect->stop();
            }
        }
        slotTable.clear();
    }

    void watchOutputs()
    {
        if (devices)
            return;
        devices = std::make_unique<QMediaDevices>();
        outputsPresent = !QMediaDevices::audioOutputs().isEmpty();
        QObject::connect(devices.get(), &QMediaDevices::audioOutputsChanged, devices.get(), [this] {
            outputsPresent = !QMediaDevices::audioOutputs().isEmpty();
            // Loaded effects are bound to the old default output; reload on next use.
            releaseAll();
        });
    }

    // True when `path` is a regular file with a playable PCM wave header.
    bool playable(const QString& path)
    {
        const QFileInfo info(path);
        if (!info.isFile()) {
            probes.remove(path);
            return false;
        }
        const FileStamp stamp = stampOf(info);
        auto it = probes.find(path);
        if (it == probes.end() || it->stamp != stamp)
            it = probes.insert(path, Probe{stamp, probeWaveFile(path).has_value()});
        return it->valid;
    }
};

SoundBoard::SoundBoard(QString waveFolder, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()), m_folder(std::move(waveFolder))
{
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

SoundBoard::~SoundBoard()
{
    d->releaseAll();
}

bool SoundBoard::outputPresent() const
{
    if (m_outputOverride)
        return *m_outputOverride;
    d->watchOutputs();
    return d->outputsPresent;
}

void SoundBoard::PlaySound(const QString& fileName, bool flag, int slot, int value, int level)
{
    // The flag and the value belong to the call shape only; every caller passes false and 0.
    Q_UNUSED(flag);
    Q_UNUSED(value);
    const QString path = m_folder + fileName;
    if (fileName.isEmpty() || !outputPresent() || !d->playable(path)) {
        beep();
        return;
    }
    emitSound(SoundEvent{SoundEvent::Kind::Wave, path, slot, level});
}

void SoundBoard::beep()
{
    emitSound(SoundEvent{SoundEvent::Kind::Beep, {}, 0, 0});
}

void SoundBoard::play(GameSound sound)
{
    const SoundRule rule = soundFor(sound);
    effect(QString::fromLatin1(rule.file.data(), qsizetype(rule.file.size())), rule.slot, rule.level, rule.whenOff);
}

void SoundBoard::effect(const QString& fileName, int slot, int level, WhenOff whenOff)
{
    // Without any audio output the switch might as well be off: a machine with
    // no sound card should not beep at every click, only for the notices that
    // need to be heard.
    if (m_enabled && outputPresent())
        PlaySound(fileName, false, slot, 0, level);
    else if (whenOff == WhenOff::Beep)
        beep();
}

void SoundBoard::release()
{
    d->releaseAll();
}

QString SoundBoard::slotSource(int slot) const
{
    const auto it = d->slotTable.find(slot);
    return it == d->slotTable.end() ? QString() : it->second.path;
}

bool SoundBoard::slotPlaying(int slot) const
{
    const auto it = d->slotTable.find(slot);
    return it != d->slotTable.end() && it->second.effect && it->second.effect->isPlaying();
}

void SoundBoard::emitSound(const SoundEvent& event)
{
    if (m_listener) {
        m_listener(event);
        return;
    }
    if (event.kind == SoundEvent::Kind::Beep) {
        if (m_beepFunction)
            m_beepFunction();
        return;
    }

    const int slotNumber = event.slot;
    auto& slot = d->slotTable[slotNumber];
    const auto probe = d->probes.constFind(event.path);
    const FileStamp stamp = probe == d->probes.cend() ? FileStamp{} : probe->stamp;

    // Starts the slot's effect once it has finished loading; a failed load beeps.
    auto startWhenReady = [this, slotNumber] {
        const auto it = d->slotTable.find(slotNumber);
        if (it == d->slotTable.end() || !it->second.effect || !it->second.pendingPlay)
            return;
        Impl::Slot& current = it->second;
        switch (current.effect->status()) {
        case QSoundEffect::Ready:
            current.pendingPlay = false;
            current.effect->play();
            break;
        case QSoundEffect::Error:
            current.pendingPlay = false;
            d->probes[current.path].valid = false;
            emitSound(SoundEvent{SoundEvent::Kind::Beep, {}, 0, 0});
            break;
        default:
            break;  // still loading: the status signal brings us back
        }
    };

    const bool sameSound = slot.effect && slot.path == event.path && slot.stamp == stamp
                           && slot.effect->status() != QSoundEffect::Error;
    if (sameSound) {
        // Already loaded (or loading): just start it again from the beginning.
        slot.effect->stop();
        slot.effect->setVolume(float(volumeForLevel(event.level)));
        slot.pendingPlay = true;
        startWhenReady();
        return;
    }

    // A new sound in a slot replaces what the slot held.
    if (slot.effect) {
        slot.effect->disconnect();
        slot.effect->stop();
        slot.effect.reset();
    }
    slot.path = event.path;
    slot.stamp = stamp;
    slot.pendingPlay = true;
    slot.effect = std::make_unique<QSoundEffect>();
    QSoundEffect* effect = slot.effect.get();
    effect->setLoopCount(1);
    effect->setVolume(float(volumeForLevel(event.level)));
    connect(effect, &QSoundEffect::statusChanged, this, startWhenReady);
    effect->setSource(QUrl::fromLocalFile(event.path));
    startWhenReady();
}

}  // namespace zandle::platform
