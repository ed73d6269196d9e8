#include "game/core/mgr_level.h"

#include "engine/core/type_builder.h"

DT_DEFINE_COMPONENT(MgrLevel)
