#include "engine/gestures/gesture_controller.h"

#include "engine/core/type_builder.h"

namespace dt {

DT_DEFINE_COMPONENT(GestureController)

void registerGestureComponents() { ComponentRegistry::add(GestureController::staticType()); }

}  // namespace dt
