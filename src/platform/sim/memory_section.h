// A shared section held in plain memory: the simulated desktop's listing
// section, and a section that tests fill as another program would.
//
// Only one simulated thread runs at a time, so plain loads and stores are
// what the word operations of a real section give. A view is no longer than
// the bytes it was opened on; it never reaches past them.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/desktop.h"

namespace nubelo::sim {

class MemorySection final : public SharedSection {
public:
    // bytes are shared with whoever else holds them; the view covers the
    // first size of them (no more than they are). created: this view's
    // opening made them.
    MemorySection(std::shared_ptr<std::vector<unsigned char>> bytes, size_t size, bool created = false)
        : bytes_(std::move(bytes)), size_(std::min(size, bytes_->size())), created_(created) {}

    size_t Size() const override { return size_; }
    bool Created() const override { return created_; }
    uint32_t Load32(size_t offset) override { return Get<uint32_t>(offset); }
    void Store32(size_t offset, uint32_t value) override { Put(offset, value); }
    uint64_t Load64(size_t offset) override { return Get<uint64_t>(offset); }
    bool CompareExchange64(size_t offset, uint64_t expected, uint64_t desired) override {
        if (Get<uint64_t>(offset) != expected) return false;
        Put(offset, desired);
        return true;
    }
    void Read(size_t offset, void* out, size_t size) override {
        if (size && Within(offset, size)) std::memcpy(out, bytes_->data() + offset, size);
    }
    void Write(size_t offset, const void* in, size_t size) override {
        if (size && Within(offset, size)) std::memcpy(bytes_->data() + offset, in, size);
    }

private:
    bool Within(size_t offset, size_t size) const { return offset <= size_ && size <= size_ - offset; }
    template <class T>
    T Get(size_t offset) {
        T value{};
        Read(offset, &value, sizeof value);
        return value;
    }
    template <class T>
    void Put(size_t offset, T value) {
        Write(offset, &value, sizeof value);
    }

    std::shared_ptr<std::vector<unsigned char>> bytes_;
    size_t size_;
    bool created_;
};

}  // namespace nubelo::sim
