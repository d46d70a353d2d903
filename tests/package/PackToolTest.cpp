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

// What one run of the tool left behind. The status of -1 stands for a run that did not end with an
// exit code.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// stdoutTo: where the tool's output goes instead of a file that the result then holds.
ToolRun Tool(const std::string& args, const test::ScratchDir& dir,
             const std::string& stdoutTo = "") {
    // Runs in the same directory share these two file names. The shell truncates the files each
    // time and their contents are copied into the result, so an earlier ToolRun stays valid after
    // the next run.
    const auto out = stdoutTo.empty() ? dir / "stdout" : std::filesystem::path(stdoutTo);
    const auto err = dir / "stderr";
    // Bounded: a tool that blocks fails the test instead of hanging it.
    const std::string command = "timeout 20 " + std::string(LUMIVALE_PACK_TOOL) + " " + args +
                                " >" + out.string() + " 2>" + err.string();
    ToolRun r;
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, so the exit code has to be unpacked from it before it can
    // be compared.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // A redirected output is not read back. /dev/full, for one, would deliver zero bytes without
    // end.
    const auto o = stdoutTo.empty() ? test::ReadFile(out) : std::vector<std::uint8_t>();
    const auto e = test::ReadFile(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}

// The first newline must also be the last character: "a\n" passes, "a\nb\n" does not. Text without
// a newline fails too, because find then returns npos.
bool OneLine(const std::string& s) {
    return !s.empty() && s.find('\n') == s.size() - 1;
}

// Holds one package with at least one block of each kind the tool can extract, some packed and
// some raw. The tests compare extracted bytes with the same Pattern calls, so a change to a size
// or second argument here must be repeated there.
class PackTool : public ::testing::Test {
  protected:
    PackTool() {
        // The literal is split because a hex escape takes in as many hex digits as follow:
        // "\xEFcode" would read the c as part of the number.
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
        d.EnterSounds.push_back({".wav", test::PackedPayload(test::Pattern(300, 4))});
        d.EnterSounds.push_back({".mp3", test::RawPayload(test::Pattern(50, 5))});
        d.NamedData.push_back({"o:clock:face", 16, PayloadSource::FromBytes(test::Bytes("FACE"))});
        // Above the largest signed 32-bit number, so a colour printed as signed would come out
        // negative in the JSON.
        d.Settings.BackgroundColor = 0xFF000005;
        file_ = WritePackageToMemory(d);
        // No runtime precedes the package in this file, which is why inspect reports package_start
        // 0.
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
    // The sizes 84, 20 and, for an item, 24 pin the JSON shape: a field that is added or dropped
    // changes a count and fails here.
    EXPECT_EQ(j["trailer"].size(), 84u);
    EXPECT_EQ(j["strings"].size(), 20u);
    EXPECT_EQ(j["strings"]["Title"], "Café Ünïcode");
    // An effect string is printed as a list of byte values, so an empty one is an empty list and
    // not "".
    EXPECT_EQ(j["strings"]["Effect"], nlohmann::json::array());
    EXPECT_EQ(j["trailer"]["BackgroundColor"], 4278190085u);
    EXPECT_EQ(j["trailer"]["FileSizeSlot"], 0);
    EXPECT_EQ(j["items"][0]["Ext"], ".jpeg");
    EXPECT_EQ(j["items"][0]["LabelX"], -15);
    EXPECT_EQ(j["items"][0]["ItemEffect"], nlohmann::json::parse("[1, 2, 115]"));
    EXPECT_EQ(j["items"][0].size(), 24u);
    EXPECT_EQ(j["masks"][0]["Kind"], 1);
    // Counted from the start of the melody section: the single record of 844 bytes comes first and
    // its payload follows.
    EXPECT_EQ(j["melodies"][0]["DataOffset"], 844);
    // The size is that of the stored payload, the four bytes of FACE, and not the 16 given beside
    // the name in the fixture.
    EXPECT_EQ(j["named_data"][0],
              nlohmann::json::parse(R"({"name": "o:clock:face", "offset": 0, "size": 4})"));
    EXPECT_EQ(j["file_size"], file_.size());
    EXPECT_EQ(j["package_start"], 0);
}

TEST_F(PackTool, ExitStatusesFollowTheContract) {
    // Two kinds of damage with different statuses. Here the signature stays intact but the trailer
    // claims one byte more than the file has, which gives 4. Dropping the last byte below moves
    // the signature out of place, which gives 3.
    auto tooBig = file_;
    test::PatchTrailerI32(tooBig, 0, static_cast<std::int32_t>(tooBig.size() + 1));
    auto cut = file_;
    cut.pop_back();
    const auto big = dir_.Write("big", tooBig).string();
    const auto none = dir_.Write("none", cut).string();
    const auto s = saver_.string();
    const auto out = (dir_ / "out.bin").string();
    // Status 2 is for a command line that makes no sense, 3 for a file without a signature, 4 for
    // a file or block that cannot be read, 1 for an unknown name or a failed build. So --item x is
    // 2 because x is no number, while --item -1 and --item 1 are numbers that point at no item and
    // give 4. Names are compared with case, hence 1 for o:clock:Face.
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
        // Usage errors are exempt from the one-line rule; the other failures must keep to it.
        if (c.status != 2) {
            EXPECT_TRUE(OneLine(r.err)) << c.args << ": " << r.err;
        }
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
    // The extract, named and build cases share this output path, so one failed run that left a
    // file behind is enough to fail the check.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(PackTool, ExtractAndNamedWritePayloads) {
    // Every extraction goes to the same path. Since 2000 bytes are written first and 100 after
    // them, a tool that overwrote without truncating would leave a tail and fail the comparison.
    const auto out = dir_ / "out.bin";
    ASSERT_EQ(Tool("extract " + saver_.string() + " --item 0 -o " + out.string(), dir_).status, 0);
    EXPECT_EQ(test::ReadFile(out), test::Pattern(2000));
    ASSERT_EQ(Tool("extract " + saver_.string() + " --melody 0 -o " + out.string(), dir_).status,
              0);
    EXPECT_EQ(test::ReadFile(out), test::Pattern(100, 3));
    ASSERT_EQ(Tool("extract " + saver_.string() + " --mask 0 -o " + out.string(), dir_).status, 0);
    EXPECT_EQ(test::ReadFile(out), test::Pattern(16));
    // Enter sounds, packed or not.
    ASSERT_EQ(Tool("extract " + saver_.string() + " --sound 0 -o " + out.string(), dir_).status, 0);
    EXPECT_EQ(test::ReadFile(out), test::Pattern(300, 4));
    ASSERT_EQ(Tool("extract " + saver_.string() + " --sound 1 -o " + out.string(), dir_).status, 0);
    EXPECT_EQ(test::ReadFile(out), test::Pattern(50, 5));
    // The fixture has two enter sounds, so index 2 is the first one past the end.
    const ToolRun beyond =
        Tool("extract " + saver_.string() + " --sound 2 -o " + out.string(), dir_);
    EXPECT_EQ(beyond.status, 4);
    EXPECT_TRUE(OneLine(beyond.err)) << beyond.err;
    ASSERT_EQ(Tool("named " + saver_.string() + " o:clock:face -o " + out.string(), dir_).status,
              0);
    EXPECT_EQ(test::ReadFile(out), test::Bytes("FACE"));
}

TEST_F(PackTool, BuildMakesARunnableSaver) {
    dir_.Write("pic.bmp", test::Pattern(1000));
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool reads it.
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
    // Equal sizes show that the old package was dropped. Had the new one been appended to it, this
    // file would be longer by a whole package.
    EXPECT_EQ(std::filesystem::file_size(again), std::filesystem::file_size(out));
    const ToolRun run = Tool("inspect " + again.string(), dir_);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(nlohmann::json::parse(run.out)["items"].size(), 1u);

    // The saver is the runtime unchanged, with the package after it.
    const auto runtime = test::ReadFile(LUMIVALE_SAVER);
    const auto built = test::ReadFile(out);
    // This has to be an ASSERT: std::equal below reads runtime.size() bytes from built and would
    // run past its end if built were shorter.
    ASSERT_GT(built.size(), runtime.size());
    EXPECT_TRUE(std::equal(runtime.begin(), runtime.end(), built.begin()));
    // run describes the rebuilt file, so this also shows that its package starts right behind the
    // original runtime and not behind the first package.
    EXPECT_EQ(nlohmann::json::parse(run.out)["package_start"], runtime.size());
}

// lstat does not follow links, so the answer is about the path itself. A tool that renamed a
// finished file onto the path would have replaced the device, and this would return false. A path
// that cannot be examined also gives false.
bool IsCharacterDevice(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Outputs and inputs that are not plain files: devices and FIFOs are written through, symlinks
// followed, failures reported; nothing blocks.
TEST_F(PackTool, OutputsAndInputsThatAreNotPlainFiles) {
    // target does not exist when the link is made, so the first case must create it through a
    // dangling link.
    const auto target = dir_ / "target.bin", link = dir_ / "link.bin";
    std::filesystem::create_symlink(target, link);
    const auto fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto copied = dir_ / "copied.bin";
    dir_.Write("pic.bmp", test::Pattern(1000));
    std::ofstream(dir_ / "m.json") << R"({"items": ["pic.bmp"]})";
    const std::string s = saver_.string(), m = (dir_ / "m.json").string();
    const std::string build = "build " + m + " --runtime " + std::string(LUMIVALE_SAVER) + " -o ";
    // The order matters for target.bin: the first case fills it through the link, and the failing
    // builds at the end name it as their output and must leave it alone. /dev/full opens normally
    // and refuses each write for lack of space, so these failures appear only while writing. The
    // same failure is status 4 for extract and 1 for build.
    const struct {
        std::string args;
        int status;
        std::string message;  // in the one line on stderr; empty: nothing on stderr
        std::string stdoutTo = "";
    } cases[] = {
        {"extract " + s + " --item 0 -o " + link.string(), 0, ""},
        {"named " + s + " o:clock:face -o /dev/null", 0, ""},
        {"extract " + s + " --item 0 -o /dev/full", 4, "/dev/full: cannot be written: No space"},
        {build + "/dev/full", 1, "/dev/full: cannot be written: No space"},
        {"inspect " + s, 4, "the output could not be written: No space", "/dev/full"},
        {"inspect " + fifo.string(), 4, "not a regular file"},
        {"inspect /dev/zero", 4, "not a regular file"},
        {"build /dev/zero -o " + target.string(), 1, "/dev/zero: not a regular file"},
        {"build " + fifo.string() + " -o " + target.string(), 1, "not a regular file"},
    };
    for (const auto& c : cases) {
        const ToolRun r = Tool(c.args, dir_, c.stdoutTo);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        if (c.message.empty())
            EXPECT_EQ(r.err, "") << c.args;
        else
            EXPECT_TRUE(OneLine(r.err) && r.err.find(c.message) != std::string::npos)
                << c.args << ": " << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Still the payload from the first case, so the link was written through and the refused
    // builds did not touch the file.
    EXPECT_EQ(test::ReadFile(target), test::Pattern(2000));
    EXPECT_TRUE(IsCharacterDevice("/dev/null"));
    EXPECT_TRUE(IsCharacterDevice("/dev/full"));
    // No temporary output may remain, neither from the runs that failed nor from those that
    // succeeded.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();

    // Standard output on a pipe.
    const std::string piped = "timeout 20 " + std::string(LUMIVALE_PACK_TOOL) + " named " + s +
                              " o:clock:face -o /dev/stdout | cat >" + copied.string();
    ASSERT_EQ(std::system(("sh -c '" + piped + "'").c_str()), 0);
    EXPECT_EQ(test::ReadFile(copied), test::Bytes("FACE"));

    // A FIFO with a reader gets the bytes and stays a FIFO.
    const std::string command = "timeout 20 cat " + fifo.string() + " >" + copied.string() +
                                " & timeout 20 " + LUMIVALE_PACK_TOOL + " extract " + s +
                                " --mask 0 -o " + fifo.string() + "; wait";
    ASSERT_EQ(std::system(("sh -c '" + command + "'").c_str()), 0);
    EXPECT_EQ(test::ReadFile(copied), test::Pattern(16));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(PackTool, HelpAndTheHackDescription) {
    const ToolRun help = Tool("--help", dir_);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("lumivale-pack build MANIFEST.json"), std::string::npos);
    EXPECT_EQ(help.err, "");

    dir_.Write("pic.bmp", test::Pattern(1000));
    // The title holds characters that XML reserves and the text has two paragraphs. \r\n is a JSON
    // escape here, since a raw string leaves backslashes alone.
    std::ofstream(dir_ / "m.json") << R"({"strings": {"Title": "Sea & Sky <2>",
        "AboutText": "Waves at dusk.\r\n\r\nMade by us."}, "items": ["pic.bmp"]})";
    // The file name also supplies the name attribute and the name of the XML file written next to
    // it, seasky.xml.
    const auto out = dir_ / "seasky";
    const ToolRun r = Tool("build " + (dir_ / "m.json").string() + " --hack-xml -o " +
                               out.string() + " --runtime " + LUMIVALE_SAVER,
                           dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto xml = test::ReadFile(dir_ / "seasky.xml");
    // The whole file is compared, so spacing counts. Only the first paragraph of AboutText is
    // carried over: the text after the blank line is missing, and &, < and > are escaped.
    EXPECT_EQ(std::string(xml.begin(), xml.end()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<screensaver name=\"seasky\" _label=\"Sea &amp; Sky &lt;2&gt;\">\n"
              "  <command arg=\"-root\"/>\n"
              "  <_description>\n"
              "Waves at dusk.\n"
              "  </_description>\n"
              "</screensaver>\n");
}

}  // namespace
}  // namespace lumivale
