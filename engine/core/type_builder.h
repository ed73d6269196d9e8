// Component type builder (fields and messages); see fields.h.
#pragma once
#include "engine/core/fields.h"
