// The popup's icon: the stock picture for each Icon value and the custom icon
// decisions for Icon 6, on the simulated desktop's files and registry value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"
#include "thread_state_of.h"
#include "popup/icons.h"
#include "stacking_support.h"

namespace nubelo {
namespace {

// Shows popups on a simulated desktop and checks which picture ApplyIcon gives them and how large
// the image becomes. ShowIcon writes the Icon value into the thread's state, applies it to a new
// window and returns the picture's name; IconRect then reads the same window, so it needs an
// earlier ShowIcon. The tests for Icon 6 vary the installation path and the files in the folder
// below it, and rely on the path that a thread's state carries from one popup to the next. Narrow
// keeps one byte of each character, which suits the ASCII names used here.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

const std::u16string kInstall = u"C:\\Apps\\Install\\";
// What the code under test should arrive at by appending its own sub-folders to kInstall, whose
// trailing backslash is needed for the two to match.
const std::u16string kFolder = u"C:\\Apps\\Install\\Pivane\\Lumar\\Icon\\";

class IconTest : public ::testing::Test {
protected:
    // Must stay declared before thread, whose initializer calls it: members are built in the order
    // of their declaration.
    sim::World world;
    sim::Thread& thread = world.AddThread();

    // A new window on the thread, its icon chosen for the value: the name of
    // the picture it shows.
    std::string ShowIcon(int16_t icon, sim::Thread* on = nullptr) {
        sim::Thread& t = on ? *on : thread;
        PopupWindow* window = t.Toolkit().CreatePopupWindow(std::make_shared<testing::SilentEvents>());
        // The value travels through the thread's state, which ApplyIcon receives, so it has to be
        // set before that call.
        StateOf(t)->request.Icon = icon;
        ApplyIcon(*window, t.Desktop(), *StateOf(t));
        last = static_cast<sim::SimPopupWindow*>(window);
        return Narrow(sim::PictureName(last->ControlOf(Control::Icon).picture));
    }
    TwipsRect IconRect() const { return last->ControlOf(Control::Icon).rect; }

    // The window of the latest ShowIcon, null until the first one.
    sim::SimPopupWindow* last = nullptr;
};

TEST_F(IconTest, StockValuesPickTheirKeyAndOthersKeepTheDefault) {
    world.SetInstallationPath(kInstall);
    // A usable custom icon is in place, so a value that wrongly took the path of Icon 6 would show
    // it instead of the expected picture.
    world.Files().AddFile(kFolder, {.name = u"custom.ico", .icon = true});
    // Icon 6 is left out because it has tests of its own. Values on both sides of the stock range
    // and the ends of int16_t keep the design picture.
    const struct {
        int16_t icon;
        const char* picture;
        int pixels;
    } table[] = {
        {1, "stock:Critical", 48},   {2, "stock:Exclamation", 48}, {3, "stock:Information", 48},
        {4, "stock:Question", 48},   {5, "stock:GuardBlock", 48},  {7, "stock:RSSFeeds", 48},
        {8, "stock:Close", 48},      {9, "stock:Chat", 16},        {0, "design:icon", 16},
        {-1, "design:icon", 16},     {10, "design:icon", 16},      {12, "design:icon", 16},
        {99, "design:icon", 16},     {-32768, "design:icon", 16},  {32767, "design:icon", 16},
    };
    for (const auto& row : table) {
        EXPECT_EQ(ShowIcon(row.icon), row.picture) << "Icon " << row.icon;
        // At 15 twips a pixel, 48 pixels give 720 twips and 16 give 240; left and top stay at 30
        // and 120 in either case.
        EXPECT_EQ(IconRect(), (TwipsRect{30, 120, row.pixels * 15.0, row.pixels * 15.0}))
            << "Icon " << row.icon << ": the image takes its picture's size and keeps its place";
    }
    EXPECT_EQ(thread.Counters().registryReads, 0u) << "only Icon 6 reads the registry";
    EXPECT_EQ(thread.Counters().folderListings, 0u) << "only Icon 6 lists a folder";
    EXPECT_TRUE(StateOf(thread)->LastInstallationPath.empty());
}

TEST_F(IconTest, StockPictureFollowsTheScreenScale) {
    // 1440 twips an inch divided by 10 give the 144. The same 48-pixel picture would be 720 wide
    // at 15 twips a pixel.
    world.SetTwipsPerPixel(10, 10);  // 144 pixels per inch
    ShowIcon(3);
    EXPECT_EQ(IconRect().width, 480) << "48 pixels of 10 twips";
}

TEST_F(IconTest, CustomIconFolderFixtures) {
    using sim::FileEntry;
    struct Case {
        const char* name;
        std::vector<FileEntry> files;
        const char* expected;  // "custom" or the stock picture
    };
    // The first listed file alone decides: a text file in front of a good icon already leads to
    // the stock picture. Hidden files, system files and sub-folders do not count as listed, so an
    // icon behind them is still first.
    const Case cases[] = {
        {"first file an icon in lower case", {{.name = u"brand.ico", .icon = true}}, "custom"},
        {"first file an icon in mixed case", {{.name = u"Brand.iCo", .icon = true}}, "custom"},
        {"a text file listed before an icon",
         {{.name = u"readme.txt"}, {.name = u"brand.ico", .icon = true}}, "stock:Mail"},
        {"hidden and system files are not listed",
         {{.name = u"desktop.ini", .hidden = true}, {.name = u"x.sys", .system = true},
          {.name = u"brand.ico", .icon = true}}, "custom"},
        {"a sub-folder is not listed", {{.name = u"old.ico", .folder = true}, {.name = u"brand.ico", .icon = true}},
         "custom"},
        {"an empty folder", {}, "stock:Mail"},
        {"a name shorter than the ending", {{.name = u"ico", .icon = true}}, "stock:Mail"},
        {"an icon ending that is not the last", {{.name = u"brand.ico.txt", .icon = true}}, "stock:Mail"},
        {"an .ico file that is not an icon", {{.name = u"fake.ico"}}, "stock:Mail"},
        {"a truncated or oversized icon the loader rejects", {{.name = u"cut.ico", .icon = false}}, "stock:Mail"},
    };
    world.SetInstallationPath(kInstall);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the folder clears the previous case's files. Adding it again by itself matters
        // for the case without files, which needs a folder that exists and is empty.
        world.Files().RemoveFolder(kFolder);
        world.Files().AddFolder(kFolder);
        for (const FileEntry& f : c.files) world.Files().AddFile(kFolder, f);
        const std::string shown = ShowIcon(6);
        if (std::string(c.expected) == "custom") {
            // In the cases that expect a custom icon, the icon is the last file given, after those
            // that must be passed over.
            EXPECT_EQ(shown, Narrow(kFolder + c.files.back().name)) << "the file is loaded by its full path";
            EXPECT_EQ(IconRect().width, 32 * 15) << "the image takes the custom picture's size";
        } else {
            EXPECT_EQ(shown, c.expected);
        }
        // The path is remembered even when the folder yields no usable icon.
        EXPECT_EQ(StateOf(thread)->LastInstallationPath, kInstall);
    }
}

TEST_F(IconTest, CustomIconMissingFolders) {
    world.SetInstallationPath(kInstall);
    EXPECT_EQ(ShowIcon(6), "stock:Mail") << "no folder at all";

    // The icon folder's name taken by a file.
    world.Files().AddFile(u"C:\\Apps\\Install\\Pivane\\Lumar", {.name = u"Icon", .icon = true});
    EXPECT_EQ(ShowIcon(6), "stock:Mail") << "a file where the folder should be";

    // The path without its trailing backslash runs into the sub-folder's name.
    world.SetInstallationPath(u"C:\\Apps\\Install");
    // The icon lies where a repaired path would find it, so the stock picture proves that no
    // backslash is added.
    world.Files().AddFile(kFolder, {.name = u"brand.ico", .icon = true});
    EXPECT_EQ(ShowIcon(6), "stock:Mail");
    world.Files().AddFile(u"C:\\Apps\\InstallPivane\\Lumar\\Icon", {.name = u"joined.ico", .icon = true});
    EXPECT_EQ(ShowIcon(6), "C:\\Apps\\InstallPivane\\Lumar\\Icon\\joined.ico")
        << "the joined name is used as it stands";
}

TEST_F(IconTest, NoValueOnAFreshThreadLooksInTheRelativeFolder) {
    // No installation path is set, so the sub-folders are looked up relative to the current
    // folder, and the picture's name stays relative too.
    world.Files().SetCurrentFolder(u"D:\\Host\\");
    world.Files().AddFile(u"D:\\Host\\Pivane\\Lumar\\Icon", {.name = u"relative.ico", .icon = true});
    EXPECT_EQ(ShowIcon(6), "Pivane\\Lumar\\Icon\\relative.ico");
    EXPECT_TRUE(StateOf(thread)->LastInstallationPath.empty());
    EXPECT_EQ(thread.Counters().registryReads, 1u);
}

TEST_F(IconTest, EarlierPathIsKeptAfterTheValueIsRemoved) {
    world.SetInstallationPath(kInstall);
    world.Files().AddFile(kFolder, {.name = u"brand.ico", .icon = true});
    ASSERT_EQ(ShowIcon(6), Narrow(kFolder) + "brand.ico");

    world.SetInstallationPath(std::nullopt);
    EXPECT_EQ(ShowIcon(6), Narrow(kFolder) + "brand.ico") << "the thread's earlier path still finds it";
    EXPECT_EQ(StateOf(thread)->LastInstallationPath, kInstall);
    // One read for each of the two popups, the second of which found no value and left the earlier
    // path in place.
    EXPECT_EQ(thread.Counters().registryReads, 2u) << "the value is read afresh for every popup";

    // The new thread belongs to the same process, which shows that the earlier path is kept per
    // thread and not per process.
    sim::Thread& other = world.AddThread(thread.process());
    EXPECT_EQ(ShowIcon(6, &other), "stock:Mail") << "another thread has no earlier path";

    world.SetInstallationPath(u"E:\\Moved\\");
    world.Files().AddFile(u"E:\\Moved\\Pivane\\Lumar\\Icon", {.name = u"moved.ico", .icon = true});
    EXPECT_EQ(ShowIcon(6), "E:\\Moved\\Pivane\\Lumar\\Icon\\moved.ico") << "a new value takes over";
}

TEST_F(IconTest, LongInstallationPathIsUsedWhole) {
    // 3,004 characters, far beyond the classic Windows limit of 260, so a fixed buffer of that
    // size would cut it.
    const std::u16string deep = u"C:\\" + std::u16string(3000, u'd') + u"\\";
    world.SetInstallationPath(deep);
    world.Files().AddFile(deep + u"Pivane\\Lumar\\Icon", {.name = u"brand.ico", .icon = true});
    EXPECT_EQ(ShowIcon(6), Narrow(deep) + "Pivane\\Lumar\\Icon\\brand.ico");
}

TEST(IconEnding, IgnoresCaseAndSurroundingBlanks) {
    // Spaces around the name are ignored but a tab is not. The name of four spaces is as long as
    // the ending, yet nothing is left of it once they are ignored.
    const std::pair<std::u16string, bool> names[] = {
        {u"a.ico", true},   {u"a.ICO", true},  {u"a.IcO", true},   {u"  a.ico  ", true}, {u".ico", true},
        {u"a.icon", false}, {u"a.ic", false},  {u"aico", false},   {u"", false},         {u"    ", false},
        {u"a.ico\t", false},
    };
    for (const auto& [name, expected] : names) {
        EXPECT_EQ(HasIconEnding(name), expected) << '"' << Narrow(name) << '"';
    }
}

}  // namespace
}  // namespace nubelo
