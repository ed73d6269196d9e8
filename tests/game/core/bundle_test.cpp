// Asset bundles: the archive format and naming, and the bundle manager's cache, fetches over
// file:// and asset routines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"
#include "tests/game/core/scene_fixture.h"

using namespace dt;

// A caller that owns the asset routines it starts, as the game's components do.
class BundleCaller : public Component {
    DT_COMPONENT(BundleCaller, Component)
public:
    static void describe(TypeBuilder<BundleCaller>&) {}
};
DT_DEFINE_COMPONENT(BundleCaller)

namespace {
const std::string kApple = R"({ "object": { "name": "Apple" } })";
}

// Fixture for the manager's tests. A test starts a load with loadApple, steps frames until
// `callbacks` reaches the number it waits for, then looks at `got` and at the log. The members
// hold the state that the callback and the test body share.
class BundleTest : public test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Two assets share the name "Food/Apple" and differ in kind alone, so a typed request has
        // something to choose between and an untyped one still finds an asset.
        writeBundle(MgrBundle::BundleNameOf("Food/Apple"),
                    {{AssetKind::Template, "Food/Apple", kApple}, {AssetKind::Text, "Food/Apple", "crunchy"}});
        bundles = App::GetMgrBundle();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null manager or caller.
        ASSERT_NE(bundles, nullptr);
        caller = GameObject::create("caller")->addComponent<BundleCaller>();
    }
    // Starts the immediate (or background) form for "Food/Apple" and counts the callbacks.
    template <class T = BundleAsset> void loadApple(bool unloadAfter, bool background = false) {
        // The callback writes into the fixture through `this`. `got` shares ownership of the
        // asset, which lets a test look at it after its bundle has left the cache. It holds the
        // base type, so a test that asked for a template has to cast it back.
        auto cb = [this](std::shared_ptr<T> a) {
            ++callbacks;
            got = a;
        };
        const std::string b = MgrBundle::BundleNameOf("Food/Apple");
        // The routine runs on `caller`, not on the manager. That ties the callback to the caller's
        // life, which the destroyed-caller test depends on.
        caller->startRoutine(background ? bundles->LoadAssetRoutineA<T>(b, "Food/Apple", cb, unloadAfter)
                                        : bundles->LoadAssetRoutineB<T>(b, "Food/Apple", cb, unloadAfter));
    }
    // Counts fetches by the line logged for each finished load, "Food2FApple load over !". A
    // request answered from the cache adds no such line, so an unchanged count shows that nothing
    // was fetched.
    int fetches() const { return log->count(MgrBundle::BundleNameOf("Food/Apple") + " load over !"); }

    MgrBundle* bundles = nullptr;
    BundleCaller* caller = nullptr;
    int callbacks = 0;
    std::shared_ptr<BundleAsset> got;
};

TEST(BundleFormat, NamesAreTheEscapedAssetNameWithoutPercentSigns) {
    for (std::string name : {"Food/Apple", "e_1", "Lock/NumLock View", "Ä~x-y.z", "a%b"}) {
        SCOPED_TRACE(name);
        std::string expected = Web::escape(name);
        std::erase(expected, '%');
        EXPECT_EQ(AssetBundle::bundleNameFor(name), expected);
    }
    // The loop derives its expectation from Web::escape and would follow any change there. This
    // literal pins one result: the slash becomes %2F, and without the percent sign that leaves 2F.
    EXPECT_EQ(AssetBundle::bundleNameFor("Food/Apple"), "Food2FApple");
}

TEST(BundleFormat, BytesThatAreNoArchiveAreRefusedWithTheirSource) {
    // The third string opens with the signature of a zip's local header, so looking at the first
    // four bytes is not enough to refuse it; the rest of an archive has to be missed.
    for (std::string bytes : {std::string(), std::string("not a zip at all"), std::string("PK\3\4 truncated")}) {
        std::string err;
        std::vector<uint8_t> v(bytes.begin(), bytes.end());
        EXPECT_EQ(AssetBundle::fromBytes(v, "x.dtbundle", &err), nullptr);
        EXPECT_TRUE(err.starts_with("x.dtbundle: ")) << err;
    }
    EXPECT_EQ(AssetBundle::loadedCount(), 0u);
}

TEST(BundleFormat, AnEntryWhoseHeaderLiesAboutItsSizeIsRefusedWithTheRealFault) {
    // The uncompressed size sits in the local header (offset 22) and the central one (24).
    auto withClaimedSize = [](uint32_t claimed) {
        // Packs a true entry of 300 bytes, then overwrites the size in both headers with the same
        // false value. Since the two agree, comparing them with each other cannot reveal the lie.
        auto bytes = AssetBundle::pack({{AssetBundle::entryName(AssetKind::Scene, "e_1"), std::string(300, '{')}});
        std::vector<uint8_t> v = *bytes;
        auto put32 = [&](size_t at) {
            // Zip fields are little-endian, lowest byte first: 5000 is 0x1388 and is stored as 88
            // 13 00 00.
            for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(claimed >> (8 * i));
        };
        put32(22);
        for (size_t i = 0; i + 4 <= v.size(); ++i)
            if (v[i] == 'P' && v[i + 1] == 'K' && v[i + 2] == 1 && v[i + 3] == 2) put32(i + 24);
        return v;
    };
    struct Case {
        uint32_t claimed;
        std::string fault;
    };
    // One claim for each way to be wrong. The first is above the limit for an entry and is refused
    // for the claim itself. 5000 is allowed but the data ends at 300, and 100 is passed while data
    // is still coming.
    const std::vector<Case> cases = {
        {0xFFFFFFF0u,
         "x.dtbundle: entry \"scene/e_1\": its header claims 4294967280 bytes, more than the 67108864 an entry may "
         "hold"},
        {5000, "x.dtbundle: entry \"scene/e_1\": holds 300 of the 5000 bytes its header claims"},
        {100, "x.dtbundle: entry \"scene/e_1\": holds more than the 100 bytes its header claims"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.claimed);
        std::string err;
        EXPECT_EQ(AssetBundle::fromBytes(withClaimedSize(c.claimed), "x.dtbundle", &err), nullptr);
        EXPECT_EQ(err, c.fault);
    }
    EXPECT_EQ(AssetBundle::loadedCount(), 0u);
}

namespace {
void put16(std::vector<uint8_t>& v, uint16_t x) {
    for (int i = 0; i < 2; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
// The reverse of put32. The cast comes before the shift so that a top byte of 0x80 or more does
// not land in the sign bit of an int. The caller must make sure that four bytes exist from `at`
// on.
uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
    uint32_t x = 0;
    for (int i = 0; i < 4; ++i) x |= static_cast<uint32_t>(v[at + i]) << (8 * i);
    return x;
}

// An archive of `copies` entries "binary/zNN", each the one entry of `single` (a packed bundle
// of one entry named "binary/z00"): the same compressed bytes under 40 names make a small file
// that unpacks to 40 times as much.
std::vector<uint8_t> repeatEntry(const std::vector<uint8_t>& single, int copies) {
    // All the values come from the local header at the front of `single`, so that archive must
    // carry its checksum and sizes there and not in a descriptor behind the data.
    const uint16_t method = static_cast<uint16_t>(single[8] | single[9] << 8);
    const uint32_t crc = get32(single, 14), packed = get32(single, 18), unpacked = get32(single, 22);
    const size_t nameLen = single[26] | single[27] << 8, extraLen = single[28] | single[29] << 8;
    // With the ten-byte name "binary/z00" and no extra field, the packed data would start at 30 +
    // 10 = 40.
    const auto data = single.begin() + static_cast<std::ptrdiff_t>(30 + nameLen + extraLen);
    std::vector<uint8_t> out, central;
    for (int i = 0; i < copies; ++i) {
        const std::string n = "binary/z" + std::to_string(i / 10) + std::to_string(i % 10);
        const char* name = n.c_str();
        // Taken before anything is appended for this entry, because the central record has to
        // point at the first byte of the entry's local header.
        const auto offset = static_cast<uint32_t>(out.size());
        // The two headers share most of their fields in the same order, so one pass writes both.
        // The central one adds a version in front and, after the lengths, a block that ends with
        // the offset.
        for (auto* v : {&out, &central}) {
            put32(*v, v == &out ? 0x04034b50u : 0x02014b50u);
            if (v == &central) put16(*v, 20);  // made by
            put16(*v, 20);                     // needed
            put16(*v, 0);                      // flags
            put16(*v, method);
            put32(*v, 0);  // time and date
            put32(*v, crc);
            put32(*v, packed);
            put32(*v, unpacked);
            put16(*v, static_cast<uint16_t>(std::strlen(name)));
            put16(*v, 0);  // extra
            if (v == &central) {
                // Comment length, disk number and internal attributes take two bytes each and the
                // external attributes four, which makes ten zero bytes: four fields here and one
                // more below.
                for (int k = 0; k < 4; ++k) put16(*v, 0);  // comment, disk, attributes
                put16(*v, 0);
                put32(*v, offset);
            }
            v->insert(v->end(), name, name + std::strlen(name));
        }
        out.insert(out.end(), data, data + packed);
    }
    // Has to be read before the central records are appended, since the end record stores where
    // they begin.
    const auto centralAt = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054b50u);
    put32(out, 0);  // disks
    // The count is stored twice, once for this disk and once for the whole archive. A single-disk
    // archive has the same number in both.
    put16(out, static_cast<uint16_t>(copies));
    put16(out, static_cast<uint16_t>(copies));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, centralAt);
    put16(out, 0);
    return out;
}
}  // namespace

TEST(BundleFormat, ABundleUnpackingToMoreThanItMayHoldIsRefusedBeforeAnythingIsUnpacked) {
    // 60 << 20 is 62914560 bytes, just under the limit of 67108864, and zeros pack into very
    // little. One such entry fits while two do not.
    const std::string sixty(60u << 20, '\0');
    auto single = AssetBundle::pack({{"binary/z00", sixty}});
    ASSERT_TRUE(single);
    // One entry of 60 MB is within what a bundle may hold.
    auto one = AssetBundle::fromBytes(*single, "one.dtbundle");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->loadAsset("z00")->data().size(), sixty.size());
    // Lets go of the good bundle before the refusals, as it would otherwise still be counted by
    // the loadedCount check further down.
    one.reset();

    // Forty of them: a file of about 2.4 MB that would unpack to 2.4 GB.
    const auto bomb = repeatEntry(*single, 40);
    ASSERT_LT(bomb.size(), 3u << 20);
    std::string err;
    EXPECT_EQ(AssetBundle::fromBytes(bomb, "bomb.dtbundle", &err), nullptr);
    // The sum passes the limit at the second entry, 2 x 62914560 = 125829120, so the message names
    // "z01" and not the last of the forty.
    EXPECT_EQ(err,
              "bomb.dtbundle: its entries claim more than the 67108864 bytes a bundle may unpack to (125829120 by "
              "entry \"binary/z01\")");
    EXPECT_EQ(AssetBundle::loadedCount(), 0u);
    // One entry rebuilt the same way reads: what refuses forty is their size, not the crafting.
    EXPECT_NE(AssetBundle::fromBytes(repeatEntry(*single, 1), "copy.dtbundle"), nullptr);
}

TEST(BundleFormat, OnlyARegularFileIsReadAndNothingWaitsOnAPipeOrADevice) {
    const auto dir = test::freshDir("bundle_files");
    const auto fifo = dir / "fifo.dtbundle";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);  // no writer: a plain open waits
    std::filesystem::create_directory(dir / "folder.dtbundle");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.dtbundle");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is read.
    std::ofstream(dir / "file.dtbundle", std::ios::binary) << "bytes";
    struct Case {
        std::string file, fault;
    };
    for (const Case& c : {Case{"fifo.dtbundle", "a pipe, not an asset bundle file"},
                          Case{"folder.dtbundle", "a folder, not an asset bundle file"},
                          Case{"zero.dtbundle", "a device, not an asset bundle file"},
                          Case{"none.dtbundle", "cannot open it: No such file or directory"}}) {
        SCOPED_TRACE(c.file);
        std::string err;
        EXPECT_FALSE(AssetBundle::readFile(dir / c.file, c.file, &err));
        EXPECT_EQ(err, c.file + ": " + c.fault);
    }
    auto bytes = AssetBundle::readFile(dir / "file.dtbundle", "file.dtbundle");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "bytes");
}

TEST(BundleFormat, AssetsKeepTheirKindAndUnloadingWithObjectsEmptiesThem) {
    // The binary asset starts with a zero byte. Its length is given explicitly because a string
    // made from the bare literal would end there and be empty.
    auto bytes = AssetBundle::pack({{AssetBundle::entryName(AssetKind::Scene, "e_1"), "{}"},
                                    {AssetBundle::entryName(AssetKind::Binary, "e_1"), std::string("\0\1", 2)}});
    ASSERT_TRUE(bytes);
    auto b = AssetBundle::fromBytes(*bytes, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->loadAsset("e_1")->kind(), AssetKind::Scene);  // scene before binary
    EXPECT_EQ(b->loadAsset<BinaryAsset>("e_1")->data(), std::string("\0\1", 2));
    EXPECT_EQ(b->loadAsset<TemplateAsset>("e_1"), nullptr);
    EXPECT_EQ(AssetBundle::findScene("e_1")->first, "{}");

    // Shared ownership keeps the asset object alive past the unload. What unload(true) takes away
    // is its content, so a holder sees an empty asset marked as unloaded and not a dangling
    // pointer.
    auto kept = b->loadAsset("e_1");
    b->unload(true);
    EXPECT_TRUE(kept->unloaded());
    EXPECT_TRUE(kept->data().empty());
    EXPECT_FALSE(AssetBundle::findScene("e_1"));
    EXPECT_EQ(b->loadAsset("e_1"), nullptr);
}

TEST_F(BundleTest, ACachedBundleCallsBackInTheStartingFrameWithoutFetching) {
    loadApple(false);
    ASSERT_TRUE(stepUntil([&] { return callbacks == 1; }));
    EXPECT_EQ(fetches(), 1);
    EXPECT_TRUE(bundles->IsBundleLoaded("Food2FApple"));

    loadApple<TemplateAsset>(false);  // immediate form: within the call
    EXPECT_EQ(callbacks, 2);
    ASSERT_NE(std::dynamic_pointer_cast<TemplateAsset>(got), nullptr);
    EXPECT_EQ(std::static_pointer_cast<TemplateAsset>(got)->templ()->root["name"], "Apple");

    loadApple(false, true);  // background form: a frame later
    EXPECT_EQ(callbacks, 2);
    step();
    EXPECT_EQ(callbacks, 3);
    EXPECT_EQ(fetches(), 1);
}

TEST_F(BundleTest, UnloadAfterTakingMakesTheNextAssetFetchAgainAndKeepsWhatWasLoaded) {
    loadApple(true);
    ASSERT_TRUE(stepUntil([&] { return callbacks == 1; }));
    EXPECT_FALSE(bundles->IsBundleLoaded("Food2FApple"));
    // Kept aside because the second callback replaces `got`. The check below needs the first
    // asset, which must survive its bundle being unloaded twice.
    auto first = got;
    loadApple(true, true);
    ASSERT_TRUE(stepUntil([&] { return callbacks == 2; }));
    EXPECT_EQ(fetches(), 2);
    EXPECT_FALSE(first->unloaded());
    EXPECT_EQ(AssetBundle::loadedCount(), 0u);
}

TEST_F(BundleTest, TwoFetchesOfOneBundleShareOneLoadedBundle) {
    // Neither load has been stepped yet, so the second request arrives while the first fetch is
    // under way and has to join it. Both callbacks still come, from one fetch.
    loadApple(false);
    loadApple(false, true);
    EXPECT_EQ(bundles->fetchingCount(), 1u);
    ASSERT_TRUE(stepUntil([&] { return callbacks == 2; }));
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(AssetBundle::loadedCount(), 1u);
    EXPECT_EQ(bundles->fetchingCount(), 0u);
}

TEST_F(BundleTest, UnloadAllWithObjectsEmptiesTheCacheAndWhatCameFromIt) {
    loadApple(false);
    ASSERT_TRUE(stepUntil([&] { return callbacks == 1; }));
    bundles->UnloadBundle("no such bundle", true);  // nothing happens
    EXPECT_TRUE(bundles->IsBundleLoaded("Food2FApple"));
    bundles->UnloadAll(true);
    EXPECT_TRUE(bundles->_Bundles.empty());
    EXPECT_TRUE(got->unloaded());
    EXPECT_EQ(AssetBundle::loadedCount(), 0u);
}

TEST_F(BundleTest, MissingOrBadBundlesAndMissingAssetsGiveNoCallback) {
    writeFile(streamingPath("Broken"), "this is no archive");
    struct Case {
        std::string bundle, asset, logged;
    };
    // No such file, a file that is no archive, and a good bundle without the wanted asset. The
    // last has an empty `logged`, meaning that no error is expected at all.
    for (const Case& c : {Case{"Nothing", "Nothing", "Nothing : "}, Case{"Broken", "Broken", "Broken : "},
                          Case{"Food2FApple", "Food/Pear", ""}}) {
        SCOPED_TRACE(c.bundle);
        log->clear();
        caller->startRoutine(bundles->LoadAsset(
            c.bundle, c.asset, [&](auto) { ++callbacks; }, true));
        // With no callback to wait for, the test gives the routine a fixed ten frames to finish.
        step(10);
        EXPECT_EQ(callbacks, 0);
        EXPECT_FALSE(bundles->IsBundleLoaded(c.bundle));  // unload-after also on a missing asset
        auto errors = log->texts(LogLevel::Error);
        if (c.logged.empty()) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_TRUE(errors[0].starts_with(c.logged)) << errors[0];
        }
    }
}

TEST_F(BundleTest, ADestroyedCallerIsNeverCalledBack) {
    loadApple(false, true);
    destroyImmediate(caller->gameObject());
    step(10);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(bundles->IsBundleLoaded("Food2FApple"));  // the fetch on the manager went on
}

TEST_F(BundleTest, WriteBundleFileWritesOnlyWhatTheArrayHoldsAndNeverOverwrites) {
    const std::vector<uint8_t> bytes{1, 2, 3, 4};
    const auto dir = test::freshDir("written");
    struct Case {
        std::string file;
        int32_t count;
        bool written;
    };
    // The array holds four bytes: 2 and 4 are within it, 5 is past its end and -1 is no count. The
    // refused counts must not leave even an empty file.
    for (const Case& c :
         {Case{"part", 2, true}, Case{"all", 4, true}, Case{"too_many", 5, false}, Case{"negative", -1, false}}) {
        SCOPED_TRACE(c.file);
        const auto path = (dir / c.file).string();
        MgrBundle::WriteBundleFile(path, bytes, c.count);
        auto read = Files::readBytes(path);
        EXPECT_EQ(read.has_value(), c.written);
        if (read) {
            EXPECT_EQ(*read, std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.count));
        }
    }
    // "part" already holds two bytes. Offering all four must leave it at two, which proves that
    // the first file stayed.
    MgrBundle::WriteBundleFile((dir / "part").string(), bytes, 4);
    EXPECT_TRUE(log->contains("file is exists ! path: " + (dir / "part").string()));
    EXPECT_EQ(Files::readBytes(dir / "part")->size(), 2u);
    // Nothing but the written files: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
}
