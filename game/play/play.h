// The play layer's registration: the component types of the Dino, the level items and
// mechanisms, ropes, water, the level camera, the level end and the visibility relays, for scene
// files. Idempotent.
#pragma once

void RegisterPlay();
