#include "game/ads/mgr_data.h"

#include "engine/core/type_builder.h"

DT_DEFINE_COMPONENT(MgrData)

#include "engine/core/log.h"

void MgrData::StartCacheAd() { dt::Log::info("MgrData: the ad cache is not built yet; nothing to refresh"); }
void MgrData::StartCacheAiAd() { dt::Log::info("MgrData: the top-ad cache is not built yet; nothing to refresh"); }
