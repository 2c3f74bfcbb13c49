/*
 * Looks up simulated folders and files held in memory. Every folder access goes through Key(), so
 * different spellings of one path reach the same entry list. File lookups split off the name and
 * scan that folder's list; LookupFileName and LoadPicture both build on FindFile.
 */
#include "platform/sim/files.h"

namespace nubelo::sim {

std::u16string PictureName(const PictureRef& picture) {
    auto* sim = dynamic_cast<const SimPicture*>(picture.get());
    return sim ? sim->Name() : std::u16string();
}

namespace {

// Folds ASCII letters only; other characters must match exactly.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool IsAbsolute(const std::u16string& p) {
    return (p.size() >= 2 && p[1] == u':') || (!p.empty() && p[0] == u'\\');
}

// Splits "folder\name" at the last backslash.
std::pair<std::u16string, std::u16string> Split(const std::u16string& path) {
    auto at = path.rfind(u'\\');
    if (at == std::u16string::npos) return {u"", path};
    return {path.substr(0, at), path.substr(at + 1)};
}

}  // namespace

// With current folder "C:\App", "data\" becomes "C:\APP\DATA".
std::u16string FileSystem::Key(const std::u16string& path) const {
    std::u16string full = path;
    if (!IsAbsolute(full)) {
        std::u16string base = current_;
        if (!base.empty() && base.back() != u'\\') base += u'\\';
        full = base + full;
    }
    while (!full.empty() && full.back() == u'\\') full.pop_back();
    for (auto& c : full) c = Upper(c);
    return full;
}

// Indexing creates an empty list for a new folder and leaves an existing folder's files alone.
void FileSystem::AddFolder(const std::u16string& path) { folders_[Key(path)]; }

void FileSystem::AddFile(const std::u16string& folder, FileEntry entry) {
    folders_[Key(folder)].push_back(std::move(entry));
}

void FileSystem::RemoveFolder(const std::u16string& path) { folders_.erase(Key(path)); }

std::u16string FileSystem::FirstListedFile(const std::u16string& folder) const {
    auto it = folders_.find(Key(folder));
    if (it == folders_.end()) return u"";
    // Stored order decides which file is first; there is no sorting.
    for (const auto& e : it->second)
        if (!e.hidden && !e.system && !e.folder) return e.name;
    return u"";
}

// The result points into the folder's own list, so it must not be used after RemoveFolder on that
// folder.
const FileEntry* FileSystem::FindFile(const std::u16string& path) const {
    if (path.empty() || path.back() == u'\\') return nullptr;  // names a folder
    auto [folder, name] = Split(path);
    auto it = folders_.find(Key(folder));  // "" is the current folder
    if (it == folders_.end()) return nullptr;
    std::u16string wanted = name;
    for (auto& c : wanted) c = Upper(c);
    for (const auto& e : it->second) {
        std::u16string n = e.name;
        for (auto& c : n) c = Upper(c);
        if (n == wanted && !e.folder) return &e;
    }
    return nullptr;
}

std::u16string FileSystem::LookupFileName(const std::u16string& path) const {
    const FileEntry* e = FindFile(path);
    // Returns the name as stored, whatever letter case the caller used.
    return e ? e->name : u"";
}

PictureRef FileSystem::LoadPicture(const std::u16string& path) const {
    const FileEntry* e = FindFile(path);
    if (!e || !e->icon) return nullptr;
    return std::make_shared<SimPicture>(path, e->iconWidth, e->iconHeight);
}

}  // namespace nubelo::sim
