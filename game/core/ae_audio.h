// Sound events of animated objects. The object's animation clips call these by method name with
// one string argument; each forwards to MgrAudio. The "only when visible" events stay silent
// while the object's sprite renderer is seen by no camera, so that animals and props off screen
// make no sound; an object without a sprite renderer counts as always visible.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace dt {
class SpriteRenderer;
}

class AE_Audio : public dt::Component {
    DT_COMPONENT(AE_Audio, dt::Component)
public:
    // Messages: AE_DefaultPlayAudio, AE_DefaultMultPlayAudio, AE_PlayAudio, AE_MultPlayAudio,
    // AE_StopAudio, AE_PlayLoopAudio, AE_PlayRandomAudio (each with a string).
    static void describe(dt::TypeBuilder<AE_Audio>& b);

    void AE_DefaultPlayAudio(const std::string& audioName);
    void AE_DefaultMultPlayAudio(const std::string& audioName);
    void AE_PlayAudio(const std::string& audioName);
    void AE_MultPlayAudio(const std::string& audioName);
    void AE_StopAudio(const std::string& audioName);
    void AE_PlayLoopAudio(const std::string& audioName);
    // Picks one of the parts of audioNames split at every space (an empty part between two
    // spaces is a candidate too, and plays nothing but the missing-clip warning).
    void AE_PlayRandomAudio(const std::string& audioNames);

    // The parts of a space-separated list, empty parts kept.
    static std::vector<std::string> SplitNames(const std::string& audioNames);

protected:
    void start() override;

private:
    bool visible() const;
    dt::Weak<dt::SpriteRenderer> renderer_;
    bool hadRenderer_ = false;
};
