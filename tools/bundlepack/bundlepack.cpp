// Packs the asset bundles of the bundle asset source.
//
//   dt_bundlepack <out folder> <assets folder>
//
// Every scene <assets>/Scenes/<name>.json becomes <out>/<name><ext> holding the scene <name>
// (the interstitial "Loading" is always taken from the build and is not packed); every object
// template <assets>/Resources/Prefabs/<path>.json becomes <out>/<bundle name of path><ext>
// holding the template <path>. A bundle whose bytes did not change is left alone; bundle files
// in <out> that no asset makes any more are removed. Exit status 1 on any error.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/core/asset_bundle.h"
#include "engine/core/files.h"

namespace fs = std::filesystem;
using dt::AssetBundle;
using dt::AssetKind;

namespace {

bool failed = false;

void fail(const std::string& what) {
    std::fprintf(stderr, "dt_bundlepack: %s\n", what.c_str());
    failed = true;
}

// Relative path without extension, with '/' separators.
std::string assetName(const fs::path& file, const fs::path& base) {
    fs::path rel = fs::relative(file, base);
    rel.replace_extension();
    return rel.generic_string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dt_bundlepack <out folder> <assets folder>\n");
        return 2;
    }
    const fs::path out = argv[1], assets = argv[2];
    // bundle file name -> (kind, asset name, source file)
    struct Job {
        AssetKind kind;
        std::string asset;
        fs::path file;
    };
    std::map<std::string, Job> jobs;
    auto add = [&](AssetKind kind, const fs::path& file, const fs::path& base) {
        std::string asset = assetName(file, base);
        std::string bundle = AssetBundle::bundleNameFor(asset) + std::string(AssetBundle::kExtension);
        if (jobs.contains(bundle) && jobs[bundle].kind == kind) {
            fail(file.string() + ": its bundle name " + bundle + " is taken by " + jobs[bundle].file.string());
            return;
        }
        // A scene and a template of one name would share a file: the scene wins, the template
        // is still reachable from the resource folders.
        if (jobs.contains(bundle) && kind == AssetKind::Template) return;
        jobs[bundle] = {kind, asset, file};
    };
    std::error_code ec;
    if (fs::is_directory(assets / "Scenes", ec))
        for (auto& e : fs::directory_iterator(assets / "Scenes"))
            if (e.path().extension() == ".json" && e.path().stem() != "Loading")
                add(AssetKind::Scene, e.path(), assets / "Scenes");
    const fs::path prefabs = assets / "Resources" / "Prefabs";
    if (fs::is_directory(prefabs, ec))
        for (auto& e : fs::recursive_directory_iterator(prefabs))
            if (e.is_regular_file() && e.path().extension() == ".json") add(AssetKind::Template, e.path(), prefabs);

    fs::create_directories(out, ec);
    size_t written = 0;
    for (auto& [bundle, job] : jobs) {
        auto text = dt::Files::readText(job.file);
        if (!text) {
            fail(job.file.string() + ": cannot read");
            continue;
        }
        std::string err;
        auto bytes = AssetBundle::pack({{AssetBundle::entryName(job.kind, job.asset), *text}}, &err);
        if (!bytes) {
            fail(bundle + ": " + err);
            continue;
        }
        const fs::path target = out / bundle;
        if (auto old = dt::Files::readBytes(target); old && *old == *bytes) continue;
        if (!dt::Files::writeAtomic(target, *bytes, &err)) {
            fail(target.string() + ": " + err);
            continue;
        }
        ++written;
    }
    for (auto& e : fs::directory_iterator(out, ec))
        if (e.path().extension() == AssetBundle::kExtension && !jobs.contains(e.path().filename().string()))
            fs::remove(e.path(), ec);
    std::printf("dt_bundlepack: %zu bundles in %s (%zu written)\n", jobs.size(), out.string().c_str(), written);
    return failed ? 1 : 0;
}
