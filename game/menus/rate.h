// Rate prompts: the rate button, and the prompt in the middle of the screen that asks for a
// rating after the scene that carries it has started often enough.
//
// Both open the store rating page of the build's store channel (App's rate links), behind the
// number lock when the build's kid lock is on. CenterRate counts the starts of its scene in the
// stored integer "CenterRateInterval" and only acts in the Amazon and HuaWei channels. Every
// delayed step is bound to its component: nothing runs once it is gone.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

class Rate : public dt::Component {
    DT_COMPONENT(Rate, dt::Component)
public:
    static void describe(dt::TypeBuilder<Rate>& b);

    static constexpr const char* kKey = "RateInterval";

    dt::Weak<dt::GameObject> OK;  // the button, with an event listener
    dt::Weak<dt::GameObject> _Chinese, _English;

    // The stored integer "RateInterval" (0 when absent).
    static int RateInterval();
    static void SetRateInterval(int value);

    void OnOkClick(dt::GameObject* = nullptr);
    void PlaceForWideScreen();
    void SetReady() { ready_ = true; }
    bool Ready() const { return ready_; }
    // Opens the rating page of the build's channel (all seven); any other channel opens nothing.
    static void OpenRateUrl();

protected:
    void start() override;

private:
    bool ready_ = true;
};

class CenterRate : public dt::Component {
    DT_COMPONENT(CenterRate, dt::Component)
public:
    static void describe(dt::TypeBuilder<CenterRate>& b);

    static constexpr const char* kKey = "CenterRateInterval";
    // The count stored after a rating or "later": the prompt comes back ten starts later.
    static constexpr int kAfterAnswer = -7;
    // Play stores counts from kAfterAnswer up, one more per start, and stops counting at
    // kMaxCount (the prompt shows at every start long before). A stored count outside that
    // range is bad stored data: logged and read as the nearest count inside it.
    static constexpr int kMaxCount = 1000000;

    dt::Weak<dt::GameObject> _All, _OK, _Late;
    std::vector<dt::Weak<dt::GameObject>> _Platforms;  // badges: 0 Google, 1 Amazon, 2 Huawei
    std::vector<dt::Weak<dt::GameObject>> _Chinese, _ChineseTr, _English;
    int _Num = 2;  // shows when the stored count is greater than this

    // The stored integer "CenterRateInterval" (0 when absent).
    static int CenterRateInterval();
    static void SetCenterRateInterval(int value);

    void ShowPlatform();
    void WireButtons();
    void OnOkClick(dt::GameObject* = nullptr);
    void OnLateClick(dt::GameObject* = nullptr);
    // Opens the rating page (channels GoogleFree to HuaWeiPaid), stores the reset count and
    // destroys the prompt.
    void RateAndClose();

protected:
    void start() override;
};
