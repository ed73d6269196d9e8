// Resource loads by root, JSON texts, and the asset cache's unload of what nobody uses.
#include <gtest/gtest.h>

#include <variant>

#include "engine/audio/audio.h"
#include "engine/core/resources.h"
#include "engine/render/texture.h"
#include "game/core/app.h"
#include "game/core/mgr_resource.h"
#include "tests/support/game_fixture.h"
#include "tests/support/test_assets.h"

using namespace dt;

namespace {

// The table test compares these numbers with Asset::index(), so a new or reordered alternative
// must be mirrored here. None is 0, the index a failed load reports.
enum Kind { None, TemplateKind, ClipKind, TextureKind, TextKind };  // Asset's alternatives in order

// Puts the same base name "r" under several resource folders, so the root passed to a load decides
// which file answers.
class MgrResourceTest : public dt::test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The debug model keeps the log on; the JSON test counts its lines.
        App::Overrides().exportModel = ExportModel::Debug;
        assets = std::make_unique<dt::test::TestAssets>();
        // If the sound is missing, the assertion leaves SetUp before *wav is dereferenced, and the
        // test body does not run.
        auto wav = Assets::find("Resources/Audios/bubble_click1", {".wav"});
        ASSERT_TRUE(wav);
        assets->write("Jsons/r.json", R"({"levels": 4})");
        assets->write("Prefabs/r.json", R"({"object": {"name": "R"}})");
        assets->write("Animations/r.json", R"({"frames": []})");
        assets->write("Textures/r.svg", dt::test::TestAssets::svg());
        assets->copy(*wav, "Audios/r.wav");
        // Named differently from the object in Prefabs/r.json, so a test can tell which of the two
        // files was read.
        assets->write("r.json", R"({"object": {"name": "TopLevel"}})");
        assets->write("plain.txt", "hello");
        ASSERT_TRUE(App::CheckInstance());
        res = App::GetMgrResource();
    }
    void TearDown() override {
        assets.reset();
        GameTest::TearDown();
    }
    std::unique_ptr<dt::test::TestAssets> assets;
    MgrResource* res = nullptr;
};

TEST_F(MgrResourceTest, EachRootLooksUnderItsOwnFolder) {
    struct Case {
        const char* path;
        ResourceRoot root;
        Kind kind;
    };
    // The extension alone does not settle the kind: the .json files under Jsons and Animations are
    // expected as texts, those under Prefabs and at the top level as templates.
    const Case cases[] = {
        {"r", ResourceRoot::JsonRoot, TextKind},
        {"r", ResourceRoot::PrefabRoot, TemplateKind},
        {"r", ResourceRoot::AnimationRoot, TextKind},
        {"r", ResourceRoot::TextureRoot, TextureKind},
        {"r", ResourceRoot::AudioRoot, ClipKind},
        {"r", ResourceRoot::Root, TemplateKind},     // the name unchanged: Resources/r.json
        {"Audios/r", ResourceRoot::Root, ClipKind},  // under Root the file decides
        {"Textures/r", ResourceRoot::Root, TextureKind},
        {"plain", ResourceRoot::Root, TextKind},
        {"missing", ResourceRoot::AudioRoot, None},
        {"r", static_cast<ResourceRoot>(6), None},  // outside the table
        {"r", static_cast<ResourceRoot>(-1), None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " root " + std::to_string(static_cast<int>(c.root)));
        Asset a = res->Load(c.path, c.root);
        EXPECT_EQ(a.index(), static_cast<size_t>(c.kind));
    }
    // std::get throws if the variant holds another alternative, so this line checks the kind as
    // well. The path asserted next has its folder but no extension.
    auto text = std::get<std::shared_ptr<const TextAsset>>(res->Load("r", ResourceRoot::JsonRoot));
    EXPECT_EQ(text->path, "Jsons/r");
    EXPECT_EQ(std::get<std::shared_ptr<const Template>>(res->Load("r", ResourceRoot::Root))->root["name"], "TopLevel");
    // Typed loads ask for one kind only.
    EXPECT_NE(res->Load<AudioClip>("r", ResourceRoot::AudioRoot), nullptr);
    // Prefabs/r.json exists but is no clip, so the typed load yields null.
    EXPECT_EQ(res->Load<AudioClip>("r", ResourceRoot::PrefabRoot), nullptr);
    EXPECT_NE(res->Load<Sprite>("r", ResourceRoot::TextureRoot), nullptr);
}

TEST_F(MgrResourceTest, JsonTextsAndTheirAbsence) {
    EXPECT_EQ(res->LoadJsonText("r"), std::optional<std::string>(R"({"levels": 4})"));
    EXPECT_FALSE(log->contains("this is jsons is null !"));
    EXPECT_EQ(res->LoadJsonText("missing"), std::nullopt);
    // The count adds up over the test: 1 after the missing file, 2 after the empty one.
    EXPECT_EQ(log->count("this is jsons is null !"), 1);
    // An empty text counts as none.
    assets->write("Jsons/empty.json", "");
    EXPECT_EQ(res->LoadJsonText("empty"), std::nullopt);
    EXPECT_EQ(log->count("this is jsons is null !"), 2);
}

TEST_F(MgrResourceTest, UnloadFreesOnlyWhatNobodyHolds) {
    auto tpl = res->Load<const Template>("r", ResourceRoot::PrefabRoot);
    auto clip = res->Load<AudioClip>("r", ResourceRoot::AudioRoot);
    auto tex = res->Load<Texture>("r", ResourceRoot::TextureRoot);
    // A weak pointer made from null counts as expired, so without this check the last three
    // expectations could pass with nothing loaded.
    ASSERT_TRUE(tpl && clip && tex);
    // Weak pointers watch the assets without owning them, so they expire only when the last shared
    // owner lets go.
    std::weak_ptr<const Template> wt = tpl;
    std::weak_ptr<AudioClip> wc = clip;
    std::weak_ptr<Texture> wx = tex;

    // The test's own pointers are still owners here, so this unload must leave all three assets
    // cached.
    MgrResource::UnloadUnusedAssets();
    // Held assets stay shared: the next load hands out the same one.
    EXPECT_EQ(res->Load<const Template>("r", ResourceRoot::PrefabRoot), tpl);
    EXPECT_EQ(res->Load<AudioClip>("r", ResourceRoot::AudioRoot), clip);
    EXPECT_EQ(res->Load<Texture>("r", ResourceRoot::TextureRoot), tex);

    tpl.reset();
    clip.reset();
    tex.reset();
    EXPECT_FALSE(wt.expired() || wc.expired() || wx.expired());  // the caches still hold them
    // With the test's pointers reset, the caches are the last owners, and this second unload must
    // drop all three kinds.
    MgrResource::UnloadUnusedAssets();
    EXPECT_TRUE(wt.expired());
    EXPECT_TRUE(wc.expired());
    EXPECT_TRUE(wx.expired());
}

}  // namespace
