// An owned, NUL-terminated narrow text for the GUI halves of the modules.
//
// Modules are built without exceptions and without the C++ library's
// allocating containers, so that a shipped .sem stays small and nothing can
// throw across the host boundary. A text of up to kInlineCapacity bytes is
// held inside the buffer itself, so that the short texts a GUI part handles
// on every relayed value (numbers, MIDI texts, words) cost no heap block;
// longer texts go to malloc. Nothing throws: when an allocation fails the
// buffer becomes the empty text and the operation answers false. It is never
// used on the audio path.
#pragma once

#include <cstddef>
#include <string_view>

namespace dsp2gui {

class TextBuffer {
public:
    // Bytes of text held without a heap block (the terminator not counted):
    // room for any number text, MIDI text or list word of the modules.
    static constexpr std::size_t kInlineCapacity = 63;

    // Only the terminator of the inline room is written: a buffer made and
    // dropped on every relayed value costs no more than its text.
    TextBuffer() noexcept { inline_[0] = '\0'; }
    explicit TextBuffer(std::string_view text) noexcept : TextBuffer() { assign(text); }
    TextBuffer(const TextBuffer& other) noexcept : TextBuffer() { assign(other.view()); }
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(const TextBuffer& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;
    ~TextBuffer();

    // Replaces the content; false (and the empty text) when memory runs out.
    bool assign(std::string_view text) noexcept;
    // Appends; false (content unchanged) when memory runs out.
    bool append(std::string_view text) noexcept;
    bool append(char c) noexcept { return append(std::string_view(&c, 1)); }
    void clear() noexcept;

    // Always a valid NUL-terminated text, never null (the empty text when unset).
    const char* c_str() const noexcept { return data_; }
    std::string_view view() const noexcept { return {c_str(), size_}; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Writable bytes [0, size()), followed by the terminator.
    char* data() noexcept { return data_; }
    // Whether the text lives on the heap (longer than kInlineCapacity once).
    bool onHeap() const noexcept { return data_ != inline_; }

    friend bool operator==(const TextBuffer& a, const TextBuffer& b) noexcept { return a.view() == b.view(); }

private:
    bool reserve(std::size_t capacity) noexcept;
    // Takes over another buffer's text, its heap block when it has one;
    // leaves the other empty and inline.
    void takeFrom(TextBuffer& other) noexcept;

    char* data_ = inline_;                    // inline_ or a malloc block, never null
    std::size_t size_ = 0;
    std::size_t capacity_ = kInlineCapacity;  // bytes available for text, not counting the terminator
    char inline_[kInlineCapacity + 1];
};

}  // namespace dsp2gui
