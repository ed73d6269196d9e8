// The full-screen white overlay that hides scene changes. One overlay for the whole run: made
// on first use (an object "Fade Scene" carrying this component) and kept across every scene
// change from its first Begin on.
//
// Alpha moves by _Direction * 3 per second of game time (a full fade takes 1/3 s; a time scale
// of 0 holds it), stepped once per frame however often the GUI pass runs, and is kept in 0..1.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace dt {
class Texture;
}

class FadeScene : public dt::Component {
    DT_COMPONENT(FadeScene, dt::Component)
public:
    static void describe(dt::TypeBuilder<FadeScene>&) {}

    // A 1x1 white picture, drawn stretched over the screen; made by the first Begin.
    std::shared_ptr<dt::Texture> _Texture;
    // White with the current opacity in alpha.
    dt::Color _Color{1, 1, 1, 0};
    // Change of alpha per frame in units of 3 per second: +1 turns white, -1 clears, 0 holds.
    float _Direction = 0;

    // Class-wide: each returns at once; the overlay changes over the following frames.
    static void FadeToWhite() { Instance()->Begin(0, +1); }
    static void FadeFromWhite() { Instance()->Begin(1, -1); }
    static void ShowWhite() { Instance()->Begin(1, +1); }
    static void Clear() { Instance()->Begin(0, 0); }
    // The single overlay, made first when there is none or it was destroyed.
    static FadeScene* Instance();
    // The live overlay or nullptr (does not make one).
    static FadeScene* Existing();

    void Begin(float startAlpha, float direction);
    float alpha() const { return _Color.a; }

protected:
    void onGui() override;

private:
    uint64_t steppedFrame_ = UINT64_MAX;
};
