#include "game/core/mgr_audio.h"

#include "engine/core/type_builder.h"

DT_DEFINE_COMPONENT(MgrAudio)
