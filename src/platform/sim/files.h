// The simulated file system: folders holding entries in listing order, and
// the pictures of the simulated desktop.
//
//   world.Files().AddFolder(u"C:\\App\\Icons");
//   world.Files().AddFile(u"C:\\App\\Icons", {u"a.txt"});
//   world.Files().AddFile(u"C:\\App\\Icons", {.name = u"b.ico", .icon = true});
//
// Paths use backslashes and compare without regard to ASCII letter case; a
// trailing backslash is optional. A path that does not start with a drive
// ("X:") or a backslash is relative to the current folder (default "C:\").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace nubelo::sim {

// A picture with a name, so that tests can tell which one a control shows.
class SimPicture final : public Picture {
public:
    SimPicture(std::u16string name, int width, int height)
        : name_(std::move(name)), width_(width), height_(height) {}
    int WidthPixels() const override { return width_; }
    int HeightPixels() const override { return height_; }
    const std::u16string& Name() const { return name_; }

private:
    std::u16string name_;
    int width_, height_;
};

// The name of a sim picture; "" for nullptr.
std::u16string PictureName(const PictureRef& picture);

struct FileEntry {
    std::u16string name;
    bool hidden = false;
    bool system = false;
    bool folder = false;   // a sub-folder entry (also create it with AddFolder)
    bool icon = false;     // its content is a readable icon
    int iconWidth = 32;
    int iconHeight = 32;
};

class FileSystem {
public:
    // Creates the folder (and its parents' entries are not needed).
    void AddFolder(const std::u16string& path);
    // Appends an entry to an existing or new folder; listing order is the
    // order of adding.
    void AddFile(const std::u16string& folder, FileEntry entry);
    void RemoveFolder(const std::u16string& path);
    void SetCurrentFolder(const std::u16string& folder) { current_ = folder; }

    // What the desktop seam asks, with the seam's meaning.
    std::u16string FirstListedFile(const std::u16string& folder) const;
    std::u16string LookupFileName(const std::u16string& path) const;
    PictureRef LoadPicture(const std::u16string& path) const;

private:
    std::u16string Key(const std::u16string& path) const;  // absolute, upper, no trailing '\'
    const FileEntry* FindFile(const std::u16string& path) const;

    std::u16string current_ = u"C:\\";
    std::map<std::u16string, std::vector<FileEntry>> folders_;
};

}  // namespace nubelo::sim
