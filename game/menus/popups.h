// Helpers shared by the menu buttons that open pop-ups and web pages.
#pragma once

#include <string>

namespace dt {
class GameObject;
}

namespace menus {
// Creates the template `name` (from the top of the resource folders) under the scene's UI root
// and pushes it on the back-key stack when the scene has a QuitApp. The pop-up, or null: one
// log line naming `who` and the template when there is no such template or no UI root.
dt::GameObject* OpenPopup(const char* who, const std::string& name);
// The current language is Chinese (simplified).
bool IsChinese();
// Plays the button click as a game one-shot.
void PlayClick();
// The build's kid lock is on.
bool KidLockOn();
// Opens an outside link in the browser: with the kid lock on only once the number lock was
// solved, else at once.
void OpenLink(const std::string& url);
// Starts both refreshes of the ad cache (each does nothing while disabled or already running).
void StartAdCaches();
}  // namespace menus
