// The scripts that drive each scene: the brand splash (SplashScreen) or the short logo scene
// (MS_Logo) at start-up, the title (MS_Title), the level select (MS_Select) and the four levels
// (MS_Exp). Every scene change goes through MgrLevel.LoadLevel; a load it refuses (another one
// is running) leaves the button that asked for it answering, so it is never dead for the rest
// of the visit. Delayed calls and repeaters they register are dropped by the tool manager's
// reset at the next scene change.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "game/core/app.h"

class CameraFollow;

// The brand splash: five jingles, then the logo drops and "title" loads (all waits in game
// time).
class SplashScreen : public dt::Component {
    DT_COMPONENT(SplashScreen, dt::Component)
public:
    static void describe(dt::TypeBuilder<SplashScreen>& b);

    dt::Weak<dt::GameObject> _Tarn;  // the maker's logo

protected:
    void start() override;

private:
    static dt::Routine splash(dt::Weak<SplashScreen> self);
};

// The short logo scene: "title" after 3 s of game time.
class MS_Logo : public MgrScene {
    DT_COMPONENT(MS_Logo, MgrScene)
public:
    static void describe(dt::TypeBuilder<MS_Logo>&) {}

protected:
    void start() override;
};

// The title: an endless two-panel background scrolling left, the Dino running in place, the
// title art of the language and the Play button.
class MS_Title : public MgrScene {
    DT_COMPONENT(MS_Title, MgrScene)
public:
    static void describe(dt::TypeBuilder<MS_Title>& b);

    // Distance between the two background panels, local units of their parent.
    static constexpr float kPanelSpan = 110;
    // Scroll speed, local units per second of game time.
    static constexpr float kScrollSpeed = 5;

    dt::Weak<dt::GameObject> _Map1, _Map2, _Dino, _Play, _TitleEn, _TitleCn;

    void OnPlayPress(dt::GameObject* button, bool pressed);

protected:
    void start() override;
    void update() override;
    void fixedUpdate() override;

private:
    float dinoX_ = 0;
};

// The level select: four level buttons that answer 2 s after the scene started, and the Dino
// pointing at them now and then.
class MS_Select : public MgrScene {
    DT_COMPONENT(MS_Select, MgrScene)
public:
    static void describe(dt::TypeBuilder<MS_Select>& b);

    dt::Weak<dt::GameObject> _Button1, _Button2, _Button3, _Button4, _Dino;

    void SetupButtons();
    void PlayHandHint();
    void OnLevelButtonClick(dt::GameObject* button);
    // The level a button leads to: "Button 1".."Button 4" -> "e_1".."e_4", anything else "e_1".
    static std::string LevelOf(const std::string& buttonName);

    bool ButtonsReady() const { return ready_; }

protected:
    void start() override;

private:
    void removeClicks();
    int clickIds_[4] = {0, 0, 0, 0};
    bool ready_ = false;
};

// A level: its camera follows the Dino.
class MS_Exp : public MgrScene {
    DT_COMPONENT(MS_Exp, MgrScene)
public:
    static void describe(dt::TypeBuilder<MS_Exp>& b);

    // The level's Dino, by its object (the Dino's code finds its component there).
    dt::Weak<dt::GameObject> _Dino;
    dt::Weak<CameraFollow> _CameraFollow;

    // The _Dino of the running level's script, or null: what Dino::Level() falls back on
    // (installed as its query when the menus register their components).
    static dt::GameObject* LevelDino();

protected:
    void start() override;
};
