/*
 * Plays clips by name, giving each sound an AudioSource on a scene object and, except for
 * one-shots, an entry in a channel's table. A typical play call looks its key up, drops an entry
 * whose object is going away, replays a stopped source or builds a new object, and sets a timer if
 * the sound does not loop. Timers and coroutines hold weak handles and check them again when they
 * run, because the sound or the manager may have vanished meanwhile. Duck flag and remembered
 * volumes are shared by the channels that can be dimmed, and the batch operations at the end walk
 * the same tables.
 */
#include "game/core/mgr_audio.h"

#include <algorithm>
#include <exception>
#include <sstream>

#include "engine/audio/audio.h"
#include "engine/core/asset_bundle.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "game/core/app.h"
#include "game/core/game_state.h"
#include "game/core/mgr_bundle.h"
#include "game/core/mgr_resource.h"
#include "game/core/mgr_tool.h"

DT_DEFINE_COMPONENT(MgrAudio)

namespace {
// The slot is a reference into GameState, so the assignment below is what lets the next caller
// find the same root. Callers ask again for each sound instead of keeping the pointer, which a
// scene change would leave dangling.
dt::GameObject* rootNamed(dt::Weak<dt::GameObject>& slot, const char* name) {
    if (slot.alive()) return slot.get();
    dt::GameObject* g = dt::GameObject::create(name);
    slot = g;
    return g;
}
}  // namespace

void MgrAudio::describe(dt::TypeBuilder<MgrAudio>& b) { b.field("VolumeRatio", &MgrAudio::VolumeRatio); }

// Class-wide: every MgrAudio shares the roots of the current scene.
dt::GameObject* MgrAudio::AudioRoot() { return rootNamed(GameState::current().audioRoot, "Audio Root"); }
dt::GameObject* MgrAudio::MultAudioRoot() { return rootNamed(GameState::current().multAudioRoot, "MultAudio Root"); }

// Callers just test for null and return, as the warning for a missing clip has already been logged
// here.
std::shared_ptr<dt::AudioClip> MgrAudio::loadClip(const std::string& name) const {
    std::shared_ptr<dt::AudioClip> clip = App::GetMgrResource()->Load<dt::AudioClip>(name, ResourceRoot::AudioRoot);
    if (!clip) dt::Log::warning("There is no this audio clip : " + name);
    return clip;
}

// Returns the volume a new source should start with; the caller still has to set it. When dimming,
// the full volume is noted first so that SetDucked(false) can restore it: with VolumeRatio 0.25, a
// volume of 0.8 is remembered as 0.8 and returned as 0.2.
float MgrAudio::startVolume(dt::AudioSource& s, float volume, bool dim) {
    if (!dim) return volume;
    undimmed_.emplace_back(dt::Weak<dt::AudioSource>(&s), volume);
    return volume * VolumeRatio;
}

// Non-null means the key is registered, even if its source has been destroyed; source() below
// gives null in both cases. The pointer holds until the key is forgotten, since inserting other
// keys does not move map entries.
MgrAudio::Entry* MgrAudio::Channel::find(const std::string& key) {
    auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

dt::AudioSource* MgrAudio::Channel::source(const std::string& key) const {
    auto it = table.find(key);
    return it == table.end() ? nullptr : it->second.source.get();
}

// Registers a key or points an existing one at a new source. An existing entry keeps its play
// number and its place in the order, so table and order hold the same keys, each once.
MgrAudio::Entry& MgrAudio::Channel::add(const std::string& key, dt::AudioSource* s) {
    Entry& e = table[key];
    e.source = s;
    if (std::find(order.begin(), order.end(), key) == order.end()) order.push_back(key);
    return e;
}

// Both containers must lose the key together to stay in step; an unknown key changes nothing. Do
// not pass an element of order itself: remove would overwrite it while still comparing against it.
void MgrAudio::Channel::forget(const std::string& key) {
    table.erase(key);
    order.erase(std::remove(order.begin(), order.end(), key), order.end());
}

void MgrAudio::Channel::clear() {
    table.clear();
    order.clear();
}

namespace {
// A registered source counts as gone once its object or itself is on the way out.
bool gone(const dt::AudioSource* s) { return !s || s->destroyPending() || s->gameObject()->destroyPending(); }

// Streaming prints 1.5 where std::to_string would print 1.500000.
std::string seconds(float t) {
    std::ostringstream out;
    out << t;
    return out.str();
}
}  // namespace

dt::AudioSource* MgrAudio::FindAudio(const std::string& name) const { return effects_.source(name); }

// Sets the timer that ends one play of an effect. Each call stamps the entry with a fresh number
// that the timer carries along: if play 7 is stopped and replayed as play 8, the timer of 7 finds
// 8 in the entry and does nothing.
void MgrAudio::scheduleRelease(const std::string& name, Entry& e, float seconds) {
    dt::AudioSource* s = e.source.get();
    if (!s) return;
    e.play = ++plays_;
    const uint64_t play = e.play;
    dt::Weak<MgrAudio> self(this);
    // Bound to the sound's object; only the play that set it may release the name, so a
    // stopped and replayed sound is not cut short by the first play's timer.
    App::GetMgrTool()->DelayCall(s->gameObject(), seconds, [self, name, play] {
        MgrAudio* m = self.get();
        if (!m) return;
        // Looked up again by name, because the entry may have been forgotten since the timer was
        // set and a captured reference would then dangle.
        Entry* entry = m->effects_.find(name);
        if (!entry || entry->play != play) return;
        // The delay is 0 because this timer has already waited out the clip.
        m->ReleaseAfter(name, 0, false);
    });
}

// The full form behind the shorter overloads. onPlay runs whenever there is a source to return,
// even if the sound was already playing; a missing clip returns before it.
dt::AudioSource* MgrAudio::PlayAudio(const std::string& name, bool loop, float volume, float pitch,
                                     const PlayCallback& onPlay, bool ignoreDucking) {
    dt::AudioSource* source = nullptr;
    if (Entry* entry = effects_.find(name)) {
        source = entry->source.get();
        if (gone(source)) {
            // Its object was destroyed by other code: drop the stale entry and play afresh.
            effects_.forget(name);
            // Recurses only once: with the entry forgotten, the second call takes the branch that
            // builds a new object.
            return PlayAudio(name, loop, volume, pitch, onPlay, ignoreDucking);
        }
        if (!source->isPlaying()) {
            source->play();
            // The source's own loop flag decides here, since the loop argument counts only for a
            // new source. A replay needs its own timer, and the new play number disarms the one
            // left from the earlier play.
            if (!source->loop()) scheduleRelease(name, *entry, source->clip() ? source->clip()->length() : 0);
        }
    } else {
        // Loaded before the object is made, so a missing clip leaves neither an empty object nor
        // an entry behind.
        auto clip = loadClip(name);
        if (!clip) return nullptr;
        dt::GameObject* g = dt::GameObject::create("Audio:" + name, AudioRoot());
        source = g->addComponent<dt::AudioSource>();
        Entry& e = effects_.add(name, source);
        source->setClip(clip);
        source->setLoop(loop);
        // ignoreDucking exempts the sound only at its start; a later SetDucked(true) dims it like
        // the rest of the channel.
        source->setVolume(startVolume(*source, volume, ducked_ && !ignoreDucking));
        source->setPitch(pitch);
        source->play();
        if (!loop) scheduleRelease(name, e, clip->length());
    }
    if (onPlay) onPlay(source);
    return source;
}

dt::AudioSource* MgrAudio::PlayAudio(const std::string& name, float volume) {
    return PlayAudio(name, false, volume, 1, nullptr, false);
}
dt::AudioSource* MgrAudio::PlayAudio(const std::string& name, float volume, bool ignoreDucking) {
    return PlayAudio(name, false, volume, 1, nullptr, ignoreDucking);
}
dt::AudioSource* MgrAudio::PlayAudio(const std::string& name, bool loop, float volume, bool ignoreDucking) {
    return PlayAudio(name, loop, volume, 1, nullptr, ignoreDucking);
}

// Makes a new object per call and registers nothing, so StopAudio and the other calls by name
// cannot reach a one-shot. The returned pointer is good only until the timer below destroys the
// object.
dt::AudioSource* MgrAudio::MultPlayAudio(const std::string& name, float volume, float pitch, bool interface) {
    auto clip = loadClip(name);
    if (!clip) return nullptr;
    dt::GameObject* g = dt::GameObject::create("MultAudio:" + name, interface ? AudioRoot() : MultAudioRoot());
    auto* source = g->addComponent<dt::AudioSource>();
    source->setClip(clip);
    // An interface sound passes false for dim, so it starts at the given volume and leaves no
    // record for the un-duck.
    source->setVolume(startVolume(*source, volume, ducked_ && !interface));
    source->setPitch(pitch);
    source->play();
    dt::Weak<dt::GameObject> obj(g);
    App::GetMgrTool()->DelayCall(
        g, clip->length(),
        [obj] {
            // A failing destroy is logged and does not spread into the code that runs the delayed
            // calls.
            try {
                dt::destroy(obj.get());
            } catch (const std::exception& ex) {
                dt::Log::error(std::string("MgrAudio: a one-shot could not be destroyed: ") + ex.what());
            }
        },
        interface);
    return source;
}

// The same one-shot with the arguments in another order: MultPlayAudio(name, true, 1.0f, 1.0f)
// lands here, MultPlayAudio(name, 1.0f, 1.0f, true) in the form above.
dt::AudioSource* MgrAudio::MultPlayAudio(const std::string& name, bool interface, float volume, float pitch) {
    return MultPlayAudio(name, volume, pitch, interface);
}

dt::AudioSource* MgrAudio::PlayRandomAudio(const std::vector<std::string>& names, bool loop) {
    // Must come before the draw: an empty list has no element to index.
    if (names.empty()) {
        dt::Log::warning("MgrAudio.PlayRandomAudio: the list of clip names is empty");
        return nullptr;
    }
    // Three names ask for range(0, 3), whose upper end has to be exclusive for the index to stay
    // within the list.
    const std::string& name = names[static_cast<size_t>(dt::Random::range(0, static_cast<int>(names.size())))];
    if (loop) return PlayAudio(name, true, 1, 1, nullptr, false);
    return MultPlayAudio(name, 1.0f, 1.0f, false);
}

// The two channels can hold the same name, so both are asked. A pending release timer is not
// cancelled: it still frees the effect at its time unless a replay has given the entry a new play
// number.
void MgrAudio::StopAudio(const std::string& name) {
    if (dt::AudioSource* s = effects_.source(name)) s->stop();
    if (dt::AudioSource* s = bundles_.source(name)) s->stop();
}

void MgrAudio::PauseAudio(const std::string& name) {
    if (dt::AudioSource* s = FindAudio(name)) s->pause();
}

// Puts releaseNow behind a timer. The callback goes by name alone, which is why scheduleRelease
// compares play numbers before it calls here.
void MgrAudio::ReleaseAfter(const std::string& name, float delay, bool persistent) {
    MgrTool* tool = App::GetMgrTool();
    dt::Weak<MgrAudio> self(this);
    auto release = [self, name, persistent] {
        if (MgrAudio* m = self.get()) m->releaseNow(name, persistent);
    };
    // Decided once, when the timer is set. At a time scale of 0 a game-time delay would not
    // advance, so any scale other than exactly 1 selects real time.
    const bool realTime = dt::Time::timeScale() != 1.0f;
    // A sound that survives scene changes keeps its timer across them: it runs on this manager,
    // which the scene-change reset of the tool manager does not reach.
    if (persistent)
        startRoutine(tool->DelayRoutine(this, delay, release, realTime));
    else
        tool->DelayCall(this, delay, release, realTime);
}

// Null is accepted, so callers can pass the source of a key whose object is already gone.
void MgrAudio::destroySound(dt::AudioSource* s, const char* objectPrefix) {
    if (!s) return;
    dt::GameObject* g = s->gameObject();
    // rfind at position 0 is a starts-with test. "Audio:jump" matches the prefix "Audio:" and
    // loses its whole object, while "JointAudio:intro" does not match it, which is why the
    // sequence channel passes its own prefix.
    if (g->name().rfind(objectPrefix, 0) == 0)
        dt::destroy(g);
    else
        dt::destroy(s);
}

// Destroys first and forgets second, because the source is found through the entry. An unknown
// name changes nothing.
void MgrAudio::releaseNow(const std::string& name, bool persistent) {
    if (persistent) {
        if (persistents_.find(name)) {
            destroySound(persistents_.source(name), "Audio:");
            persistents_.forget(name);
        }
        return;
    }
    if (effects_.find(name)) {
        destroySound(effects_.source(name), "Audio:");
        effects_.forget(name);
    }
    if (bundles_.find(name)) {
        // The object goes at the end of the frame; its clip is let go now so that the unload
        // below can free it.
        if (dt::AudioSource* s = bundles_.source(name)) s->setClip(nullptr);
        destroySound(bundles_.source(name), "Audio:");
        // This map shares ownership of the asset, so its hold must also go before the unload, or
        // the asset would still count as in use.
        bundleAssets_.erase(name);
        bundles_.forget(name);
        MgrResource::UnloadUnusedAssets();
    }
}

// Only registrations go; nothing is stopped or destroyed here. undimmed_ is kept because
// persistent sounds live on and need their remembered volumes at the next un-duck; records of
// destroyed sources are skipped there.
void MgrAudio::ClearAll() {
    effects_.clear();
    objects_.clear();
    joints_.clear();
    bundles_.clear();
    bundleAssets_.clear();
}

// Ducking records each source's volume and then scales it; un-ducking writes the records back. A
// volume that other code sets on a dimmed source in between is therefore overwritten.
void MgrAudio::SetDucked(bool ducked) {
    // Needed for correct volumes, not just to save work: a second duck would record the dimmed 0.2
    // as the original of a 0.8 sound and scale it again to 0.05.
    if (ducked == ducked_) return;
    if (ducked) {
        undimmed_.clear();
        auto dim = [this](dt::AudioSource* s) {
            if (!s) return;
            // The record has to come before setVolume, or the dimmed value would be remembered.
            undimmed_.emplace_back(dt::Weak<dt::AudioSource>(s), s->volume());
            s->setVolume(s->volume() * VolumeRatio);
        };
        // Reads the slot instead of calling MultAudioRoot(), which would create a root only to
        // find it empty.
        if (const dt::Weak<dt::GameObject>& mult = GameState::current().multAudioRoot; mult.alive()) {
            for (auto& child : mult->children()) {
                // One failing one-shot is logged and the others are still dimmed.
                try {
                    dim(child->getComponent<dt::AudioSource>());
                } catch (const std::exception& ex) {
                    dt::Log::error(std::string("MgrAudio: ducking a one-shot failed: ") + ex.what());
                }
            }
        }
        // objects_ is left out because that channel is never ducked. A channel whose plays pass
        // ducked_ to startVolume belongs in this list, so that sounds started before the duck are
        // dimmed too.
        for (Channel* c : {&effects_, &bundles_, &persistents_, &joints_})
            for (const std::string& name : c->order) dim(c->source(name));
    } else {
        // Back to each source's own volume from before: no division, so a ratio of 0 and
        // sources that were never dimmed come out right.
        for (auto& [source, volume] : undimmed_)
            if (dt::AudioSource* s = source.get()) s->setVolume(volume);
        undimmed_.clear();
    }
    ducked_ = ducked;
}

// --- object channel

dt::AudioSource* MgrAudio::PlayOnObject(dt::GameObject* go, const std::string& name, bool loop, float volume,
                                        float pitch) {
    if (!go) {
        dt::Log::error("MgrAudio.PlayOnObject: no object for the clip " + name);
        return nullptr;
    }
    auto clip = loadClip(name);
    if (!clip) return nullptr;
    // An existing AudioSource is reused, so a second play on the same object takes over its source
    // instead of overlapping the first.
    auto* source = go->getComponent<dt::AudioSource>();
    if (!source) source = go->addComponent<dt::AudioSource>();
    const std::string key = go->name();
    Entry* entry = objects_.find(key);
    // A live entry is kept: of two objects both named "Enemy", the second plays its sound, but
    // look-ups by name go on answering with the first one's source.
    if (!entry || gone(entry->source.get())) entry = &objects_.add(key, source);
    source->setClip(clip);
    source->setLoop(loop);
    source->setVolume(volume);
    source->setPitch(pitch);
    source->play();
    if (!loop) {
        // Outdates the timer of an earlier play, so a clip restarted halfway stays registered for
        // its own full length.
        entry->play = ++plays_;
        dt::Weak<MgrAudio> self(this);
        dt::Weak<dt::AudioSource> played(source);
        // Only this play's timer may drop the registration; the clip itself is freed with
        // its last holder.
        App::GetMgrTool()->DelayCall(go, clip->length(), [self, key, played, play = entry->play] {
            MgrAudio* m = self.get();
            // If the source is gone the entry is left alone; the next play under this key replaces
            // it.
            if (!m || !played.get()) return;
            if (Entry* e = m->objects_.find(key); e && e->play == play) m->objects_.forget(key);
        });
    }
    return source;
}

dt::AudioSource* MgrAudio::PlayRandomOnObject(dt::GameObject* go, const std::vector<std::string>& names, bool loop) {
    if (names.empty()) {
        dt::Log::warning("MgrAudio.PlayRandomOnObject: the list of clip names is empty");
        return nullptr;
    }
    return PlayOnObject(go, names[static_cast<size_t>(dt::Random::range(0, static_cast<int>(names.size())))], loop);
}

void MgrAudio::SetObjectMute(const dt::GameObject* go, bool mute) {
    if (dt::AudioSource* s = GetObjectAudio(go)) s->setMute(mute);
}

bool MgrAudio::IsObjectPlaying(const dt::GameObject* go) const {
    const dt::AudioSource* s = GetObjectAudio(go);
    return s && s->isPlaying();
}

bool MgrAudio::IsObjectMuted(const dt::GameObject* go) const {
    const dt::AudioSource* s = GetObjectAudio(go);
    return s && s->mute();
}

// Goes by the object's present name, so an object renamed after its play is no longer found.
dt::AudioSource* MgrAudio::GetObjectAudio(const dt::GameObject* go) const {
    return go ? objects_.source(go->name()) : nullptr;
}

// Sources come in the order of registration; entries whose source is gone are left out.
std::vector<dt::AudioSource*> MgrAudio::GetObjectAudios() const {
    std::vector<dt::AudioSource*> out;
    for (const std::string& key : objects_.order)
        if (dt::AudioSource* s = objects_.source(key)) out.push_back(s);
    return out;
}

// --- sequence channel

dt::AudioSource* MgrAudio::PlayJointAudio(const std::string& key, const std::vector<std::string>& clips,
                                          const std::vector<float>& gaps, const PlayCallback& onPlay, float volume,
                                          float pitch) {
    if (Entry* entry = joints_.find(key)) {
        if (!gone(entry->source.get())) return nullptr;
        joints_.forget(key);
    }
    dt::GameObject* g = dt::GameObject::create("JointAudio:" + key, AudioRoot());
    auto* source = g->addComponent<dt::AudioSource>();
    joints_.add(key, source);
    source->setVolume(startVolume(*source, volume, ducked_));
    source->setPitch(pitch);
    source->play();  // no clip yet: the sequence sets each one
    startRoutine(PlayClipSequence(dt::Weak<MgrAudio>(this), key, dt::Weak<dt::AudioSource>(source), clips, gaps));
    if (onPlay) onPlay(source);
    return source;
}

// A coroutine outlives the call that starts it, so the strings and vectors are taken by value;
// references would dangle after the first wait. It is static and holds weak handles, so neither
// the manager nor the source is assumed to survive a wait.
dt::Routine MgrAudio::PlayClipSequence(dt::Weak<MgrAudio> self, std::string key, dt::Weak<dt::AudioSource> source,
                                       std::vector<std::string> clips, std::vector<float> gaps) {
    for (size_t i = 0;; ++i) {
        if (i >= clips.size()) {
            dt::Log::info("JointAudio:" + key + " done, time:" + seconds(dt::Time::time()));
            co_return;
        }
        MgrAudio* m = self.get();
        // Checked before every clip, as the manager may have gone or StopJointAudio may have
        // destroyed the source during the wait.
        if (!m || gone(source.get())) co_return;
        auto clip = m->loadClip(clips[i]);
        if (!clip) co_return;
        dt::Log::info("i: " + std::to_string(i) + " clipName: " + clip->name() + ",time:" + seconds(dt::Time::time()));
        dt::AudioSource* s = source.get();
        s->setClip(clip);
        s->play();
        // gaps may be shorter than clips. With clips of 2 s and 3 s and gaps {0.5}, the second
        // clip starts about 2.5 s in and the closing message is logged at about 5.5 s.
        co_await dt::WaitSeconds{clip->length() + (i < gaps.size() ? gaps[i] : 0.0f)};
    }
}

// Destroying the source also ends the sequence, whose next step finds it gone. A new sequence
// under the same key is not disturbed, because each routine holds its own source handle.
void MgrAudio::StopJointAudio(const std::string& key) {
    if (!joints_.find(key)) return;
    destroySound(joints_.source(key), "JointAudio:");
    joints_.forget(key);
}

// --- bundle channel

namespace {
// Passes a decoded clip through and decodes bundle bytes into a new clip on each call. The result
// is null for the empty variant and for an asset that is null, unloaded or without data.
std::shared_ptr<dt::AudioClip> clipOf(const MgrAudio::ClipAsset& asset, const std::string& name) {
    if (auto* clip = std::get_if<std::shared_ptr<dt::AudioClip>>(&asset)) return *clip;
    if (auto* b = std::get_if<std::shared_ptr<dt::BundleAsset>>(&asset)) {
        if (!*b || (*b)->unloaded() || (*b)->data().empty()) return nullptr;
        // Decoded in memory: a clip never passes through a file that another program could
        // read, replace or point elsewhere.
        return dt::AudioClip::loadMemory(name, (*b)->data(), "the clip " + name + " of bundle " + (*b)->bundle());
    }
    return nullptr;
}
}  // namespace

// Only fetches the clip; both branches hand it to PlayLoadedClip. The callbacks carry copies and a
// weak handle, since they can run after this call has returned.
void MgrAudio::PlayBundleAudio(const std::string& name, const PlayCallback& onPlay, bool loop, float volume) {
    // A looping name that already plays skips the load, and its onPlay is not called. A
    // non-looping one goes on to PlayLoadedClip, which leaves a playing source alone but does call
    // onPlay.
    if (loop) {
        const dt::AudioSource* s = bundles_.source(name);
        if (s && !gone(s) && s->isPlaying()) return;
    }
    dt::Weak<MgrAudio> self(this);
    switch (App::GetInstance()->_AssetType) {
        case AssetType::Bundle: {
            startRoutine(App::GetMgrBundle()->LoadAssetRoutineA<dt::BundleAsset>(
                MgrBundle::BundleNameOf(name), name,
                [self, onPlay, name, loop, volume](std::shared_ptr<dt::BundleAsset> asset) {
                    if (MgrAudio* m = self.get())
                        m->PlayLoadedClip(ClipAsset(std::move(asset)), onPlay, name, loop, volume);
                },
                true));
            break;
        }
        case AssetType::Resource: {
            // The captured pointer keeps the clip loaded during the delay. A miss travels on as a
            // null clip and is reported by PlayLoadedClip.
            std::shared_ptr<dt::AudioClip> clip =
                App::GetMgrResource()->Load<dt::AudioClip>("BundleAudios/" + name, ResourceRoot::Root);
            App::GetMgrTool()->DelayCall(
                this, 0.1f,
                [self, clip, onPlay, name, loop, volume] {
                    if (MgrAudio* m = self.get()) m->PlayLoadedClip(ClipAsset(clip), onPlay, name, loop, volume);
                },
                true);
            break;
        }
    }
}

void MgrAudio::PlayBundleAudio(const std::string& name, bool loop, float volume) {
    PlayBundleAudio(name, nullptr, loop, volume);
}
void MgrAudio::PlayBundleAudio(const std::string& name, float volume) { PlayBundleAudio(name, nullptr, false, volume); }
void MgrAudio::PlayBundleAudio(const std::string& name) { PlayBundleAudio(name, nullptr, false, 1); }

void MgrAudio::PlayRandomBundleAudio(const std::vector<std::string>& names, const PlayCallback& onPlay, bool loop) {
    if (names.empty()) {
        dt::Log::warning("MgrAudio.PlayRandomBundleAudio: the list of clip names is empty");
        return;
    }
    PlayBundleAudio(names[static_cast<size_t>(dt::Random::range(0, static_cast<int>(names.size())))], onPlay, loop, 1);
}

// Follows the same paths as PlayAudio, with the clip handed in. If the name has a live source,
// that source is used and asset, loop and volume are ignored.
dt::AudioSource* MgrAudio::PlayLoadedClip(const ClipAsset& asset, const PlayCallback& onPlay, const std::string& name,
                                          bool loop, float volume) {
    dt::AudioSource* source = nullptr;
    if (Entry* entry = bundles_.find(name)) {
        source = entry->source.get();
        if (gone(source)) {
            bundles_.forget(name);
            return PlayLoadedClip(asset, onPlay, name, loop, volume);
        }
        if (!source->isPlaying()) source->play();
    } else {
        // Replaces any asset still kept for an earlier sound of this name whose entry was dropped
        // as stale.
        bundleAssets_[name] = asset;
        auto clip = clipOf(asset, name);
        if (!clip) {
            dt::Log::warning("There is no this audio clip : " + name);
            return nullptr;
        }
        dt::GameObject* g = dt::GameObject::create("Audio:" + name, AudioRoot());
        source = g->addComponent<dt::AudioSource>();
        bundles_.add(name, source);
        source->setClip(clip);
        source->setLoop(loop);
        source->setVolume(startVolume(*source, volume, ducked_));
        source->play();
        if (!loop) ReleaseAfter(name, clip->length(), false);
    }
    if (onPlay) onPlay(source);
    return source;
}

// --- persistent channel

dt::AudioSource* MgrAudio::PlayPersistentAudio(const std::string& name, bool loop, float volume, float pitch) {
    if (Entry* entry = persistents_.find(name)) {
        dt::AudioSource* source = entry->source.get();
        if (gone(source)) {
            persistents_.forget(name);
            return PlayPersistentAudio(name, loop, volume, pitch);
        }
        if (!source->isPlaying()) source->play();
        return source;
    }
    auto clip = loadClip(name);
    if (!clip) return nullptr;
    // Made without a parent, unlike the other channels' objects: "Audio Root" goes with its scene
    // and would take a child along.
    dt::GameObject* g = dt::GameObject::create("Audio:" + name);
    g->markSurviveSceneChange();
    auto* source = g->addComponent<dt::AudioSource>();
    persistents_.add(name, source);
    source->setClip(clip);
    source->setLoop(loop);
    source->setVolume(startVolume(*source, volume, ducked_));
    source->setPitch(pitch);
    source->play();
    // Passing true runs the timer as a routine on this manager and makes releaseNow look in this
    // channel only.
    if (!loop) ReleaseAfter(name, clip->length(), true);
    return source;
}

// --- look-ups and batch operations

dt::AudioSource* MgrAudio::GetAudio(const std::string& name) const {
    // The first channel that has the key decides, even when its source is gone: the result is then
    // null and the later channels are not asked.
    for (const Channel* c : {&effects_, &bundles_, &persistents_})
        if (c->table.contains(name)) return c->source(name);
    return nullptr;
}

bool MgrAudio::IsPlaying(const std::string& name) const {
    // The order differs from GetAudio: a name held by both the bundle and the persistent channel
    // is answered for by the persistent one.
    for (const Channel* c : {&effects_, &persistents_, &bundles_}) {
        if (!c->table.contains(name)) continue;
        const dt::AudioSource* s = c->source(name);
        return s && s->isPlaying();
    }
    return false;
}

// The shared walk behind the batch operations. One-shots are reached through their root's children
// because no table lists them, and what merely names the operation in the log. An exception from a
// one-shot is logged and skipped, while one from a registered sound leaves the function.
void MgrAudio::eachSource(unsigned which, const char* what, const std::function<void(dt::AudioSource&)>& fn) {
    if (const dt::Weak<dt::GameObject>& mult = GameState::current().multAudioRoot; mult.alive()) {
        for (auto& child : mult->children()) {
            try {
                if (auto* s = child->getComponent<dt::AudioSource>()) fn(*s);
            } catch (const std::exception& ex) {
                dt::Log::error(std::string("MgrAudio.") + what + ": a one-shot failed: " + ex.what());
            }
        }
    }
    auto walk = [&fn](Channel& c) {
        // A copy: fn may not change the channel, but a sound's own callbacks might.
        const std::vector<std::string> keys = c.order;
        for (const std::string& key : keys)
            if (dt::AudioSource* s = c.source(key)) fn(*s);
    };
    walk(effects_);
    // which is a set of bits: flags(true, false, true) gives 1 | 4 = 5, so the bundle and object
    // channels are walked and the persistent and sequence channels are not.
    if (which & kBundle) walk(bundles_);
    if (which & kPersistent) walk(persistents_);
    if (which & kObject) walk(objects_);
    if (which & kSequence) walk(joints_);
}

void MgrAudio::PauseAll(bool bundle, bool persistent) {
    eachSource(flags(bundle, persistent), "PauseAll", [](dt::AudioSource& s) { s.pause(); });
}

void MgrAudio::ResumeAll(bool bundle, bool persistent) {
    eachSource(flags(bundle, persistent), "ResumeAll", [](dt::AudioSource& s) {
        // A source that is playing matches neither case and is left alone.
        if (s.isPaused())
            s.unPause();
        else if (!s.isPlaying())
            s.play();
    });
}

// The entries stay, so a later ResumeAll with the same flags starts these sounds again.
void MgrAudio::StopAll(bool bundle, bool persistent) {
    eachSource(flags(bundle, persistent), "StopAll", [](dt::AudioSource& s) { s.stop(); });
}

void MgrAudio::MuteAll(bool mute, bool bundle, bool persistent) {
    eachSource(flags(bundle, persistent), "MuteAll", [mute](dt::AudioSource& s) { s.setMute(mute); });
}

// Applies the time scale of this moment once; sounds built later take the pitch of their own play
// call. Passing normal sets 1, not the pitch a sound was started with.
void MgrAudio::SyncPitch(bool normal, bool bundle, bool persistent, bool object, bool sequence) {
    const float pitch = normal ? 1.0f : dt::Time::timeScale();
    eachSource(flags(bundle, persistent, object, sequence), "SyncPitch",
               [pitch](dt::AudioSource& s) { s.setPitch(pitch); });
}
