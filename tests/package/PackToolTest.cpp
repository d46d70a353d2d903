// The command-line contract of lumivale-pack: exit statuses, one-line messages, the JSON shape.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "package/TestPackages.h"

namespace lumivale {
namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun Tool(const std::string& args, const test::ScratchDir& dir) {
    const auto out = dir / "stdout", err = dir / "stderr";
    const std::string command =
        std::string(LUMIVALE_PACK_TOOL) + " " + args + " >" + out.string() + " 2>" + err.string();
    ToolRun r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const auto o = test::ReadFile(out), e = test::ReadFile(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}

bool OneLine(const std::string& s) {
    return !s.empty() && s.find('\n') == s.size() - 1;
}

class PackTool : public ::testing::Test {
  protected:
    PackTool() {
        PackageDescription d = test::EmptyDescription(
            "Caf\xE9 \xDCn\xEF"
            "code");
        TImgData item;
        item.Ext = ".jpeg";
        item.LabelX = -15;
        item.ItemEffect = std::string("\x01\x02\x73", 3);
        d.Items.push_back({item, test::PackedPayload(test::Pattern(2000))});
        d.Masks.push_back({1, test::RawPayload(test::Pattern(16))});
        d.Melodies.push_back({TImgData{}, test::PackedPayload(test::Pattern(100, 3))});
        d.NamedData.push_back({"o:clock:face", 16, PayloadSource::FromBytes(test::Bytes("FACE"))});
        d.Settings.BackgroundColor = 0xFF000005;
        file_ = WritePackageToMemory(d);
        saver_ = dir_.Write("saver", file_);
    }
    test::ScratchDir dir_;
    std::vector<std::uint8_t> file_;
    std::filesystem::path saver_;
};

TEST_F(PackTool, InspectPrintsThePackageAsJson) {
    const ToolRun r = Tool("inspect " + saver_.string(), dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["signature"], true);
    EXPECT_EQ(j["trailer"].size(), 84u);
    EXPECT_EQ(j["strings"].size(), 20u);
    EXPECT_EQ(j["strings"]["Title"], "Café Ünïcode");
    EXPECT_EQ(j["strings"]["Effect"], nlohmann::json::array());
    EXPECT_EQ(j["trailer"]["BackgroundColor"], 4278190085u);
    EXPECT_EQ(j["trailer"]["FileSizeSlot"], 0);
    EXPECT_EQ(j["items"][0]["Ext"], ".jpeg");
    EXPECT_EQ(j["items"][0]["LabelX"], -15);
    EXPECT_EQ(j["items"][0]["ItemEffect"], nlohmann::json::parse("[1, 2, 115]"));
    EXPECT_EQ(j["items"][0].size(), 24u);
    EXPECT_EQ(j["masks"][0]["Kind"], 1);
    EXPECT_EQ(j["melodies"][0]["DataOffset"], 844);
    EXPECT_EQ(j["named_data"][0],
              nlohmann::json::parse(R"({"name": "o:clock:face", "offset": 0, "size": 4})"));
    EXPECT_EQ(j["file_size"], file_.size());
    EXPECT_EQ(j["package_start"], 0);
}

TEST_F(PackTool, ExitStatusesFollowTheContract) {
    auto tooBig = file_;
    test::PatchTrailerI32(tooBig, 0, static_cast<std::int32_t>(tooBig.size() + 1));
    auto cut = file_;
    cut.pop_back();
    const auto big = dir_.Write("big", tooBig).string();
    const auto none = dir_.Write("none", cut).string();
    const auto s = saver_.string();
    const auto out = (dir_ / "out.bin").string();
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"inspect " + none, 3},
        {"inspect " + big, 4},
        {"inspect " + (dir_ / "absent").string(), 4},
        {"inspect", 2},
        {"frobnicate " + s, 2},
        {"extract " + s + " --item 1 -o " + out, 4},
        {"extract " + s + " --item -1 -o " + out, 4},
        {"extract " + s + " --item x -o " + out, 2},
        {"extract " + none + " --item 0 -o " + out, 3},
        {"extract " + big + " --item 0 -o " + out, 4},
        {"named " + s + " o:clock:Face -o " + out, 1},
        {"named " + none + " o:clock:face -o " + out, 3},
        {"build " + (dir_ / "absent.json").string() + " -o " + out, 1},
    };
    for (const auto& c : cases) {
        const ToolRun r = Tool(c.args, dir_);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        if (c.status != 2) {
            EXPECT_TRUE(OneLine(r.err)) << c.args << ": " << r.err;
        }
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(PackTool, ExtractAndNamedWritePayloads) {
    const auto out = dir_ / "out.bin";
    ASSERT_EQ(Tool("extract " + saver_.string() + " --item 0 -o " + out.string(), dir_).status, 0);
    EXPECT_EQ(test::ReadFile(out), test::Pattern(2000));
    ASSERT_EQ(Tool("extract " + saver_.string() + " --melody 0 -o " + out.string(), dir_).status,
              0);
    EXPECT_EQ(test::ReadFile(out), test::Pattern(100, 3));
    ASSERT_EQ(Tool("extract " + saver_.string() + " --mask 0 -o " + out.string(), dir_).status, 0);
    EXPECT_EQ(test::ReadFile(out), test::Pattern(16));
    ASSERT_EQ(Tool("named " + saver_.string() + " o:clock:face -o " + out.string(), dir_).status,
              0);
    EXPECT_EQ(test::ReadFile(out), test::Bytes("FACE"));
}

TEST_F(PackTool, BuildMakesARunnableSaver) {
    dir_.Write("pic.bmp", test::Pattern(1000));
    std::ofstream(dir_ / "m.json") << R"({"strings": {"Title": "Built"}, "items": ["pic.bmp"]})";
    const auto out = dir_ / "built";
    const ToolRun r = Tool("build " + (dir_ / "m.json").string() + " -o " + out.string() +
                               " --runtime " + LUMIVALE_SAVER,
                           dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // Rebuilding over the built saver replaces its package instead of stacking a second one.
    const auto again = dir_ / "again";
    ASSERT_EQ(Tool("build " + (dir_ / "m.json").string() + " -o " + again.string() + " --runtime " +
                       out.string(),
                   dir_)
                  .status,
              0);
    EXPECT_EQ(std::filesystem::file_size(again), std::filesystem::file_size(out));
    const ToolRun run = Tool("inspect " + again.string(), dir_);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(nlohmann::json::parse(run.out)["items"].size(), 1u);

    // The saver is the runtime unchanged, with the package after it.
    const auto runtime = test::ReadFile(LUMIVALE_SAVER);
    const auto built = test::ReadFile(out);
    ASSERT_GT(built.size(), runtime.size());
    EXPECT_TRUE(std::equal(runtime.begin(), runtime.end(), built.begin()));
    EXPECT_EQ(nlohmann::json::parse(run.out)["package_start"], runtime.size());
}

}  // namespace
}  // namespace lumivale
