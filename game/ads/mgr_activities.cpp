#include "game/ads/mgr_activities.h"

#include "engine/core/type_builder.h"

DT_DEFINE_COMPONENT(MgrActivities)
