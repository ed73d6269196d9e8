/*
 * Turns messages that carry a string into calls on the run's MgrAudio, so the application object
 * must exist before one arrives. The sprite renderer is looked up once, in start, and the gated
 * events ask visible() before they forward. The default, stop and loop events skip that check.
 */
#include "game/core/ae_audio.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/type_builder.h"
#include "engine/render/renderers.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"

DT_DEFINE_COMPONENT(AE_Audio)

void AE_Audio::describe(dt::TypeBuilder<AE_Audio>& b) {
    b.message("AE_DefaultPlayAudio", &AE_Audio::AE_DefaultPlayAudio)
        .message("AE_DefaultMultPlayAudio", &AE_Audio::AE_DefaultMultPlayAudio)
        .message("AE_PlayAudio", &AE_Audio::AE_PlayAudio)
        .message("AE_MultPlayAudio", &AE_Audio::AE_MultPlayAudio)
        .message("AE_StopAudio", &AE_Audio::AE_StopAudio)
        .message("AE_PlayLoopAudio", &AE_Audio::AE_PlayLoopAudio)
        .message("AE_PlayRandomAudio", &AE_Audio::AE_PlayRandomAudio);
}

void AE_Audio::start() {
    dt::SpriteRenderer* r = getComponent<dt::SpriteRenderer>();
    renderer_ = r;
    // Kept apart from the weak handle, which reads null both when there never was a renderer and
    // when it has since been destroyed.
    hadRenderer_ = r != nullptr;
}

bool AE_Audio::visible() const {
    if (!hadRenderer_) return true;
    dt::SpriteRenderer* r = renderer_.get();
    // A renderer destroyed after start gives false, so the gated events fall silent instead of
    // counting as always visible.
    return r && r->isVisible();
}

// "a  b" with two spaces gives "a", "", "b". Even empty input yields one part, so callers may
// index the result.
std::vector<std::string> AE_Audio::SplitNames(const std::string& audioNames) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t at = audioNames.find(' ', from);
        parts.push_back(audioNames.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return parts;
}

void AE_Audio::AE_DefaultPlayAudio(const std::string& audioName) {
    App::GetMgrAudio()->PlayAudio(audioName, false, 1, 1, nullptr, false);
}

void AE_Audio::AE_DefaultMultPlayAudio(const std::string& audioName) {
    App::GetMgrAudio()->MultPlayAudio(audioName, 1.0f, 1.0f, false);
}

void AE_Audio::AE_PlayAudio(const std::string& audioName) {
    if (visible()) AE_DefaultPlayAudio(audioName);
}

void AE_Audio::AE_MultPlayAudio(const std::string& audioName) {
    if (visible()) AE_DefaultMultPlayAudio(audioName);
}

void AE_Audio::AE_StopAudio(const std::string& audioName) { App::GetMgrAudio()->StopAudio(audioName); }

void AE_Audio::AE_PlayLoopAudio(const std::string& audioName) {
    App::GetMgrAudio()->PlayAudio(audioName, true, 1, 1, nullptr, false);
}

void AE_Audio::AE_PlayRandomAudio(const std::string& audioNames) {
    if (!visible()) return;
    std::vector<std::string> parts = SplitNames(audioNames);
    // Relies on range leaving out its upper bound: three parts allow indices 0 to 2.
    const std::string& pick = parts[static_cast<size_t>(dt::Random::range(0, static_cast<int>(parts.size())))];
    App::GetMgrAudio()->MultPlayAudio(pick, 1.0f, 1.0f, false);
}
