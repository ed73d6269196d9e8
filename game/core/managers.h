// Every manager of the application object, for code that needs several.
#pragma once

#include "game/ads/mgr_activities.h"
#include "game/ads/mgr_data.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_bundle.h"
#include "game/core/mgr_language.h"
#include "game/core/mgr_level.h"
#include "game/core/mgr_prefab.h"
#include "game/core/mgr_resource.h"
#include "game/core/mgr_tool.h"
