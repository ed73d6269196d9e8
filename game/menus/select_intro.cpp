/*
 * Brings in the four level buttons one after another by playing a state on each button's animator.
 * The routine started with the component calls the same AE_ methods that are registered as
 * messages, so both ways give the same result. They keep no record of earlier calls, so a repeated
 * message plays the state again.
 */
#include "game/menus/select_intro.h"

#include "engine/anim/animator.h"
#include "engine/core/type_builder.h"

DT_DEFINE_COMPONENT(SelDino)

namespace {
// A button without an animator is skipped, and the others still appear on time.
void appear(const dt::Weak<dt::Animator>& a) {
    if (auto* anim = a.get()) anim->play(SelDino::kAppear, 0);
}
}  // namespace

void SelDino::describe(dt::TypeBuilder<SelDino>& b) {
    b.field("_Button1", &SelDino::_Button1)
        .field("_Button2", &SelDino::_Button2)
        .field("_Button3", &SelDino::_Button3)
        .field("_Button4", &SelDino::_Button4)
        .message("AE_Button1", &SelDino::AE_Button1)
        .message("AE_Button2", &SelDino::AE_Button2)
        .message("AE_Button3", &SelDino::AE_Button3)
        .message("AE_Button4", &SelDino::AE_Button4);
}

void SelDino::AE_Button1() { appear(_Button1); }
void SelDino::AE_Button2() { appear(_Button2); }
void SelDino::AE_Button3() { appear(_Button3); }
void SelDino::AE_Button4() { appear(_Button4); }

void SelDino::start() { startRoutine(intro(dt::Weak<SelDino>(this))); }

// Each wait counts from the step before it, so changing one moves all later buttons too. The owner
// is looked up again after every wait because it may be gone by then.
dt::Routine SelDino::intro(dt::Weak<SelDino> self) {
    co_await dt::WaitSeconds{0.7f};
    if (auto* s = self.get()) s->AE_Button1();
    co_await dt::WaitSeconds{0.3f};
    if (auto* s = self.get()) s->AE_Button2();
    co_await dt::WaitSeconds{0.3f};
    if (auto* s = self.get()) s->AE_Button3();
    co_await dt::WaitSeconds{0.3f};
    if (auto* s = self.get()) s->AE_Button4();
}
