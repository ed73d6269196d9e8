/*
 * Hands the static type descriptor of each concrete UI component to ComponentRegistry in one pass;
 * the tweens appear as their four concrete kinds, since their base UITween is abstract and cannot
 * be added to an object.
 */
#include "engine/core/component_type.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_camera.h"

namespace dt {

void registerUiComponents() {
    for (const ComponentType* t :
         {&UIRoot::staticType(), &UIPanel::staticType(), &UISprite::staticType(), &UITexture::staticType(),
          &UILabel::staticType(), &UIAnchor::staticType(), &BoxCollider::staticType(), &UIEventListener::staticType(),
          &UIButton::staticType(), &UITweenScale::staticType(), &UITweenPosition::staticType(),
          &UITweenRotation::staticType(), &UITweenAlpha::staticType(), &UIScrollView::staticType(),
          &UICamera::staticType()})
        ComponentRegistry::add(*t);
}

}  // namespace dt
