// An owned, NUL-terminated narrow text for the GUI halves of the modules.
//
// Modules are built without exceptions and without the C++ library's
// allocating containers, so that a shipped .sem stays small and nothing can
// throw across the host boundary. TextBuffer allocates with malloc and never
// throws: when an allocation fails the buffer becomes the empty text and the
// operation answers false. It is never used on the audio path.
#pragma once

#include <cstddef>
#include <string_view>

namespace dsp2gui {

class TextBuffer {
public:
    TextBuffer() noexcept = default;
    explicit TextBuffer(std::string_view text) noexcept { assign(text); }
    TextBuffer(const TextBuffer& other) noexcept { assign(other.view()); }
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
    const char* c_str() const noexcept { return data_ ? data_ : ""; }
    std::string_view view() const noexcept { return {c_str(), size_}; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Writable bytes [0, size()); null when empty.
    char* data() noexcept { return data_; }

    friend bool operator==(const TextBuffer& a, const TextBuffer& b) noexcept { return a.view() == b.view(); }

private:
    bool reserve(std::size_t capacity) noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // bytes available for text, not counting the terminator
};

}  // namespace dsp2gui
