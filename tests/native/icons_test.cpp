// The popup's icon: the stock picture for each Icon value and the custom icon
// decisions for Icon 6, over a small in-memory folder and registry value.
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <vector>

#include "popup/icons.h"

namespace nubelo {
namespace {

class NamedPicture : public Picture {
public:
    NamedPicture(std::string name, int size) : name_(std::move(name)), size_(size) {}
    int WidthPixels() const override { return size_; }
    int HeightPixels() const override { return size_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    int size_;
};

std::string NameOf(const PictureRef& picture) {
    auto named = std::dynamic_pointer_cast<const NamedPicture>(picture);
    return named ? named->name() : "(none)";
}

// Just the window's icon image and its image list.
class IconWindow : public PopupWindow {
public:
    PictureRef icon = std::make_shared<NamedPicture>("default", 16);
    std::vector<std::string> stockLookups;

    WindowHandle Handle() override { return 1; }
    void SetTitle(const std::u16string&) override {}
    void SetBackColor(uint32_t) override {}
    double Left() override { return 0; }
    double Top() override { return 0; }
    double Width() override { return 5160; }
    double Height() override { return 1230; }
    void SetLeft(double) override {}
    void SetTop(double) override {}
    void SetWidth(double) override {}
    void SetHeight(double) override {}
    void Show() override {}
    void BringToTop() override {}
    void MakeTopmost() override {}
    void MakeLayered(uint8_t) override {}
    void SetTimer(TimerId, uint64_t, bool) override {}
    void Close() override {}
    TwipsRect ControlRect(Control) override { return {}; }
    void SetControlRect(Control, const TwipsRect&) override {}
    void SetControlVisible(Control, bool) override {}
    void SetLabelText(Control, const std::u16string&) override {}
    void SetLabelColor(Control, uint32_t) override {}
    void SetPicture(Control image, PictureRef picture) override {
        if (image == Control::Icon) icon = std::move(picture);
    }
    PictureRef StockPicture(const std::string& key) override {
        stockLookups.push_back(key);
        return std::make_shared<NamedPicture>(key, key == "Chat" ? 16 : 48);
    }
};

// The registry value and a few files. A folder's listing is the order in
// which its files were added; hidden and system files are left out of it.
class FileDesktop : public Desktop {
public:
    enum class Content { Icon, Text, Corrupt, Huge };
    struct File {
        std::u16string folder, name;
        Content content = Content::Icon;
        bool hidden = false;
    };
    std::optional<std::u16string> registryValue;
    std::vector<File> files;
    int registryReads = 0, listings = 0;

    void Add(std::u16string folder, std::u16string name, Content content = Content::Icon,
             bool hidden = false) {
        files.push_back({std::move(folder), std::move(name), content, hidden});
    }

    std::optional<std::u16string> ReadInstallationPath() override {
        ++registryReads;
        return registryValue;
    }
    std::u16string FirstListedFile(const std::u16string& folder) override {
        ++listings;
        for (const File& f : files) {
            if (f.folder == folder && !f.hidden) return f.name;
        }
        return u"";
    }
    std::u16string LookupFileName(const std::u16string& path) override {
        const File* f = Find(path);
        return f ? f->name : u"";
    }
    PictureRef LoadPicture(const std::u16string& path) override {
        const File* f = Find(path);
        if (f == nullptr) return nullptr;
        switch (f->content) {
            case Content::Icon: return std::make_shared<NamedPicture>("file", 32);
            case Content::Text:
            case Content::Corrupt: return nullptr;
            case Content::Huge: throw std::bad_alloc();
        }
        return nullptr;
    }

    void EnumWindows(const std::function<bool(WindowHandle)>&) override {}
    int GetWindowTextLengthA(WindowHandle) override { return 0; }
    int GetWindowTextA(WindowHandle, char*, int) override { return 0; }
    int GetClassNameA(WindowHandle, char*, int) override { return 0; }
    bool IsWindowVisible(WindowHandle) override { return false; }
    std::u16string AnsiToUtf16(const std::string&) override { return u""; }
    PixelRect GetWorkArea() override { return {}; }
    PixelRect GetNormalRect(WindowHandle) override { return {}; }
    void MoveWindow(WindowHandle, int, int, int, int, bool) override {}
    void RaiseTopmost(WindowHandle) override {}
    void PostClose(WindowHandle) override {}
    double TwipsPerPixelX() override { return 15; }
    LocalTime Now() override { return {}; }
    uint64_t MonotonicMs() override { return 0; }
    void Sleep(int) override {}
    void SetHandCursor() override {}

private:
    const File* Find(const std::u16string& path) const {
        for (const File& f : files) {
            if (f.folder + f.name == path) return &f;
        }
        return nullptr;
    }
};

const std::u16string kInstall = u"C:\\Apps\\Install\\";
const std::u16string kFolder = u"C:\\Apps\\Install\\Pivane\\Lumar\\Icon\\";

std::string ShowIcon(FileDesktop& desktop, ThreadState& state, int16_t icon) {
    IconWindow window;
    state.request.Icon = icon;
    ApplyIcon(window, desktop, state);
    return NameOf(window.icon);
}

TEST(StockIcon, EachValuePicksItsKeyAndOthersKeepTheDefault) {
    const std::pair<int16_t, const char*> table[] = {
        {1, "Critical"}, {2, "Exclamation"}, {3, "Information"}, {4, "Question"},
        {5, "GuardBlock"}, {7, "RSSFeeds"}, {8, "Close"}, {9, "Chat"},
        {0, "default"}, {-1, "default"}, {10, "default"}, {12, "default"}, {99, "default"},
        {-32768, "default"}, {32767, "default"},
    };
    for (const auto& [icon, expected] : table) {
        FileDesktop desktop;
        desktop.registryValue = kInstall;
        desktop.Add(kFolder, u"custom.ico");
        ThreadState state;
        EXPECT_EQ(ShowIcon(desktop, state, icon), expected) << "Icon " << icon;
        EXPECT_EQ(desktop.registryReads, 0) << "Icon " << icon << " reads no registry value";
        EXPECT_EQ(desktop.listings, 0) << "Icon " << icon << " lists no folder";
        EXPECT_TRUE(state.LastInstallationPath.empty());
    }
    EXPECT_EQ(StockIconKey(6), std::string("Mail"));
}

TEST(CustomIcon, FolderFixtures) {
    using C = FileDesktop::Content;
    struct Case {
        const char* name;
        std::vector<FileDesktop::File> files;
        const char* expected;
    };
    const Case cases[] = {
        {"first file an icon in lower case", {{kFolder, u"brand.ico"}}, "file"},
        {"first file an icon in mixed case", {{kFolder, u"Brand.iCo"}}, "file"},
        {"first file an icon in upper case", {{kFolder, u"BRAND.ICO"}}, "file"},
        {"a text file listed before an icon", {{kFolder, u"readme.txt", C::Text}, {kFolder, u"brand.ico"}},
         "Mail"},
        {"a hidden file is not listed", {{kFolder, u"thumbs.db", C::Text, true}, {kFolder, u"brand.ico"}},
         "file"},
        {"an empty folder", {}, "Mail"},
        {"icons only in other folders", {{kInstall, u"brand.ico"}, {kFolder + u"Old\\", u"brand.ico"}},
         "Mail"},
        {"a name that is only the ending", {{kFolder, u".ico"}}, "file"},
        {"a name shorter than the ending", {{kFolder, u"ico"}}, "Mail"},
        {"an icon ending that is not the last", {{kFolder, u"brand.ico.txt", C::Text}}, "Mail"},
        {"an .ico that is no icon", {{kFolder, u"fake.ico", C::Text}}, "Mail"},
        {"a truncated icon", {{kFolder, u"cut.ico", C::Corrupt}}, "Mail"},
        {"an icon too large to load", {{kFolder, u"huge.ico", C::Huge}}, "Mail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDesktop desktop;
        desktop.registryValue = kInstall;
        desktop.files = c.files;
        ThreadState state;
        EXPECT_EQ(ShowIcon(desktop, state, 6), c.expected);
        EXPECT_EQ(desktop.registryReads, 1);
        EXPECT_EQ(state.LastInstallationPath, kInstall);
    }
}

TEST(CustomIcon, PathWithoutTrailingBackslashRunsIntoTheSubfolder) {
    FileDesktop desktop;
    desktop.registryValue = u"C:\\Apps\\Install";
    desktop.Add(kFolder, u"brand.ico");
    desktop.Add(u"C:\\Apps\\InstallPivane\\Lumar\\Icon\\", u"other.ico");
    ThreadState state;
    EXPECT_EQ(ShowIcon(desktop, state, 6), "file") << "the folder named without a separator is used";
    desktop.files.pop_back();
    EXPECT_EQ(ShowIcon(desktop, state, 6), "Mail") << "and usually does not exist";
}

TEST(CustomIcon, NoValueOnAFreshThreadLooksInTheRelativeFolder) {
    FileDesktop desktop;
    desktop.Add(u"Pivane\\Lumar\\Icon\\", u"relative.ico");
    ThreadState state;
    EXPECT_EQ(ShowIcon(desktop, state, 6), "file");
    EXPECT_TRUE(state.LastInstallationPath.empty());
    desktop.files.clear();
    EXPECT_EQ(ShowIcon(desktop, state, 6), "Mail");
}

TEST(CustomIcon, EarlierPathIsKeptAfterTheValueIsRemoved) {
    FileDesktop desktop;
    desktop.registryValue = kInstall;
    desktop.Add(kFolder, u"brand.ico");
    ThreadState state;
    ASSERT_EQ(ShowIcon(desktop, state, 6), "file");

    desktop.registryValue.reset();
    EXPECT_EQ(ShowIcon(desktop, state, 6), "file") << "the thread's earlier path still finds the icon";
    EXPECT_EQ(state.LastInstallationPath, kInstall);
    EXPECT_EQ(desktop.registryReads, 2) << "the value is read afresh for every popup";

    ThreadState otherThread;
    EXPECT_EQ(ShowIcon(desktop, otherThread, 6), "Mail") << "another thread has no earlier path";
}

TEST(CustomIcon, ChangedValueIsUsedAtTheNextPopup) {
    FileDesktop desktop;
    desktop.registryValue = kInstall;
    desktop.Add(u"D:\\New\\Pivane\\Lumar\\Icon\\", u"brand.ico");
    ThreadState state;
    EXPECT_EQ(ShowIcon(desktop, state, 6), "Mail");
    desktop.registryValue = u"D:\\New\\";
    EXPECT_EQ(ShowIcon(desktop, state, 6), "file");
    EXPECT_EQ(state.LastInstallationPath, u"D:\\New\\");
}

TEST(CustomIcon, LongPathsAreUsedWhole) {
    const std::u16string deep = u"C:\\" + std::u16string(2000, u'd') + u"\\";
    FileDesktop desktop;
    desktop.registryValue = deep;
    desktop.Add(deep + u"Pivane\\Lumar\\Icon\\", u"brand.ico");
    ThreadState state;
    EXPECT_EQ(ShowIcon(desktop, state, 6), "file");
}

TEST(CustomIcon, IconEndingIgnoresCaseAndSurroundingBlanks) {
    const std::pair<std::u16string, bool> names[] = {
        {u"a.ico", true},  {u"a.ICO", true},   {u"a.IcO", true},  {u"  a.ico  ", true},
        {u"a.icon", false}, {u"a.ic", false},  {u"aico", false},  {u"", false},
        {u"    ", false},  {u"a.ico\t", false},
    };
    for (const auto& [name, expected] : names) {
        EXPECT_EQ(HasIconEnding(name), expected) << std::string(name.begin(), name.end());
    }
}

}  // namespace
}  // namespace nubelo
