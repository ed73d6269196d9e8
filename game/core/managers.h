// Every manager of the core layer on the application object, for code that needs several. The
// ads layer's two managers have their own headers (game/ads/mgr_data.h, mgr_activities.h).
#pragma once

#include "game/core/mgr_audio.h"
#include "game/core/mgr_bundle.h"
#include "game/core/mgr_language.h"
#include "game/core/mgr_level.h"
#include "game/core/mgr_prefab.h"
#include "game/core/mgr_resource.h"
#include "game/core/mgr_tool.h"
