// The UI toolkit: everything in one include.
#pragma once

#include "engine/ui/box_collider.h"
#include "engine/ui/curve.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/widgets.h"
