// Plays sounds by clip name on its channels.
// A component of the application object (or a child of it), reached through App.
//
// Every sound is a scene object named after its clip that carries one AudioSource:
//   - the effect channel (PlayAudio): one object "Audio:<name>" per name under "Audio Root",
//     tracked by name, released after the clip's length unless looping;
//   - one-shots (MultPlayAudio): any number of "MultAudio:<name>" objects under "MultAudio Root"
//     (interface sounds under "Audio Root"), not tracked, destroyed after the clip's length.
// The two roots are made on first need at the top level of the current scene and vanish with
// it; the next sound makes new ones. Clips come from "Audios/<name>" through MgrResource.
//
// Ducking scales the volumes of the effect channel and the game one-shots by VolumeRatio; each
// dimmed source remembers its volume from before, and un-ducking puts exactly that back.
// Timers are the tool manager's delayed calls, bound to the sound's object: a scene change
// drops them. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt {
class AudioSource;
class AudioClip;
}  // namespace dt

class MgrAudio : public dt::Component {
    DT_COMPONENT(MgrAudio, dt::Component)
public:
    using PlayCallback = std::function<void(dt::AudioSource*)>;

    static void describe(dt::TypeBuilder<MgrAudio>& b);

    // The factor applied to volumes while ducked.
    float VolumeRatio = 0.25f;

    // The effect channel. A name that is registered and playing is left as it is (not restarted,
    // volume unchanged); registered and stopped, it starts again with its old settings.
    // onPlay (may be empty) receives the source. Null, with the missing-clip warning, when there
    // is no clip of that name.
    dt::AudioSource* PlayAudio(const std::string& name, bool loop, float volume, float pitch,
                               const PlayCallback& onPlay, bool ignoreDucking);
    dt::AudioSource* PlayAudio(const std::string& name, float volume);
    dt::AudioSource* PlayAudio(const std::string& name, float volume, bool ignoreDucking);
    dt::AudioSource* PlayAudio(const std::string& name, bool loop, float volume, bool ignoreDucking);

    // A one-shot: overlapping plays of one name are separate objects. Interface sounds hang under
    // "Audio Root", are never ducked and are released in real time (they play on while the
    // game's time scale is 0).
    dt::AudioSource* MultPlayAudio(const std::string& name, float volume, float pitch, bool interface);
    dt::AudioSource* MultPlayAudio(const std::string& name, bool interface, float volume, float pitch);

    // A uniformly random name of the list: looping through PlayAudio, else as a game one-shot.
    // An empty list logs and plays nothing.
    dt::AudioSource* PlayRandomAudio(const std::vector<std::string>& names, bool loop);

    // Stop (the object stays registered and can be played again) or pause the effect-channel
    // sound of that name; nothing when there is none.
    void StopAudio(const std::string& name);
    void PauseAudio(const std::string& name);

    // After `delay` seconds (real time when the game's time scale is not exactly 1, else game
    // time) destroys the effect-channel sound of that name and forgets the name. `persistent`
    // addresses the channel of sounds that outlive scenes, which this game does not play.
    void ReleaseAfter(const std::string& name, float delay, bool persistent);

    // Forgets every registration (the sounds themselves go with their scene).
    void ClearAll();

    bool Ducked() const { return ducked_; }
    void SetDucked(bool ducked);

    // The registered effect-channel source of that name, or null.
    dt::AudioSource* FindAudio(const std::string& name) const;

    // The current root objects ("Audio Root", "MultAudio Root"), made when missing.
    static dt::GameObject* AudioRoot();
    static dt::GameObject* MultAudioRoot();

private:
    struct Entry {
        dt::Weak<dt::AudioSource> source;
        uint64_t play = 0;  // the play the pending release timer belongs to
    };
    std::shared_ptr<dt::AudioClip> loadClip(const std::string& name) const;
    float startVolume(dt::AudioSource& s, float volume, bool dim);
    void scheduleRelease(const std::string& name, Entry& e, float seconds);
    void releaseNow(const std::string& name);
    void forget(const std::string& name);

    std::map<std::string, Entry> effects_;
    std::vector<std::string> effectOrder_;
    uint64_t plays_ = 0;
    bool ducked_ = false;
    // Each source dimmed by the current duck with its volume from before.
    std::vector<std::pair<dt::Weak<dt::AudioSource>, float>> undimmed_;
};
