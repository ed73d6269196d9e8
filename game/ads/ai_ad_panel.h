// The top ad panel: three app icons that slide in at the top of a menu screen. On its first
// frame it fetches "AdTopConfig.json" from the AIAD feed, picks the apps for this game and its
// store channel and, when exactly three result, loads their icons (cache first), slides in and
// shakes the loaded icons one after another for as long as the scene lives.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "game/ads/ad_config.h"

namespace dt {
class UITexture;
class UITweenPosition;
class Animator;
}  // namespace dt

class AiAdIcon;

class AiAdPanel : public dt::Component {
    DT_COMPONENT(AiAdPanel, dt::Component)
public:
    static void describe(dt::TypeBuilder<AiAdPanel>& b);

    dt::Weak<dt::GameObject> _Ad;  // the frame; on wide screens at local (240, -61.1, 0)
    std::vector<dt::Weak<AiAdIcon>> _Icons;
    dt::Weak<dt::GameObject> _BG;  // carries the background picture widget
    dt::Weak<dt::UITweenPosition> _TweenPosition;
    std::optional<AiAdMessage> _AiAdMessage;
    std::vector<int32_t> appIds;
    std::vector<AdUnitMessage> UnitList;
    int32_t MaxNum = 0;

    dt::Routine AdTopShow();
    // One shake of every icon, 0.6 s apart, then 2 s; repeated while the panel lives.
    dt::Routine IE_ShakeAni();

    // The candidate list of a configuration for the build (the own id dropped in general mode,
    // the Smart lists shuffled).
    static std::vector<int32_t> Candidates(AiAdMessage& message);

protected:
    void start() override;
};

class AiAdIcon : public dt::Component {
    DT_COMPONENT(AiAdIcon, dt::Component)
public:
    static void describe(dt::TypeBuilder<AiAdIcon>& b);

    dt::Weak<dt::GameObject> _Empty;
    dt::Weak<dt::GameObject> _Loading;
    std::optional<AdUnitMessage> _UnitMessage;
    int _RetryCount = 0;

    void LoadTexture(const AdUnitMessage& entry);
    // Requests the icon at most 4 times; on success shows it at 82 x 82 with a box collider of
    // the same size.
    dt::Routine IE_LoadTexture(AdUnitMessage entry);
    // Plays the animator state "Rotetion" once the picture is there (its placeholder gone).
    void PlayShake();
    void OnIconClick();

    dt::UITexture* iconTexture() const;
    dt::Animator* animator() const;
    // The picture is there (the placeholder is gone).
    bool loaded() const { return loaded_; }

private:
    bool loaded_ = false;
};
