#include "game/core/mgr_prefab.h"

#include "engine/core/type_builder.h"

DT_DEFINE_COMPONENT(MgrPrefab)
