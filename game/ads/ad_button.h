// The title ad button: shows the title-button picture of one of the maker's other apps, slides
// in and out, and opens the more-apps view (AdView) when tapped. It fetches "AdConfig.json" from
// the AD feed once per button object (as long as the request succeeds), chooses the apps of the
// button and of the view and keeps them in AdView's class-wide state. In loop mode it changes
// the app every _LoopInterval seconds of game time while the view is closed.
#pragma once

#include <optional>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/ui/curve.h"

namespace dt {
class UITweenPosition;
}

class AdButton : public dt::Component {
    DT_COMPONENT(AdButton, dt::Component)
public:
    static void describe(dt::TypeBuilder<AdButton>& b);

    dt::Weak<dt::GameObject> _Button;      // tappable; carries the picture widget
    dt::Weak<dt::GameObject> _Ad;          // the frame, placed for wide screens
    dt::Weak<dt::UITweenPosition> _Tween;  // forward: slide in; backwards: slide out
    dt::UICurve _UpAni, _DownAni;
    bool _LoopShow = true;
    bool isShow = false;
    float _LoopInterval = 5.6f;  // seconds
    float _LoopTimer = 0;        // seconds of game time since the last change
    bool _NeedLoadConfig = true;

    // Fetches the configuration when needed, chooses, loads and shows the picture.
    dt::Routine ShowAd();
    void StartShowAd();
    void RestartShow();
    void HideAd();
    void ResumeShow() { isShow = true; }
    void OnClick();
    dt::Routine ReenableClick();

    // The app the last choice put on the button (none before a choice, or when it chose none).
    std::optional<int32_t> chosenApp() const { return chosen_; }

protected:
    void start() override;
    void update() override;

private:
    void addClick();
    // Chooses the title app from the configuration and fills the random lists.
    std::optional<int32_t> choose(const struct AdMessage& message);
    std::optional<int32_t> chosen_;
};
