// The GUI pass: what components draw from onGui, over the finished camera picture.
//
// Each frame, after the cameras have drawn, the engine runs one GUI pass: GuiSystem::beginGui,
// every component's onGui, GuiSystem::endGui. Inside onGui a component may
//   - draw plain screen quads with dt::gui::drawTexture (overlays such as a screen fade): they
//     are drawn at once, on top of the cameras and of earlier quads, in call order; this needs
//     only the render module, not the immediate-mode GUI;
//   - call the immediate-mode GUI (ImGui::Begin, ImGui::Text, ...) while GuiSystem is installed:
//     its windows are drawn at the end of the pass, on top of every quad.
// Screen rectangles use the screen convention of render.h (pixels, origin bottom-left, y up).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/math.h"

union SDL_Event;

namespace dt {

class Texture;

namespace gui {
// Draws `tex` stretched over `screenRect`, multiplied by `tint` (alpha blends it); a null
// texture draws the plain tint colour. Does nothing without a render module.
void drawTexture(const Rect& screenRect, const Texture* tex, Color tint);
}  // namespace gui

struct GuiOptions {
    // Run the immediate-mode GUI each frame (off: only drawTexture works).
    bool imgui = true;
};

class GuiSystem : public EngineModule {
public:
    explicit GuiSystem(GuiOptions options = {});
    ~GuiSystem() override;

    // The module of the running engine, or nullptr.
    static GuiSystem* get();

    bool imguiEnabled() const { return context_ != nullptr; }
    // Feeds one window-system event to the immediate-mode GUI (the input module hands every
    // event over through its listener). True when the GUI is using the mouse or keyboard now,
    // so that game input may ignore the event.
    bool processEvent(const SDL_Event& e);
    bool wantsMouse() const;
    bool wantsKeyboard() const;
    // True between beginGui and endGui.
    bool inPass() const { return inPass_; }

    // Merges the Chinese glyphs of the system label font (see engine/render/text.h) into the
    // immediate-mode GUI's font, for windows that show Chinese text. The font atlas is rebuilt
    // before the next pass (never inside one); later calls do nothing. Off by default: the larger
    // atlas costs start-up time that only such windows need. False when the GUI is off or no
    // CJK-capable label font is installed (logged once).
    bool requestChineseGlyphs();
    // True once the GUI font holds them.
    bool hasChineseGlyphs() const { return cjkState_ == Cjk::Built; }

    void beginGui() override;
    void endGui() override;

private:
    enum class Cjk { Off, Requested, Built, Failed };
    void buildChineseGlyphs();
    void uploadFontAtlas();
    void drawImGui();
    void* context_ = nullptr;  // ImGuiContext
    bool platformInit_ = false;
    bool inPass_ = false;
    std::shared_ptr<Texture> fontTexture_;
    Cjk cjkState_ = Cjk::Off;
};

}  // namespace dt
