#include "game/core/mgr_bundle.h"

#include "engine/core/type_builder.h"

DT_DEFINE_COMPONENT(MgrBundle)
