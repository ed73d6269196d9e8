// Registration of the scene scripts, menus, parents' area and the level-end and visibility
// components for scene files.
#pragma once

void RegisterMenus();
