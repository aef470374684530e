/*
 * Grows, copies and moves an owned text that starts in the inline room and goes to a malloc block
 * once it needs more than 63 bytes. Both assign and append make room through reserve, then copy
 * the bytes, set the size and write the terminator, so data_[size_] is NUL after each change. A
 * block is kept when the text gets shorter; the destructor, a move assignment or the next growth
 * frees it.
 */
#include "framework/text_buffer.h"

#include <cstdlib>
#include <cstring>

#include <cstdint>

namespace dsp2gui {

namespace {

// Whether `text` lies inside [begin, begin + size]; compared as addresses,
// since the two may belong to different objects.
bool liesWithin(const char* text, const char* begin, std::size_t size) noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    return at >= start && at <= start + size;
}

}  // namespace

// Overwrites data_ without freeing it, so the caller must hold no heap block of its own. An inline
// text has to be copied, since its bytes live inside the other object.
void TextBuffer::takeFrom(TextBuffer& other) noexcept {
    if (other.onHeap()) {
        data_ = other.data_;
        capacity_ = other.capacity_;
    } else {
        std::memcpy(inline_, other.inline_, other.size_ + 1);
        data_ = inline_;
        capacity_ = kInlineCapacity;
    }
    size_ = other.size_;
    other.data_ = other.inline_;
    other.capacity_ = kInlineCapacity;
    other.size_ = 0;
    other.inline_[0] = '\0';
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept : TextBuffer() { takeFrom(other); }

TextBuffer& TextBuffer::operator=(const TextBuffer& other) noexcept {
    if (this != &other) assign(other.view());
    return *this;
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
        if (onHeap()) std::free(data_);
        takeFrom(other);
    }
    return *this;
}

TextBuffer::~TextBuffer() {
    if (onHeap()) std::free(data_);
}

bool TextBuffer::reserve(std::size_t capacity) noexcept {
    if (capacity <= capacity_) return true;
    if (capacity >= static_cast<std::size_t>(-1) / 2) return false;
    // Grows by half at least: from 63, a request for 64 gives 94 and one for 200 gives 200. If
    // that block is refused, the exact request is tried before giving up.
    std::size_t grown = capacity_ + capacity_ / 2;
    if (grown < capacity) grown = capacity;
    char* bigger = static_cast<char*>(std::malloc(grown + 1));
    if (!bigger) {
        grown = capacity;
        bigger = static_cast<char*>(std::malloc(grown + 1));
        if (!bigger) return false;
    }
    std::memcpy(bigger, data_, size_ + 1);
    if (onHeap()) std::free(data_);
    data_ = bigger;
    capacity_ = grown;
    return true;
}

bool TextBuffer::assign(std::string_view text) noexcept {
    // The source may lie inside this buffer; copy through memmove after growing
    // only when it does not, otherwise the old storage is still valid.
    if (liesWithin(text.data(), data_, size_)) {
        std::memmove(data_, text.data(), text.size());
        size_ = text.size();
        data_[size_] = '\0';
        return true;
    }
    // A text that does not fit leaves the buffer empty, not with its old content.
    if (!reserve(text.size())) {
        clear();
        return false;
    }
    if (!text.empty()) std::memcpy(data_, text.data(), text.size());
    size_ = text.size();
    data_[size_] = '\0';
    return true;
}

bool TextBuffer::append(std::string_view text) noexcept {
    // Keeps size_ + text.size() from wrapping, which would make reserve accept too small a room.
    if (text.size() > static_cast<std::size_t>(-1) / 2 - size_) return false;
    if (liesWithin(text.data(), data_, size_)) {
        // Appending part of itself: keep the offset across a reallocation.
        const std::size_t offset = reinterpret_cast<std::uintptr_t>(text.data()) - reinterpret_cast<std::uintptr_t>(data_);
        if (!reserve(size_ + text.size())) return false;
        std::memmove(data_ + size_, data_ + offset, text.size());
    } else {
        if (!reserve(size_ + text.size())) return false;
        if (!text.empty()) std::memcpy(data_ + size_, text.data(), text.size());
    }
    size_ += text.size();
    data_[size_] = '\0';
    return true;
}

void TextBuffer::clear() noexcept {
    size_ = 0;
    data_[0] = '\0';
}

}  // namespace dsp2gui
