// Registers the ad views' component types for scene files.
#pragma once

void RegisterAds();
