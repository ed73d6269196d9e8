/*
 * Slides a row of posters sideways in an endless loop, and gives each poster its picture and
 * input. The timer in update or a drag passed on by AdPoster starts Slide, which tweens the
 * posters by one step, waits, then has WrapEndPoster carry the trailing poster to the other end.
 * isMove covers that whole sequence, so one slide runs at a time. AdPoster loads its picture
 * separately, with retries, and takes clicks once it is shown.
 */
#include "game/ads/poster_move.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_picture.h"
#include "game/ads/ad_view.h"

DT_DEFINE_COMPONENT(PosterMove)
DT_DEFINE_COMPONENT(AdPoster)

void PosterMove::describe(dt::TypeBuilder<PosterMove>& b) {
    b.field("_AniCurve", &PosterMove::_AniCurve)
        .field("MoveDis", &PosterMove::MoveDis)
        .field("MoveTime", &PosterMove::MoveTime)
        .field("_AutoTime", &PosterMove::_AutoTime);
}

std::vector<dt::GameObject*> PosterMove::posters() const {
    std::vector<dt::GameObject*> out;
    for (const auto& p : _PosterLists)
        if (dt::GameObject* go = p.get()) out.push_back(go);
    return out;
}

void PosterMove::update() {
    if (_AutoTimer > _AutoTime) {
        _AutoTimer = 0;
        if (!isMove) {
            isMove = true;
            startRoutine(Slide(-1));
        }
    } else {
        _AutoTimer += dt::Time::deltaTime();
    }
}

void PosterMove::Move(int direction) {
    // Reset before the isMove check, so even a request ignored during a slide postpones the next
    // automatic one.
    _AutoTimer = 0;
    if (isMove) return;
    isMove = true;
    startRoutine(Slide(direction));
}

dt::Routine PosterMove::Slide(int direction) {
    std::vector<dt::GameObject*> list = posters();
    // With fewer than three live posters nothing slides; isMove, set by the caller, must be
    // released here or no later slide could start.
    if (list.size() < 3) {
        isMove = false;
        co_return;
    }
    _Targets.clear();
    const float step = static_cast<float>(direction) * static_cast<float>(MoveDis);
    // Direction 1 lowers x and -1 raises it: with MoveDis 600, a poster at 0 goes to -600 or 600.
    for (dt::GameObject* p : list) {
        const dt::Vec3 at = p->transform().localPosition();
        _Targets.push_back({at.x - step, at.y, 0});
    }
    for (size_t i = 0; i < list.size(); ++i)
        if (dt::UITweenPosition* t = dt::UITweenPosition::Begin(list[i], MoveTime, _Targets[i]))
            t->animationCurve = _AniCurve;
    // The extra 0.2 s lets the tweens finish before the wrap reads and sets positions.
    co_await dt::WaitSeconds{MoveTime + 0.2f};
    WrapEndPoster(direction);
    isMove = false;
}

// Picks the end poster by position, because list order no longer matches screen order after a
// wrap. With direction 1 and MoveDis 600, posters at -1200, -600 and 0 have the first moved to 0 +
// 600, which restores -600, 0, 600.
void PosterMove::WrapEndPoster(int direction) {
    std::vector<dt::GameObject*> list = posters();
    if (list.empty()) return;
    dt::GameObject* mover = list.front();
    dt::Vec3 farEnd = mover->transform().localPosition();
    for (size_t i = 1; i < list.size(); ++i) {
        const dt::Vec3 at = list[i]->transform().localPosition();
        const float moverX = mover->transform().localPosition().x;
        if (direction == 1) {
            if (at.x < moverX) mover = list[i];
            if (at.x > farEnd.x) farEnd = at;
        } else {
            if (at.x > moverX) mover = list[i];
            if (at.x < farEnd.x) farEnd = at;
        }
    }
    mover->transform().setLocalPosition(farEnd + dt::Vec3{static_cast<float>(direction * MoveDis), 0, 0});
}

// ---- AdPoster ----

void AdPoster::describe(dt::TypeBuilder<AdPoster>& b) {
    b.field("_Empty", &AdPoster::_Empty).field("_Loading", &AdPoster::_Loading);
}

dt::UITexture* AdPoster::posterTexture() const { return getComponent<dt::UITexture>(); }

void AdPoster::start() {
    if (dt::GameObject* parent = gameObject()->parent()) _Carousel = parent->getComponent<PosterMove>();
    dt::Weak<AdPoster> self(this);
    dt::UIEventListener::Get(gameObject())->setDrag(this, [self](dt::GameObject* go, dt::Vec2 movement) {
        if (AdPoster* p = self.get()) p->OnPosterDrag(go, movement);
    });
}

void AdPoster::OnPosterDrag(dt::GameObject*, dt::Vec2 movement) {
    PosterMove* carousel = _Carousel.get();
    if (!carousel || carousel->isMove) return;
    // A positive drag gives -1, so the posters follow the movement; 20 or less either way is
    // ignored.
    if (movement.x > 20)
        carousel->Move(-1);
    else if (movement.x < -20)
        carousel->Move(1);
}

void AdPoster::LoadTexture(const AdItemMessage& entry) { startRoutine(IE_LoadTexture(entry)); }

// Takes the entry by value, since the caller's reference may be gone when the routine resumes.
dt::Routine AdPoster::IE_LoadTexture(AdItemMessage entry) {
    _AdMessage = entry;
    const std::string name = entry.BigAdTexName + ".jpg";
    while (true) {
        auto picture = std::make_shared<ads::Picture>();
        co_await ads::LoadPicture(dt::Weak<dt::Object>(this), "AD/Texture/", AdView::AdUrlRoot, name, picture);
        if (!picture->ok) dt::Log::warning("AdPoster: " + picture->source + ": " + picture->error);
        dt::UITexture* tex = posterTexture();
        if (picture->ok && ads::ShowPicture(tex, *picture)) {
            tex->width = 556;
            tex->height = 268;
            dt::destroy(_Empty.get());
            dt::destroy(_Loading.get());
            // Emptied at once because OnIconClick refuses clicks while _Loading still resolves.
            _Loading = {};
            dt::Weak<AdPoster> self(this);
            dt::UIEventListener::Get(gameObject())->addClick(this, [self](dt::GameObject*) {
                if (AdPoster* p = self.get()) p->OnIconClick();
            });
            co_return;
        }
        // Counting from 0, the fourth failure gives up; a picture that loads but cannot be shown
        // counts too.
        if (++_RetryCount > 3) {
            dt::Log::warning("AdPoster: " + name + " could not be loaded; the poster keeps its placeholder");
            co_return;
        }
    }
}

void AdPoster::OnIconClick() {
    if (!_AdMessage || _Loading.get()) return;
    ads::OpenStoreLink(_AdMessage->GoogleAdd, _AdMessage->AmazonAdd, _AdMessage->HuaWeiAdd, _AdMessage->AppleAdd);
}
