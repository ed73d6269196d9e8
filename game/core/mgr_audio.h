// Plays sounds by clip name on its channels.
// A component of the application object (or a child of it), reached through App.
//
// Every sound is an AudioSource on a scene object; a channel tracks its sounds in a table by key
// and a list of the keys in registration order:
//   - the effect channel (PlayAudio): one object "Audio:<name>" per name under "Audio Root",
//     tracked by name, released after the clip's length unless looping;
//   - one-shots (MultPlayAudio): any number of "MultAudio:<name>" objects under "MultAudio Root"
//     (interface sounds under "Audio Root"), not tracked, destroyed after the clip's length;
//   - the object channel (PlayOnObject): the caller's own object and its AudioSource, tracked by
//     the object's name; the registration is dropped after the clip's length unless looping;
//   - the sequence channel (PlayJointAudio): "JointAudio:<key>" under "Audio Root", playing a
//     row of clips with gaps; tracked by key until StopJointAudio or the scene change;
//   - the bundle channel (PlayBundleAudio): "Audio:<name>" under "Audio Root" with a clip from
//     an asset bundle or "BundleAudios/<name>"; released like the effect channel, then the
//     assets no longer in use are unloaded;
//   - the persistent channel (PlayPersistentAudio): "Audio:<name>" at the top level, surviving
//     scene changes, with its release timer.
// The two roots are made on first need at the top level of the current scene and vanish with
// it; the next sound makes new ones. Clips come from "Audios/<name>" through MgrResource.
// A registered sound whose object other code destroyed is dropped at the next play of its key.
//
// Ducking scales the volumes of the effect, bundle, persistent and sequence channels and of the
// game one-shots by VolumeRatio; each dimmed source remembers its volume from before, and
// un-ducking puts exactly that back. The object channel and interface sounds are never ducked.
// Timers are the tool manager's delayed calls, bound to the sound's object: a scene change
// drops them (those of the persistent channel run on this manager and survive it). Main thread
// only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"

namespace dt {
class AudioSource;
class AudioClip;
class BundleAsset;
}  // namespace dt

class MgrAudio : public dt::Component {
    DT_COMPONENT(MgrAudio, dt::Component)
public:
    using PlayCallback = std::function<void(dt::AudioSource*)>;
    // A clip as the bundle channel receives it: nothing, a decoded clip (resource folders) or a
    // bundle asset holding the bytes of a WAV or OGG file.
    using ClipAsset = std::variant<std::monostate, std::shared_ptr<dt::AudioClip>, std::shared_ptr<dt::BundleAsset>>;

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

    // Stop (the object stays registered and can be played again) the effect-channel and the
    // bundle-channel sound of that name, or pause the effect-channel one; nothing when there is
    // none.
    void StopAudio(const std::string& name);
    void PauseAudio(const std::string& name);

    // After `delay` seconds (real time when the game's time scale is not exactly 1, else game
    // time) destroys the sound of that name and forgets the name: with persistent false in the
    // effect channel and then the bundle channel (which also unloads the assets no longer in
    // use); with persistent true in the persistent channel, whose timer outlives scene changes.
    void ReleaseAfter(const std::string& name, float delay, bool persistent);

    // Forgets every registration of the effect, object, sequence and bundle channels (the sounds
    // themselves go with their scene). The persistent channel keeps its sounds.
    void ClearAll();

    // --- object channel: the caller's object plays, never ducked.
    // Uses the object's AudioSource (added when it has none) and registers it under the object's
    // name unless that name is registered to a live source. Not looping: the registration goes
    // after the clip's length of game time (the source stays). Null with the missing-clip
    // warning, or for a null object.
    dt::AudioSource* PlayOnObject(dt::GameObject* go, const std::string& name, bool loop, float volume = 1,
                                  float pitch = 1);
    dt::AudioSource* PlayRandomOnObject(dt::GameObject* go, const std::vector<std::string>& names, bool loop);
    // Look-ups by the object's name.
    void SetObjectMute(const dt::GameObject* go, bool mute);
    bool IsObjectPlaying(const dt::GameObject* go) const;
    bool IsObjectMuted(const dt::GameObject* go) const;
    dt::AudioSource* GetObjectAudio(const dt::GameObject* go) const;
    std::vector<dt::AudioSource*> GetObjectAudios() const;

    // --- sequence channel: clip i, then after its length plus gaps[i] seconds of game time
    // clip i + 1 (a missing gap counts as 0). The first clip starts within the call. A key whose
    // object still exists is not replaced: null, no callback. A missing clip warns and ends the
    // row; the object stays registered until StopJointAudio or the scene change.
    dt::AudioSource* PlayJointAudio(const std::string& key, const std::vector<std::string>& clips,
                                    const std::vector<float>& gaps, const PlayCallback& onPlay, float volume = 1,
                                    float pitch = 1);
    void StopJointAudio(const std::string& key);

    // --- bundle channel: the clip comes from the bundle named after it (asset source Bundle) or
    // from "BundleAudios/<name>" 0.1 s of real time later (asset source Resource); a looping
    // name already playing is left alone. onPlay runs when the sound starts. From a bundle, a
    // missing clip plays nothing silently; from the resource folders it warns.
    void PlayBundleAudio(const std::string& name, const PlayCallback& onPlay, bool loop, float volume);
    void PlayBundleAudio(const std::string& name, bool loop, float volume);
    void PlayBundleAudio(const std::string& name, float volume);
    void PlayBundleAudio(const std::string& name);
    void PlayRandomBundleAudio(const std::vector<std::string>& names, const PlayCallback& onPlay, bool loop);
    // The second half of PlayBundleAudio: plays the clip of `asset` as the bundle-channel sound
    // of `name` (a registered name is restarted when stopped, as in the effect channel).
    dt::AudioSource* PlayLoadedClip(const ClipAsset& asset, const PlayCallback& onPlay, const std::string& name,
                                    bool loop, float volume);

    // --- persistent channel: like the effect channel, on a top-level object that survives
    // scene changes; ducked with no exemption.
    dt::AudioSource* PlayPersistentAudio(const std::string& name, bool loop, float volume = 1, float pitch = 1);

    // The named source of the effect, else bundle, else persistent channel; null when none.
    dt::AudioSource* GetAudio(const std::string& name) const;
    // Whether the named source of the effect, else persistent, else bundle channel plays.
    bool IsPlaying(const std::string& name) const;

    // Batch operations over the game one-shots under "MultAudio Root", the effect channel and
    // the further channels whose flags are set. Interface one-shots are never touched.
    void PauseAll(bool bundle, bool persistent);
    // Paused sources continue; stopped ones start again.
    void ResumeAll(bool bundle, bool persistent);
    void StopAll(bool bundle, bool persistent);
    void MuteAll(bool mute, bool bundle, bool persistent);
    // Pitch 1 when normal, else the game's time scale.
    void SyncPitch(bool normal, bool bundle, bool persistent, bool object, bool sequence);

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
    // One channel's registrations.
    struct Channel {
        std::map<std::string, Entry> table;
        std::vector<std::string> order;
        Entry* find(const std::string& key);
        dt::AudioSource* source(const std::string& key) const;  // null when absent or gone
        Entry& add(const std::string& key, dt::AudioSource* s);
        void forget(const std::string& key);
        void clear();
    };
    enum Channels : unsigned { kBundle = 1, kPersistent = 2, kObject = 4, kSequence = 8 };
    static unsigned flags(bool bundle, bool persistent, bool object = false, bool sequence = false) {
        return (bundle ? kBundle : 0u) | (persistent ? kPersistent : 0u) | (object ? kObject : 0u) |
               (sequence ? kSequence : 0u);
    }

    std::shared_ptr<dt::AudioClip> loadClip(const std::string& name) const;
    float startVolume(dt::AudioSource& s, float volume, bool dim);
    void scheduleRelease(const std::string& name, Entry& e, float seconds);
    void releaseNow(const std::string& name, bool persistent);
    // Destroys a sound's whole object when its name has that prefix, else only its source.
    static void destroySound(dt::AudioSource* s, const char* objectPrefix);
    // Game one-shots, the effect channel, then the channels in `which` in the order bundle,
    // persistent, object, sequence.
    void eachSource(unsigned which, const char* what, const std::function<void(dt::AudioSource&)>& fn);
    static dt::Routine PlayClipSequence(dt::Weak<MgrAudio> self, std::string key, dt::Weak<dt::AudioSource> source,
                                        std::vector<std::string> clips, std::vector<float> gaps);

    Channel effects_, objects_, joints_, bundles_, persistents_;
    // The asset each bundle-channel sound was made from, held until its release.
    std::map<std::string, ClipAsset> bundleAssets_;
    uint64_t plays_ = 0;
    bool ducked_ = false;
    // Each source dimmed by the current duck with its volume from before.
    std::vector<std::pair<dt::Weak<dt::AudioSource>, float>> undimmed_;
};
