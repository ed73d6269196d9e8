// A bundle build whose title bundle cannot be read still takes the child from the splash to the
// title, on the build's own title scene.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.h"
#include "game/core/app.h"
#include "game/core/mgr_bundle.h"
#include "tests/game/core/broken_bundles.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

class BrokenTitleBundle : public MenusTest, public ::testing::WithParamInterface<test::BrokenCase> {
protected:
    void TearDown() override {
        MenusTest::TearDown();
        MgrBundle::SetStreamingAssetsPath(std::nullopt);
    }
};

TEST_P(BrokenTitleBundle, TheSplashStillLeadsToTheTitle) {
    // The build's packed bundles, with the title's broken.
    const auto built = MgrBundle::StreamingAssetsPath();
    const auto folder = test::freshDir("streaming") / "StreamingAssets";
    std::filesystem::copy(built, folder, std::filesystem::copy_options::recursive);
    const auto title = folder / "title.dtbundle";
    test::writeBroken(title, *Files::readBytes(built / "title.dtbundle"), GetParam().kind);
    MgrBundle::SetStreamingAssetsPath(folder);
    App::Overrides().assetType = AssetType::Bundle;

    start("Start");
    ASSERT_TRUE(runUntilScene("title", 10));
    EXPECT_NE(obj("Play"), nullptr);
    int named = 0;
    for (const std::string& line : log->all())
        if (line.find("title.dtbundle") != std::string::npos) {
            ++named;
            EXPECT_TRUE(line.ends_with("; the built-in scene \"title\" is used instead")) << line;
        }
    EXPECT_EQ(named, 1);
    const auto errors = log->texts(LogLevel::Error);
    EXPECT_TRUE(errors.empty()) << errors.front();

    // And on from there, the next scene out of its own bundle.
    stepSeconds(0.5);
    tap(obj("Play"));
    ASSERT_TRUE(runUntilScene("select", 10));
    EXPECT_TRUE(log->contains("select load over !"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BrokenTitleBundle, ::testing::ValuesIn(test::brokenBundles()),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
