// The back key (Escape, or the phone's back button) and the exit confirmation.
//
// Each scene carries one QuitApp. It keeps the stack of pop-up views opened in the scene
// (oldest first): a back press closes the topmost one; with none open it performs the scene's
// back action. Code that opens a pop-up pushes it with AddView (also reachable as the message
// "AddView" with the view's object). From the moment a scene load is accepted the scene has no
// back action, and the scene-change clean-up destroys the QuitApp's object, so the back key
// does nothing more to a scene that is being left. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "game/core/mgr_level.h"
#include "game/core/view_base.h"

class QuitApp : public dt::Component {
    DT_COMPONENT(QuitApp, dt::Component)
public:
    // What the back key does when no view is open (names and numbers fixed).
    enum class BackType { Defult = 0, Quit = 1, Title = 2, EXP = 3 };

    static void describe(dt::TypeBuilder<QuitApp>& b);

    // The template of the exit confirmation.
    static constexpr const char* kConfirmView = "Confirm/ConfirmView";

    BackType _BackType = BackType::Title;
    LoadType _LoadType = LoadType::LoadingCacheStreamFadeAsync;
    std::string LevelName = "title";
    std::vector<dt::Weak<dt::GameObject>> _ViewLists;
    // When set by code, replaces the scene load of Defult and Title.
    std::function<void()> _Event;

    void AddView(dt::GameObject* view);
    // Drops every entry whose object has been destroyed.
    void PurgeDeadViews();
    // What one back press does (the frame step calls it when the back key went down).
    void OnBack();

    // The scene's QuitApp (the first one on an active object), or null.
    static QuitApp* Find();

protected:
    void update() override;

private:
    void openConfirm();
};

// "Are you sure you want to leave?": a stay button and a leave button. Holds the game's time
// scale at 0 from its first frame until it is cancelled, confirmed or closed by the back key.
class ConfirmView : public ViewBase {
    DT_COMPONENT(ConfirmView, ViewBase)
public:
    static void describe(dt::TypeBuilder<ConfirmView>& b);

    dt::Weak<dt::GameObject> closeButton;  // stay
    dt::Weak<dt::GameObject> trueButton;   // leave
    std::string _BackLevelName = "title";

    void Start() override;
    void OnCancelClick(dt::GameObject* button);
    void OnConfirmClick(dt::GameObject* button);
    void Cancel();
    void Confirm();

private:
    void removeHandlers();
    int closeClick_ = 0, trueClick_ = 0;
};

DT_ENUM_NAMES(QuitApp::BackType, {{"Defult", QuitApp::BackType::Defult},
                                  {"Quit", QuitApp::BackType::Quit},
                                  {"Title", QuitApp::BackType::Title},
                                  {"EXP", QuitApp::BackType::EXP}})
