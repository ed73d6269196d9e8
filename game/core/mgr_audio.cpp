#include "game/core/mgr_audio.h"

#include <algorithm>
#include <exception>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "game/core/app.h"
#include "game/core/mgr_resource.h"
#include "game/core/mgr_tool.h"

DT_DEFINE_COMPONENT(MgrAudio)

namespace {
// Class-wide: every MgrAudio shares the roots of the current scene.
dt::Weak<dt::GameObject> s_audioRoot;
dt::Weak<dt::GameObject> s_multAudioRoot;

dt::GameObject* rootNamed(dt::Weak<dt::GameObject>& slot, const char* name) {
    if (slot.alive()) return slot.get();
    dt::GameObject* g = dt::GameObject::create(name);
    slot = g;
    return g;
}
}  // namespace

void MgrAudio::describe(dt::TypeBuilder<MgrAudio>& b) { b.field("VolumeRatio", &MgrAudio::VolumeRatio); }

dt::GameObject* MgrAudio::AudioRoot() { return rootNamed(s_audioRoot, "Audio Root"); }
dt::GameObject* MgrAudio::MultAudioRoot() { return rootNamed(s_multAudioRoot, "MultAudio Root"); }

std::shared_ptr<dt::AudioClip> MgrAudio::loadClip(const std::string& name) const {
    std::shared_ptr<dt::AudioClip> clip;
    if (MgrResource* res = App::GetMgrResource()) clip = res->Load<dt::AudioClip>(name, ResourceRoot::AudioRoot);
    else clip = dt::AudioClips::load("Audios/" + name);
    if (!clip) dt::Log::warning("There is no this audio clip : " + name);
    return clip;
}

float MgrAudio::startVolume(dt::AudioSource& s, float volume, bool dim) {
    if (!dim) return volume;
    undimmed_.emplace_back(dt::Weak<dt::AudioSource>(&s), volume);
    return volume * VolumeRatio;
}

dt::AudioSource* MgrAudio::FindAudio(const std::string& name) const {
    auto it = effects_.find(name);
    return it == effects_.end() ? nullptr : it->second.source.get();
}

void MgrAudio::forget(const std::string& name) {
    effects_.erase(name);
    effectOrder_.erase(std::remove(effectOrder_.begin(), effectOrder_.end(), name), effectOrder_.end());
}

void MgrAudio::scheduleRelease(const std::string& name, Entry& e, float seconds) {
    MgrTool* tool = App::GetMgrTool();
    dt::AudioSource* s = e.source.get();
    if (!tool || !s) return;
    e.play = ++plays_;
    const uint64_t play = e.play;
    dt::Weak<MgrAudio> self(this);
    // Bound to the sound's object; only the play that set it may release the name, so a
    // stopped and replayed sound is not cut short by the first play's timer.
    tool->DelayCall(s->gameObject(), seconds, [self, name, play] {
        MgrAudio* m = self.get();
        if (!m) return;
        auto it = m->effects_.find(name);
        if (it == m->effects_.end() || it->second.play != play) return;
        m->ReleaseAfter(name, 0, false);
    });
}

dt::AudioSource* MgrAudio::PlayAudio(const std::string& name, bool loop, float volume, float pitch,
                                     const PlayCallback& onPlay, bool ignoreDucking) {
    dt::AudioSource* source = nullptr;
    if (auto it = effects_.find(name); it != effects_.end()) {
        source = it->second.source.get();
        if (!source || source->destroyPending()) {
            // Its object was destroyed by other code: drop the stale entry and play afresh.
            forget(name);
            return PlayAudio(name, loop, volume, pitch, onPlay, ignoreDucking);
        }
        if (!source->isPlaying()) {
            source->play();
            if (!source->loop()) scheduleRelease(name, it->second, source->clip() ? source->clip()->length() : 0);
        }
    } else {
        auto clip = loadClip(name);
        if (!clip) return nullptr;
        dt::GameObject* g = dt::GameObject::create("Audio:" + name, AudioRoot());
        source = g->addComponent<dt::AudioSource>();
        Entry& e = effects_[name];
        e.source = source;
        effectOrder_.push_back(name);
        source->setClip(clip);
        source->setLoop(loop);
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

dt::AudioSource* MgrAudio::MultPlayAudio(const std::string& name, float volume, float pitch, bool interface) {
    auto clip = loadClip(name);
    if (!clip) return nullptr;
    dt::GameObject* g = dt::GameObject::create("MultAudio:" + name, interface ? AudioRoot() : MultAudioRoot());
    auto* source = g->addComponent<dt::AudioSource>();
    source->setClip(clip);
    source->setVolume(startVolume(*source, volume, ducked_ && !interface));
    source->setPitch(pitch);
    source->play();
    if (MgrTool* tool = App::GetMgrTool()) {
        dt::Weak<dt::GameObject> obj(g);
        tool->DelayCall(g, clip->length(), [obj] {
            try {
                dt::destroy(obj.get());
            } catch (const std::exception& ex) {
                dt::Log::error(std::string("MgrAudio: a one-shot could not be destroyed: ") + ex.what());
            }
        }, interface);
    }
    return source;
}

dt::AudioSource* MgrAudio::MultPlayAudio(const std::string& name, bool interface, float volume, float pitch) {
    return MultPlayAudio(name, volume, pitch, interface);
}

dt::AudioSource* MgrAudio::PlayRandomAudio(const std::vector<std::string>& names, bool loop) {
    if (names.empty()) {
        dt::Log::warning("MgrAudio.PlayRandomAudio: the list of clip names is empty");
        return nullptr;
    }
    const std::string& name = names[static_cast<size_t>(dt::Random::range(0, static_cast<int>(names.size())))];
    if (loop) return PlayAudio(name, true, 1, 1, nullptr, false);
    return MultPlayAudio(name, 1.0f, 1.0f, false);
}

void MgrAudio::StopAudio(const std::string& name) {
    if (dt::AudioSource* s = FindAudio(name)) s->stop();
}

void MgrAudio::PauseAudio(const std::string& name) {
    if (dt::AudioSource* s = FindAudio(name)) s->pause();
}

void MgrAudio::ReleaseAfter(const std::string& name, float delay, bool persistent) {
    MgrTool* tool = App::GetMgrTool();
    if (!tool) return;
    dt::Weak<MgrAudio> self(this);
    tool->DelayCall(this, delay, [self, name, persistent] {
        MgrAudio* m = self.get();
        if (m && !persistent) m->releaseNow(name);
    }, dt::Time::timeScale() != 1.0f);
}

void MgrAudio::releaseNow(const std::string& name) {
    auto it = effects_.find(name);
    if (it == effects_.end()) return;
    if (dt::AudioSource* s = it->second.source.get()) {
        dt::GameObject* g = s->gameObject();
        if (g->name().rfind("Audio:", 0) == 0) dt::destroy(g);
        else dt::destroy(s);
    }
    forget(name);
}

void MgrAudio::ClearAll() {
    effects_.clear();
    effectOrder_.clear();
}

void MgrAudio::SetDucked(bool ducked) {
    if (ducked == ducked_) return;
    if (ducked) {
        undimmed_.clear();
        auto dim = [this](dt::AudioSource* s) {
            if (!s) return;
            undimmed_.emplace_back(dt::Weak<dt::AudioSource>(s), s->volume());
            s->setVolume(s->volume() * VolumeRatio);
        };
        if (s_multAudioRoot.alive()) {
            for (auto& child : s_multAudioRoot->children()) {
                try {
                    dim(child->getComponent<dt::AudioSource>());
                } catch (const std::exception& ex) {
                    dt::Log::error(std::string("MgrAudio: ducking a one-shot failed: ") + ex.what());
                }
            }
        }
        for (const std::string& name : effectOrder_) dim(FindAudio(name));
    } else {
        // Back to each source's own volume from before: no division, so a ratio of 0 and
        // sources that were never dimmed come out right.
        for (auto& [source, volume] : undimmed_)
            if (dt::AudioSource* s = source.get()) s->setVolume(volume);
        undimmed_.clear();
    }
    ducked_ = ducked;
}
