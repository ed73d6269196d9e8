// Pictures, sprites, atlases, label text and screenshots.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/files.h"
#include "engine/core/loader.h"
#include "engine/core/log.h"
#include "engine/render/text.h"
#include "tests/engine/render/render_fixture.h"

using namespace dt;
using dt::test::kHalvesSvg;
using dt::test::near;

namespace {
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlack = Color::black();

}  // namespace

// The underscore keeps the fixture's name apart from the engine's Assets, which the atlas test
// below calls.
class Assets_ : public dt::test::RenderTest {};

TEST_F(Assets_, SvgSpritesRasteriseAtTheAskedSizeAndKeepTheirWorldSize) {
    writeAsset("Sprites/halves.svg", kHalvesSvg);
    auto own = Sprites::load("Sprites/halves", {.pixelsPerUnit = 20});
    ASSERT_TRUE(own);
    // The picture is 40 x 20 pixels of its own, so 20 pixels per unit make it 40 / 20 = 2 units
    // wide.
    EXPECT_EQ(own->texture()->width(), 40);
    EXPECT_NEAR(own->size().x, 2, 1e-4f);
    EXPECT_EQ(own->name(), "halves");
    EXPECT_EQ(own->key(), "Sprites/halves");
    EXPECT_TRUE(near(own->texture()->pixel(5, 5), kRed));
    EXPECT_TRUE(near(own->texture()->pixel(35, 5), kGreen));

    // Asking for a width changes only the raster: the height follows in proportion, to 80, while
    // the world size still comes from the picture's own 40 pixels. Taken from the raster it would
    // be 160 / 20 = 8 units.
    auto sharp = Sprites::load("Sprites/halves", {.pixelsPerUnit = 20, .width = 160});
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->texture()->width(), 160);
    EXPECT_EQ(sharp->texture()->height(), 80);
    EXPECT_NEAR(sharp->size().x, 2, 1e-4f);
    EXPECT_NEAR(sharp->size().y, 1, 1e-4f);
    // The wider load in between has not replaced the first sprite, so sprites of one key but
    // different options live side by side.
    EXPECT_EQ(Sprites::load("Sprites/halves", {.pixelsPerUnit = 20}), own);  // shared

    // Drawn: 2 x 1 units at the centre, red left of it and green right.
    addCamera();
    // At 10 pixels a unit around the screen's centre (40, 30) the sprite covers x 30..50 and y
    // 25..35, so the last check, at y 37, lies just above it.
    GameObject::create("s")->addComponent<SpriteRenderer>()->sprite = sharp;
    step();
    EXPECT_TRUE(near(pixel(35, 30), kRed));
    EXPECT_TRUE(near(pixel(45, 30), kGreen));
    EXPECT_TRUE(near(pixel(40, 37), kBlack));
}

// An SVG is drawn from a raster of the size it covers on screen, whatever size it was loaded at,
// so its edges stay sharp; a new steady size gets its own raster.
TEST_F(Assets_, SvgPicturesAreDrawnFromARasterOfTheirDrawnSize) {
    writeAsset("Sprites/halves.svg", kHalvesSvg);
    // Loaded at 4 x 2 pixels; drawn 2 x 1 units = 20 x 10 pixels, then twice that.
    auto tiny = Sprites::load("Sprites/halves", {.pixelsPerUnit = 20, .width = 4});
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->texture()->width(), 4);
    addCamera();
    GameObject* g = GameObject::create("s");
    g->addComponent<SpriteRenderer>()->sprite = tiny;
    for (float scale : {1.0f, 2.0f}) {
        g->transform().setLocalScale({scale, scale, 1});
        // The second frame gives the new size time to count as steady before the pixels are read.
        step(2);
        int half = static_cast<int>(10 * scale);  // pixels either side of the middle
        // Every column is checked, up to the two that meet in the middle (39 red, 40 green). Four
        // texels stretched over 20 or 40 pixels would blend there.
        for (int x = 40 - half; x < 40 + half; ++x)
            EXPECT_TRUE(near(pixel(x, 30), x < 40 ? kRed : kGreen)) << "scale " << scale << ", x " << x;
    }
}

TEST_F(Assets_, BadOrMissingPicturesGiveNoSpriteAndOneLine) {
    // The text starts as a PNG file does, but nothing valid follows. The hex escape ends before
    // the P, which is not a hex digit.
    writeAsset("Sprites/broken.png", "\x89PNG not really");
    writeAsset("Sprites/empty.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect)");
    for (const char* key : {"Sprites/broken", "Sprites/empty"}) {
        log->clear();
        EXPECT_FALSE(Sprites::load(key)) << key;
        EXPECT_EQ(log->entries().size(), 1u) << key;
        // Dropping 8 characters removes "Sprites/" and leaves the bare file name.
        EXPECT_TRUE(log->contains(std::string(key).substr(8))) << key;  // names the file
    }
    log->clear();
    // A key that finds no file, or one that climbs out with "..", gives null without a line; only
    // a file that is there but cannot be read is logged. The caller has to report a missing one,
    // as the scene fields do in the next test.
    EXPECT_FALSE(Sprites::load("Sprites/nothing"));
    EXPECT_FALSE(Sprites::load("../outside"));
    EXPECT_TRUE(log->entries().empty());
    uint8_t junk[3] = {1, 2, 3};
    EXPECT_FALSE(Texture::fromBytes(junk, sizeof junk, "download x"));
    EXPECT_EQ(log->count("download x"), 1);
}

TEST_F(Assets_, SceneFieldsLoadSpritesAndNameWhatIsMissing) {
    writeAsset("Sprites/halves.svg", kHalvesSvg);
    writeAsset("Sprites/broken.png", "nope");
    // The sprite fields come in both forms, an object with options and a bare key. Each field type
    // gets one good, one missing and one broken picture.
    auto tpl = Resources::templateFromText("Prefabs/Thing", R"({"object": {"name": "thing", "components": [
        {"type": "SpriteRenderer", "fields": {"sprite": {"sprite": "Sprites/halves", "pixelsPerUnit": 40, "pivot": [0, 0]},
                                                "sortingLayer": "Front", "orderInLayer": 3, "color": "#00ff0080"}},
        {"type": "SpriteRenderer", "fields": {"sprite": "Sprites/missing"}},
        {"type": "SpriteRenderer", "fields": {"sprite": "Sprites/broken"}},
        {"type": "LineRenderer", "fields": {"texture": "Sprites/halves"}},
        {"type": "LineRenderer", "fields": {"texture": "Sprites/absent"}},
        {"type": "LineRenderer", "fields": {"texture": "Sprites/broken"}}]}})",
                                           "thing.json");
    ASSERT_TRUE(tpl);
    registerRenderComponents();
    GameObject* g = instantiate(*tpl);
    // A picture that cannot be loaded leaves its field empty and the object is still made, unlike
    // a bad mesh, which stops the whole object.
    ASSERT_TRUE(g);
    auto rs = g->getComponents<SpriteRenderer>();
    ASSERT_EQ(rs.size(), 3u);
    ASSERT_TRUE(rs[0]->sprite);
    // 40 pixels at 40 per unit are 1 unit.
    EXPECT_NEAR(rs[0]->sprite->size().x, 1, 1e-4f);
    EXPECT_EQ(rs[0]->sprite->pivot(), (Vec2{0, 0}));
    EXPECT_EQ(rs[0]->sortingLayerOrder(), SortingLayers::order("Front"));
    EXPECT_EQ(rs[0]->orderInLayer, 3);
    // The alpha byte 80 is hexadecimal: 128 / 255 = 0.502.
    EXPECT_NEAR(rs[0]->color.a, 0.5f, 0.01f);
    EXPECT_FALSE(rs[1]->sprite);
    EXPECT_FALSE(rs[2]->sprite);
    EXPECT_EQ(log->count("Sprites/missing"), 1);
    // Textures likewise: a missing one named once, a broken one by its own line only.
    auto lines = g->getComponents<LineRenderer>();
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_TRUE(lines[0]->texture);
    EXPECT_EQ(lines[0]->texture->width(), 40);
    EXPECT_FALSE(lines[1]->texture);
    EXPECT_FALSE(lines[2]->texture);
    EXPECT_EQ(log->count("no texture \"Sprites/absent\""), 1);
    EXPECT_EQ(log->count("no texture"), 1);
    // One line from the sprite field and one from the texture field, both for the same file.
    EXPECT_EQ(log->count("broken"), 2);

    json out;
    // Writing gives back the key and options the sprite was loaded with, so a saved field can load
    // the same sprite again.
    FieldCodec<std::shared_ptr<Sprite>>::write(rs[0]->sprite, out);
    EXPECT_EQ(out["sprite"], "Sprites/halves");
    EXPECT_EQ(out["pixelsPerUnit"], 40);
}

TEST_F(Assets_, SceneFieldsCarryMeshesAndRefuseBadOnes) {
    registerRenderComponents();
    auto good = Resources::templateFromText("Prefabs/Hill", R"({"object": {"name": "hill", "components": [
        {"type": "MeshRenderer", "fields": {"mesh": {"name": "hill", "positions": [[-1, -1], [1, -1], [0, 1]],
                                                      "colors": ["#00ff00", "#00ff00", "#00ff00"], "indices": [0, 1, 2]}}}]}})",
                                            "hill.json");
    ASSERT_TRUE(good);
    GameObject* g = instantiate(*good);
    ASSERT_TRUE(g);
    auto* m = g->getComponent<MeshRenderer>();
    ASSERT_TRUE(m->mesh);
    EXPECT_EQ(m->mesh->positions.size(), 3u);
    addCamera();
    step();
    // This pixel is near world (0, -0.5), where the triangle is 1.5 units wide, so it lies well
    // inside.
    EXPECT_TRUE(near(pixel(40, 25), kGreen));

    // Each case breaks one rule: an index of 3 with only vertices 0..2, two indices where
    // triangles need threes, a position that is a string, and an array in place of the object. The
    // second member is text the error must contain.
    struct Case {
        const char* mesh;
        const char* why;
    } cases[] = {
        {R"({"positions": [[0, 0], [1, 0], [0, 1]], "indices": [0, 1, 3]})", "indices[2]"},
        {R"({"positions": [[0, 0], [1, 0], [0, 1]], "indices": [0, 1]})", "whole number of triangles"},
        {R"({"positions": [[0, 0], "up"], "indices": []})", "positions[1]"},
        {R"([1, 2])", "expected a mesh"},
    };
    for (auto& c : cases) {
        log->clear();
        auto bad = Resources::templateFromText(
            "Prefabs/Bad",
            std::string(R"({"object": {"name": "bad", "components": [{"type": "MeshRenderer", "fields": {"mesh": )") +
                c.mesh + "}}]}}",
            "bad.json");
        // The JSON is well formed, so the template loads; the mesh is refused only when an object
        // is made from it.
        ASSERT_TRUE(bad);
        EXPECT_FALSE(instantiate(*bad)) << c.mesh;
        EXPECT_EQ(log->entries().size(), 1u) << c.mesh;
        EXPECT_TRUE(log->contains(c.why)) << c.mesh;
        EXPECT_TRUE(log->contains("bad.json")) << c.mesh;
    }
}

TEST_F(Assets_, AtlasesListSpritesInNameOrderOverEveryRoot) {
    for (const char* n : {"walk_2", "walk_10", "walk_1"})
        writeAsset(std::string("Atlases/dino/") + n + ".svg", kHalvesSvg);
    writeAsset("Atlases/dino/readme.txt", "not a sprite");
    // A second root holds the same atlas folder with one more picture, so the atlas must gather
    // its sprites from both.
    auto second = dt::test::freshDir("second");
    std::filesystem::create_directories(second / "Resources/Atlases/dino");
    std::ofstream(second / "Resources/Atlases/dino/jump.svg") << kHalvesSvg;
    Assets::setRoots({assets, second});

    auto a = SpriteAtlas::load("dino");
    ASSERT_TRUE(a);
    // The order compares characters, not numbers: walk_10 comes before walk_2 because "1" sorts
    // before "2". The text file is not listed.
    EXPECT_EQ(a->spriteNames(), (std::vector<std::string>{"jump", "walk_1", "walk_10", "walk_2"}));
    auto s = a->sprite("walk_10");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->key(), "dino:walk_10");
    // The "atlas:sprite" key that an atlas sprite reports is also one that Sprites::load accepts.
    EXPECT_EQ(Sprites::load("dino:jump")->name(), "jump");
    EXPECT_FALSE(a->sprite("run"));
    EXPECT_FALSE(SpriteAtlas::load("cat"));
}

TEST_F(Assets_, UnusedPicturesAreFreed) {
    writeAsset("Sprites/halves.svg", kHalvesSvg);
    // Counts are compared with this start value, since other textures may already be alive.
    size_t before = Texture::liveCount();
    {
        // The inner scope ends the last hold on the sprite; until then unloadUnused must leave its
        // texture alone.
        auto s = Sprites::load("Sprites/halves");
        ASSERT_TRUE(s);
        Textures::unloadUnused();
        EXPECT_EQ(Texture::liveCount(), before + 1);  // still held
    }
    Textures::unloadUnused();
    EXPECT_EQ(Texture::liveCount(), before);
    EXPECT_EQ(Textures::cached(), 0u);

    // A texture asked for again by its path is the one loaded; once freed, the path is looked
    // for again and finds what the file holds now.
    {
        auto t = Textures::load("Sprites/halves");
        ASSERT_TRUE(t);
        EXPECT_EQ(Textures::load("Sprites/halves"), t);
        EXPECT_EQ(t->width(), 40);
    }
    Textures::unloadUnused();
    EXPECT_EQ(Texture::liveCount(), before);
    // The file is rewritten only after the cached texture is gone, so a width of 16 instead of 40
    // shows that it was read anew.
    writeAsset("Sprites/halves.svg",
               R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="8"><rect width="16" height="8"/></svg>)");
    auto again = Textures::load("Sprites/halves");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->width(), 16);
}

TEST_F(Assets_, LabelsDrawChineseWithTheSystemFont) {
    ASSERT_FALSE(Font::systemFontPath().empty());
    auto font = Font::system(24);
    ASSERT_TRUE(font);
    // DejaVu fonts have no Chinese glyphs, so this check is skipped for them. The checks below
    // look at widths and painted pixels, not at which glyphs were drawn.
    if (font->path().find("DejaVu") == std::string::npos) {
        EXPECT_TRUE(font->hasGlyph(U'恐'));
    }
    EXPECT_TRUE(font->hasGlyph(U'A'));
    EXPECT_GT(font->measure("恐龙乐园").x, font->measure("恐").x);
    EXPECT_FALSE(Text::texture("", 24));

    auto t = Text::texture("恐龙乐园", 24, kGreen);
    ASSERT_TRUE(t);
    EXPECT_EQ(Text::texture("恐龙乐园", 24, kGreen), t);  // cached by text, size and colour
    EXPECT_NE(Text::texture("恐龙乐园", 24, kRed), t);
    EXPECT_GT(t->opaqueTexels(), 100u);
    // A counter label makes a new picture each frame: the cache drops the unheld ones.
    for (int i = 0; i < 1000; ++i) Text::texture(std::to_string(i), 12);
    EXPECT_LT(Text::cached(), 300u);
    EXPECT_EQ(Text::texture("恐龙乐园", 24, kGreen), t);  // still held, still shared

    addCamera();
    // 10 texels per unit match the camera's 10 pixels per unit, so the label is drawn at its own
    // size.
    GameObject::create("label")->addComponent<SpriteRenderer>()->sprite = Sprite::fromTexture(t, {0.5f, 0.5f}, 10);
    step();
    int green = 0;
    auto f = render->lastFrame();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) green += f->pixel(x, y).g > 0.5f;
    EXPECT_GT(green, 40);
}

TEST_F(Assets_, ScreenshotsAreWrittenWholeOrNotAtAll) {
    auto dir = dt::test::freshDir("shots");
    EXPECT_FALSE(render->screenshot((dir / "early.png").string()));  // nothing drawn yet
    EXPECT_EQ(log->count("no frame"), 1);

    addCamera()->backgroundColor = kGreen;
    addBox("red", kRed, -2, 0);
    step();
    auto file = dir / "shot.png";
    ASSERT_TRUE(render->screenshot(file.string()));
    auto back = Texture::fromFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), kW);
    EXPECT_EQ(back->height(), kH);
    // Pictures count rows from the top and the screen from the bottom, so screen y 30 is row 60 -
    // 1 - 30 = 29.
    EXPECT_TRUE(near(back->pixel(20, kH - 1 - 30), kRed));
    EXPECT_TRUE(near(back->pixel(70, 5), kGreen));

    // A target that cannot be written: one line, the earlier file untouched, no leftovers.
    auto blocked = dir / "blocked";
    // A folder that already has the target's name makes the write fail whatever the user's
    // permissions are.
    std::filesystem::create_directories(blocked / "x.png");
    log->clear();
    EXPECT_FALSE(render->screenshot((blocked / "x.png").string()));
    EXPECT_EQ(log->entries().size(), 1u);
    size_t files = 0;
    // Only shot.png may count here: the blocked folder is not a regular file, and the refused
    // early.png must not have been created.
    for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
    EXPECT_TRUE(Texture::fromFile(file));
}
