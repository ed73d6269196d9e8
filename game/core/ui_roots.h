// The interface root of the running scene, where pop-up views are hung (by the menus, the ads
// and the level end alike).
#pragma once

namespace dt {
class GameObject;
}

// The UI root object named "UI Root" of the active scene, else the active scene's first UI
// root; null when it has none.
dt::GameObject* SceneUIRoot();
