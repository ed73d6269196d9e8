// The plays that the scene benchmarks measure: a real scene loaded headless and driven by the
// touches and keys a child or a parent would use, up to the first frame that is measured.
#pragma once

#include <memory>
#include <string>

#include "bench/support/headless_game.h"
#include "engine/core/engine.h"
#include "engine/core/find.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "game/core/quit_app.h"
#include "game/menus/num_lock_view.h"
#include "game/menus/parent_interface.h"
#include "game/play/dino/dino.h"

namespace dtbench {

enum class Play {
    Idle,         // nothing touched
    Walk,         // a finger held on the ground ahead of the Dino from frame 120 on
    ParentsPage,  // title: the parents' corner button tapped at frame 90
    NumLock,      // ... and "Rate us" on the page at frame 140: the number lock over the page
    LeaveLevel,   // a level: the back key at frame 120 asks "Leave this level?"
};

struct ScenePlay {
    const char* name;  // as printed
    const char* scene;
    Play play;
    int from;    // first measured frame, counted from the scene's load
    int frames;  // frames measured per run
};

// Loads the play's scene and runs it with its touches up to frame `from`. Empty when the play
// reached the state it measures, else what went wrong.
inline std::string startPlay(dt::Engine& engine, const ScenePlay& p) {
    if (!engine.scenes().sceneExists(p.scene)) return std::string("no scene ") + p.scene;
    engine.scenes().loadScene(p.scene);
    dt::ScriptedInput& input = engine.module<dt::InputSystem>()->script();
    const float w = static_cast<float>(dt::Screen::width()), h = static_cast<float>(dt::Screen::height());
    switch (p.play) {
        case Play::Idle: break;
        case Play::Walk: input.touchDown({w * 0.85f, h * 0.42f}, 0, 120); break;
        case Play::ParentsPage: input.tap({w - 57, h - 57}, 0, 90); break;
        case Play::NumLock:
            input.tap({w - 57, h - 57}, 0, 90);
            input.tap({433, 330}, 0, 140);
            break;
        case Play::LeaveLevel: input.keyPress(dt::KeyCode::Escape, 120); break;
    }
    engine.step(p.from);
    switch (p.play) {
        case Play::Idle: return "";
        case Play::Walk: {
            auto* dino = dt::findObjectOfType<Dino>();
            return dino && dino->GetState() == Dino::State::Walk ? "" : "the Dino does not walk";
        }
        case Play::ParentsPage: return dt::findObjectOfType<ParentInterface>() ? "" : "no parents' page";
        case Play::NumLock:
            return dt::findObjectOfType<ParentInterface>() && dt::findObjectOfType<NumLockView>()
                       ? ""
                       : "no number lock over the parents' page";
        case Play::LeaveLevel: return dt::findObjectOfType<ConfirmView>() ? "" : "no \"Leave this level?\"";
    }
    return "";
}

}  // namespace dtbench
