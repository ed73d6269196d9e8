// The ads layer's registration: the component types of the ad views and of the two ads
// managers for scene files, and the ads layer's part in the application object (it finds the
// template's child "MgrData", creates MgrActivities and, in the GoogleFree and AmazonFree builds,
// starts both ad cache refreshes when the application object starts). Idempotent.
#pragma once

void RegisterAds();
