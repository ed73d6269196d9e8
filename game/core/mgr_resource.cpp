#include "game/core/mgr_resource.h"

#include "engine/core/type_builder.h"

DT_DEFINE_COMPONENT(MgrResource)
