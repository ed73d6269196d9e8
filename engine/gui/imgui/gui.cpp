/*
 * Draws component overlays and the immediate-mode GUI through SDL's renderer, over whatever the
 * cameras have already drawn. Quads go to the renderer at once, while ImGui's windows are gathered
 * between beginGui and endGui and drawn when the pass closes. The ImGui context belongs to
 * GuiSystem, and the methods that drive it make it current first, because ImGui works on one
 * global current context. The font atlas travels as a raw Texture pointer inside ImGui's texture
 * id, which the draw step casts back, so the shared pointer in GuiSystem has to keep that texture
 * alive.
 */
#include "engine/gui/gui.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/render.h"
#include "engine/render/text.h"
#include "engine/render/texture.h"

namespace dt {

namespace {
// The constructor sets this and the destructor clears it only while it still names the dying
// object, so destroying an older system leaves a newer one registered.
GuiSystem* g_gui = nullptr;

// Clamping comes first so that out-of-range colours saturate instead of wrapping: 1.5 gives 255,
// and 0.5 gives 127.5, which rounds to 128.
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

ImGuiContext* ctx(void* p) { return static_cast<ImGuiContext*>(p); }
}  // namespace

// Flips the rectangle into SDL's top-left origin: with an output height of 720, a rectangle at y
// 100 with height 50 spans rows 570 to 620. An empty or negative size draws nothing.
void gui::drawTexture(const Rect& screenRect, const Texture* tex, Color tint) {
    RenderSystem* rs = RenderSystem::get();
    if (!rs || !rs->sdlRenderer() || screenRect.w <= 0 || screenRect.h <= 0) return;
    SDL_Renderer* r = rs->sdlRenderer();
    float H = static_cast<float>(rs->height());
    float x0 = screenRect.x, x1 = screenRect.x + screenRect.w;
    float top = H - (screenRect.y + screenRect.h), bottom = H - screenRect.y;
    SDL_Color c{byte(tint.r), byte(tint.g), byte(tint.b), byte(tint.a)};
    SDL_Vertex v[4] = {
        {{x0, top}, c, {0, 0}}, {{x1, top}, c, {1, 0}}, {{x1, bottom}, c, {1, 1}}, {{x0, bottom}, c, {0, 1}}};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_Texture* t = tex ? tex->deviceTexture(r) : nullptr;
    // A null device texture would make SDL draw a plain tinted quad, so a texture that yields none
    // is skipped; only a null `tex` asks for the plain colour.
    if (tex && !t) return;
    // A clip rectangle is renderer state that outlasts a draw call, so it is lifted before the
    // quad is drawn.
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(r, t, v, 4, idx, 6);
    rs->drewOver();
}

// Without the imgui option the context stays null, which the other methods test to skip their
// ImGui work. A context that was current before is put back at the end.
GuiSystem::GuiSystem(GuiOptions options) {
    g_gui = this;
    if (!options.imgui) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* c = ImGui::CreateContext();
    context_ = c;
    ImGui::SetCurrentContext(c);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no layout file beside the executable
    io.LogFilename = nullptr;
    io.BackendRendererName = "dinotrek";
    // Lets ImGui split large lists by vertex offset, so 16-bit indices can serve more than 65536
    // vertices; drawImGui must therefore honour VtxOffset.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    uploadFontAtlas();
    RenderSystem* rs = RenderSystem::get();
    if (rs && rs->sdlWindow()) platformInit_ = ImGui_ImplSDL2_InitForSDLRenderer(rs->sdlWindow());
    if (previous) ImGui::SetCurrentContext(previous);
}

// Works on the current context, so callers select it first. Fetching the pixels builds the atlas
// if needed, and the id must be set again after each upload because the Texture object is new.
void GuiSystem::uploadFontAtlas() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    fontTexture_ = Texture::fromPixels(w, h, pixels, "GUI font");
    io.Fonts->SetTexID(static_cast<ImTextureID>(const_cast<Texture*>(fontTexture_.get())));
}

// Only moves the state from Off to Requested; beginGui does the building. Failed is final, so the
// warning is not repeated, and a true result can mean requested as well as built.
bool GuiSystem::requestChineseGlyphs() {
    if (!context_ || cjkState_ == Cjk::Failed) return false;
    if (cjkState_ == Cjk::Off) {
        std::shared_ptr<Font> label = Font::system(13);
        if (!label || !label->hasGlyph(U'\u4E2D')) {  // 中
            Log::warning(
                "GUI: no Chinese-capable font is installed (fonts-wqy-microhei or fonts-noto-cjk); Chinese shows as "
                "'?'");
            cjkState_ = Cjk::Failed;
            return false;
        }
        cjkState_ = Cjk::Requested;
    }
    return true;
}

// Called outside a frame of the immediate-mode GUI, whose atlas is locked between NewFrame and
// Render.
void GuiSystem::buildChineseGlyphs() {
    ImGuiIO& io = ImGui::GetIO();
    // Merge mode adds glyphs to the font before it in the atlas, so one has to exist already.
    if (io.Fonts->Fonts.empty()) io.Fonts->AddFontDefault();
    ImFontConfig cfg;
    cfg.MergeMode = true;
    cfg.OversampleH = 1;  // a larger atlas for no visible gain at console sizes
    cfg.PixelSnapH = true;
    ImFont* merged = io.Fonts->AddFontFromFileTTF(Font::systemFontPath().c_str(), 13.0f, &cfg,
                                                  io.Fonts->GetGlyphRangesChineseSimplifiedCommon());
    if (!merged || !io.Fonts->Build()) {
        Log::error("GUI: could not add the Chinese glyphs of \"" + Font::systemFontPath() + "\"");
        // Drops the partly filled atlas and returns to the default font, so the GUI still has
        // usable text after a failure.
        io.Fonts->Clear();
        io.Fonts->AddFontDefault();
        cjkState_ = Cjk::Failed;
    } else {
        cjkState_ = Cjk::Built;
    }
    // Needed on both paths, since either one has changed the atlas that the old texture was made
    // from.
    uploadFontAtlas();
}

GuiSystem::~GuiSystem() {
    if (g_gui == this) g_gui = nullptr;
    if (!context_) return;
    ImGui::SetCurrentContext(ctx(context_));
    // The platform backend keeps its data in the current context, so it shuts down before that
    // context is destroyed.
    if (platformInit_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(ctx(context_));
    context_ = nullptr;
}

GuiSystem* GuiSystem::get() { return g_gui; }

// The event is forwarded even when the result is false; the result only tells whether ImGui
// currently claims that kind of input. Window events and other kinds are never claimed.
bool GuiSystem::processEvent(const SDL_Event& e) {
    if (!context_) return false;
    ImGui::SetCurrentContext(ctx(context_));
    if (platformInit_) ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL: return wantsMouse();
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: return wantsKeyboard();
        default: return false;
    }
}

// Reads the flag only while this system's context is current, as GetIO would otherwise describe
// another context or none.
bool GuiSystem::wantsMouse() const {
    return context_ && ImGui::GetCurrentContext() == ctx(context_) && ImGui::GetIO().WantCaptureMouse;
}
bool GuiSystem::wantsKeyboard() const {
    return context_ && ImGui::GetCurrentContext() == ctx(context_) && ImGui::GetIO().WantCaptureKeyboard;
}

void GuiSystem::beginGui() {
    inPass_ = true;
    if (!context_) return;
    ImGui::SetCurrentContext(ctx(context_));
    // Has to come before NewFrame, which locks the atlas.
    if (cjkState_ == Cjk::Requested) buildChineseGlyphs();
    ImGuiIO& io = ImGui::GetIO();
    RenderSystem* rs = RenderSystem::get();
    if (platformInit_) {
        ImGui_ImplSDL2_NewFrame();
    } else {
        // With no platform backend running, nothing else fills in the display size.
        io.DisplaySize = ImVec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
        io.DisplayFramebufferScale = ImVec2(1, 1);
    }
    (void)rs;
    float dt = Time::unscaledDeltaTime();
    // ImGui requires a positive time step, so a zero or negative frame time becomes a sixtieth of
    // a second.
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    ImGui::NewFrame();
}

void GuiSystem::endGui() {
    if (context_) {
        ImGui::SetCurrentContext(ctx(context_));
        // Render closes the frame opened by NewFrame and produces the draw data that drawImGui
        // reads.
        ImGui::Render();
        drawImGui();
    }
    inPass_ = false;
}

void GuiSystem::drawImGui() {
    RenderSystem* rs = RenderSystem::get();
    ImDrawData* data = ImGui::GetDrawData();
    if (!rs || !rs->sdlRenderer() || !data || data->CmdListsCount == 0) return;
    SDL_Renderer* r = rs->sdlRenderer();
    rs->drewOver();
    // Draw lists are in window units; the output may have more pixels (high-density displays).
    ImVec2 scale = data->FramebufferScale;
    if (scale.x <= 0 || scale.y <= 0) scale = ImVec2(1, 1);
    // SDL now multiplies coordinates and clip rectangles: at scale 2, a vertex at x 100 lands on
    // pixel 200.
    SDL_RenderSetScale(r, scale.x, scale.y);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    ImVec2 origin = data->DisplayPos;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const ImDrawVert* vtx = list->VtxBuffer.Data;
        const ImDrawIdx* idx = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // ImDrawCallback_ResetRenderState is a marker value, not a callable function.
                // Callback commands carry no triangles, hence the continue.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            // With a display origin of x 100, a clip range of 150 to 250 becomes 50 to 150.
            float cx0 = cmd.ClipRect.x - origin.x, cy0 = cmd.ClipRect.y - origin.y;
            float cx1 = cmd.ClipRect.z - origin.x, cy1 = cmd.ClipRect.w - origin.y;
            if (cx1 <= cx0 || cy1 <= cy0) continue;
            SDL_Rect clip{static_cast<int>(cx0), static_cast<int>(cy0), static_cast<int>(cx1 - cx0),
                          static_cast<int>(cy1 - cy0)};
            SDL_RenderSetClipRect(r, &clip);
            const Texture* tex = static_cast<const Texture*>(cmd.GetTexID());
            SDL_Texture* t = tex ? tex->deviceTexture(r) : nullptr;
            const ImDrawVert* v = vtx + cmd.VtxOffset;
            // Indices count from VtxOffset, so the bound is what remains of the list: 1000
            // vertices with offset 600 leave 400.
            int vertexCount = list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset);
            // Vertices sit at their display position; shift by the draw data's origin.
            static_assert(sizeof(ImDrawIdx) == 2 || sizeof(ImDrawIdx) == 4);
            if (origin.x != 0 || origin.y != 0) {
                // Static so its storage is reused between commands; SDL copies the vertices during
                // the call below.
                static ImVector<ImDrawVert> moved;
                moved.resize(vertexCount);
                for (int i = 0; i < vertexCount; ++i) {
                    moved[i] = v[i];
                    moved[i].pos.x -= origin.x;
                    moved[i].pos.y -= origin.y;
                }
                v = moved.Data;
            }
            // The strides let SDL read position, colour and texture coordinates straight from
            // ImGui's interleaved vertices.
            SDL_RenderGeometryRaw(r, t, &v->pos.x, sizeof(ImDrawVert), reinterpret_cast<const SDL_Color*>(&v->col),
                                  sizeof(ImDrawVert), &v->uv.x, sizeof(ImDrawVert), vertexCount, idx + cmd.IdxOffset,
                                  static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }
    // Clip and scale would otherwise carry over into whatever is drawn next.
    SDL_RenderSetClipRect(r, nullptr);
    SDL_RenderSetScale(r, 1, 1);
}

}  // namespace dt
