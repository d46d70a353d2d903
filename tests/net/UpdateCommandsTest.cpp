// The media update's command file, what each command does against the known addresses, the
// names downloaded files get, and the list of updates kept for later runs.
#include <gtest/gtest.h>

#include <fstream>

#include "net/SafeFileName.h"
#include "net/UpdateCommands.h"
#include "net/UpdateSlots.h"
#include "net/XmlDocument.h"
#include "package/TestPackages.h"

namespace lumivale {
namespace {

// The item is written untidily on purpose: a padded upper-case command, an escaped space in the
// address, a non-item element between two items and flags in several spellings. One parse has to
// sort all of that out.
TEST(UpdateCommands, ReadsEveryFieldOfAnItem) {
    const auto commands = ParseUpdateCommands(R"(<?xml version="1.0"?>
<items>
  <item>
    <command> ADD </command>
    <url>http://127.0.0.1:9/media/Beach%20day.jpg</url>
    <caption labelposition="top-right" fontcolor="#FF0000" labelx="10" labely="20"
             fontbg="#000000" transparent="yes" antialiased="no" shadow="false"
             fontname="Serif" italic="true" bold="" fontsize="14">At the beach</caption>
    <imagesize position="random">none</imagesize>
  </item>
  <note>skipped</note>
  <item><command>delete</command><url>http://127.0.0.1:9/old.png</url></item>
</items>)");
    // The note element between the two items is passed over without ending the list. The check
    // stops the test here on a wrong count, before commands[0] and commands[1] are indexed.
    ASSERT_EQ(commands.size(), 2u);
    const TUpdateCommand& c = commands[0];
    // The text " ADD " is trimmed and lower-cased.
    EXPECT_EQ(c.Command, "add");
    EXPECT_EQ(c.Url, "http://127.0.0.1:9/media/Beach%20day.jpg");
    // The name is cut from the address as written, so %20 stays as three characters and is not
    // decoded to a space.
    EXPECT_EQ(c.FileName, "Beach%20day.jpg");
    EXPECT_EQ(c.Caption, "At the beach");
    EXPECT_EQ(c.LabelPositionText, "top-right");
    EXPECT_EQ(c.FontColorText, "#FF0000");
    EXPECT_EQ(c.LabelXText, "10");
    EXPECT_EQ(c.LabelYText, "20");
    EXPECT_EQ(c.LabelBgText, "#000000");
    EXPECT_EQ(c.FontName, "Serif");
    EXPECT_EQ(c.FontSizeText, "14");
    EXPECT_EQ(c.ImageSize, "none");
    EXPECT_EQ(c.ImagePos, "random");
    // Present flags other than "no" are false, "no" is true.
    EXPECT_FALSE(c.Transparent);
    EXPECT_TRUE(c.Antialiased);
    EXPECT_FALSE(c.Shadow);
    EXPECT_FALSE(c.Italic);
    EXPECT_FALSE(c.Bold);
    EXPECT_EQ(commands[1].Command, "delete");
    EXPECT_EQ(commands[1].FileName, "old.png");
}

// An absent attribute arrives as nullopt and counts as true, just like "no". The comparison is
// exact, so "No" already falls on the false side.
TEST(UpdateCommands, MissingOrNoFlagsAreTrue) {
    // Command files in use rely on this reading of the flags.
    EXPECT_TRUE(FlagFromAttribute(std::nullopt));
    EXPECT_TRUE(FlagFromAttribute("no"));
    EXPECT_FALSE(FlagFromAttribute("No"));
    EXPECT_FALSE(FlagFromAttribute("yes"));
    EXPECT_FALSE(FlagFromAttribute(""));
    // The caption element carries no attributes here, which shows that the parser itself passes
    // absence on as true, not only the helper called directly above.
    const auto bare = ParseUpdateCommands(
        "<items><item><command>add</command><url>http://h/a.png</url><caption>x</caption>"
        "</item></items>");
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_TRUE(bare[0].Transparent && bare[0].Antialiased && bare[0].Shadow && bare[0].Italic &&
                bare[0].Bold);
    EXPECT_EQ(bare[0].LabelPositionText, "");
}

// Two outcomes are kept apart: well-formed XML with another root gives an empty list, while text
// that cannot be parsed throws TXmlError. Root names compare with case, so "Items" does not count.
TEST(UpdateCommands, OnlyAnItemsRootGivesCommands) {
    EXPECT_TRUE(ParseUpdateCommands("<Items><item><command>add</command></item></Items>").empty());
    // An items element below another root is not searched for.
    EXPECT_TRUE(ParseUpdateCommands("<list><items><item/></items></list>").empty());
    // An unclosed document throws instead of returning the items read so far.
    EXPECT_THROW(ParseUpdateCommands("<items><item>"), TXmlError);
    EXPECT_THROW(ParseUpdateCommands("not xml"), TXmlError);
    // A DOCTYPE that declares nothing is passed over; one that could define an entity is not.
    EXPECT_THROW(ParseUpdateCommands(R"(<!DOCTYPE items [<!ENTITY x SYSTEM "file:///etc/passwd">]>
                                        <items><item><url>&x;</url></item></items>)"),
                 TXmlError);
    // The DOCTYPE only names an external DTD and has no declarations of its own, so the item after
    // it is still read.
    const auto listed = ParseUpdateCommands(
        R"(<?xml version="1.0"?><!DOCTYPE items SYSTEM "http://127.0.0.1:9/items.dtd">)"
        "<items><item><command>add</command><url>http://h/a.png</url></item></items>");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Url, "http://h/a.png");
}

TEST(UpdateCommands, FileNameIsTheLastSegment) {
    EXPECT_EQ(FileNameFromUrl("http://h/a/b/c.jpg"), "c.jpg");
    // A backslash separates segments just as a slash does.
    EXPECT_EQ(FileNameFromUrl("http://h/a\\b.png"), "b.png");
    // The query stays part of the name at this step; SafeFileName later replaces the question
    // mark.
    EXPECT_EQ(FileNameFromUrl("http://h/p.png?size=2"), "p.png?size=2");
    // An address ending in a slash gives an empty name, for which SafeFileName puts "download".
    EXPECT_EQ(FileNameFromUrl("http://h/dir/"), "");
}

// Only the verb and the address are set. The other fields keep their defaults, which the slot test
// below relies on for its flags.
TUpdateCommand Command(const char* verb, const char* url) {
    TUpdateCommand c;
    c.Command = verb;
    c.Url = url;
    return c;
}

// Apply both answers and changes what is known, so the order of these lines matters: each result
// depends on the calls before it.
TEST(KnownUpdates, CommandsAgainstTheKnownAddresses) {
    using A = TKnownUpdates::TAction;
    TKnownUpdates known;
    known.Add("http://h/Active.png", true);
    known.Add("http://h/retired.png", false);
    // The false given here does not retire the first entry either, since the delete further down
    // still gets A::Delete.
    known.Add("HTTP://H/ACTIVE.PNG", false);  // known already: not added twice
    ASSERT_EQ(known.Entries().size(), 2u);

    EXPECT_EQ(known.Apply(Command("add", "http://h/active.PNG")), A::None);
    EXPECT_EQ(known.Apply(Command("delete", "http://h/unknown.png")), A::None);
    EXPECT_EQ(known.Apply(Command("delete", "http://h/retired.png")), A::None);
    // An unknown verb does nothing and does not record the address: adding new.png below still
    // gives a download.
    EXPECT_EQ(known.Apply(Command("update", "http://h/new.png")), A::None);
    EXPECT_EQ(known.Apply(Command("delete", "http://h/ACTIVE.png")), A::Delete);
    EXPECT_EQ(known.Apply(Command("delete", "http://h/active.png")), A::None);  // once
    // A retired address is new again, and downloaded once however often it is added.
    EXPECT_EQ(known.Apply(Command("add", "http://h/active.png")), A::Download);
    EXPECT_EQ(known.Apply(Command("add", "http://h/active.png")), A::None);
    EXPECT_EQ(known.Apply(Command("add", "http://h/new.png")), A::Download);
    EXPECT_EQ(known.Apply(Command("delete", "http://h/new.png")), A::Delete);
}

TEST(SafeFileName, NamesTakenFromAddressesAreOnePlainFile) {
    struct Case {
        std::string In, Out;
    };
    // Each unwanted character becomes one underscore. Names that are empty or only dots get
    // "download" in front. A long name loses bytes from its stem, so ".jpeg" keeps its 5 bytes at
    // the end; the 41-byte extension in the last case is given up and only the stem is left.
    const Case cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"p.png?size=2&x=\"1\"", "p.png_size=2&x=_1_"},
        {"a/b\\c:d*e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"", "download"},
        {".", "download."},
        {"..", "download.."},
        {"tab\there\x01", "tab_here_"},
        {std::string(300, 'n') + ".jpeg", std::string(kMaxFileNameBytes - 5, 'n') + ".jpeg"},
        {std::string(200, 'n') + "." + std::string(40, 'e'), std::string(kMaxFileNameBytes, 'n')},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.In), c.Out) << c.In;
    // A UTF-8 character is never cut in half.
    std::string wide;
    // Each é takes two bytes, 200 in all, so an odd size after the cut would mean that half a
    // character was left.
    for (int i = 0; i < 100; ++i) wide += "\xC3\xA9";  // é
    const std::string cut = SafeFileName(wide);
    EXPECT_LE(cut.size(), kMaxFileNameBytes);
    EXPECT_EQ(cut.size() % 2, 0u);
}

// The plain name is tried first, then 0, 1 and so on in front of it. The file exists as soon as
// the call returns, which is why the second call moves on to 1pic.png.
TEST(SafeFileName, ExclusiveFilesGetACounterInFront) {
    test::ScratchDir dir;
    std::ofstream(dir / "pic.png") << "old";
    const auto first = CreateExclusiveFile(dir.Path(), "pic.png");
    const auto second = CreateExclusiveFile(dir.Path(), "pic.png");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "0pic.png");
    EXPECT_EQ(second->filename(), "1pic.png");
    EXPECT_EQ(test::ReadFile(dir / "pic.png"), test::Bytes("old"));
    // A link in the way is never followed.
    std::filesystem::create_symlink(dir / "elsewhere", dir / "link.png");
    const auto beside = CreateExclusiveFile(dir.Path(), "link.png");
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->filename(), "0link.png");
    // The link points at a file that does not exist, so opening through it would have created
    // "elsewhere".
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
    const auto unsafe = CreateExclusiveFile(dir.Path(), "../escape.png");
    ASSERT_TRUE(unsafe);
    // Whatever path the name carries, the file lands directly in the given directory.
    EXPECT_EQ(unsafe->parent_path(), dir.Path());
    // A missing directory is not created; the call reports failure.
    EXPECT_FALSE(CreateExclusiveFile(dir / "missing", "x.png"));
}

TEST(UpdateSlots, SlotsAreReusedForTheSameAddressAndRetiredIgnoringCase) {
    TRegistryKey key("Software\\Lumivale\\T\\Updates");
    TUpdateCommand a = Command("add", "http://h/a.png");
    a.Caption = "A";
    // Slots count from 0. The slot is written before the next address asks for one, so b gets 1.
    EXPECT_EQ(UpdateSlotFor(key, a.Url), 0u);
    WriteUpdateSlot(key, 0, EntryFromCommand(a, "a.png", "/d/a.png"));
    const TUpdateCommand b = Command("add", "http://h/b.png");
    EXPECT_EQ(UpdateSlotFor(key, b.Url), 1u);
    WriteUpdateSlot(key, 1, EntryFromCommand(b, "b.png", "/d/b.png"));

    EXPECT_TRUE(RetireUpdate(key, "HTTP://h/A.png"));
    EXPECT_FALSE(RetireUpdate(key, "http://h/c.png"));
    // Retiring only switches the entry off. It stays in the list with its texts, so the slots
    // after it keep their numbers.
    const auto entries = ReadUpdateList(key);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].Active);
    EXPECT_TRUE(entries[1].Active);
    EXPECT_EQ(entries[0].Caption, "A");
    EXPECT_EQ(entries[0].FullFileName, "/d/a.png");
    // The command never set these flags; their default of true survives the way through the store.
    EXPECT_TRUE(entries[0].LabelShadow && entries[0].FontBold);
    // Added again: the same slot (the address compares exactly here), a new file name.
    EXPECT_EQ(UpdateSlotFor(key, "http://h/a.png"), 0u);
    // Other case means another address here, although RetireUpdate treats the two as one. It gets
    // the next free slot, 2, and does not take over retired slot 0.
    EXPECT_EQ(UpdateSlotFor(key, "http://h/A.png"), 2u);
}

}  // namespace
}  // namespace lumivale
