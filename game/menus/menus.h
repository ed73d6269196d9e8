// The menus layer's registration: the component types of the scene scripts, the parents' page,
// the number lock, the privacy and rating pop-ups, for scene files; and the level script's Dino
// as what Dino::Level() falls back on. Idempotent.
#pragma once

void RegisterMenus();
