// Answers laid out as Windows lays them: the structures first, then their texts (and a DEVMODE),
// with every pointer member holding the address its text will have in the caller's buffer.
#pragma once

#include "platform/WinTypes.h"

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform::detail {

class Layout {
public:
    explicit Layout(std::size_t structureSize) : bytes_(structureSize, 0) {}

    // Adds a text (with its zero) and answers its offset; an empty optional text answers none.
    std::optional<std::size_t> AddText(const std::u16string& text) { return AddUnits(text, 1); }
    // A MULTI_SZ: each text with its zero, then one more zero.
    std::optional<std::size_t> AddMultiText(const std::vector<std::u16string>& texts)
    {
        std::u16string joined;
        for (const std::u16string& text : texts) {
            joined += text;
            joined += u'\0';
        }
        return AddUnits(joined, texts.empty() ? 2 : 1);
    }
    // Adds bytes at an offset aligned for a structure (8); none for no bytes.
    std::optional<std::size_t> AddBytes(std::span<const BYTE> data)
    {
        if (data.empty())
            return std::nullopt;
        bytes_.resize((bytes_.size() + 7) / 8 * 8, 0);
        const std::size_t offset = bytes_.size();
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return offset;
    }

    std::size_t Size() const { return bytes_.size(); }

    // Copies the structure (with the pointers made from the offsets) and the texts into buffer.
    template <typename Structure>
    void WriteTo(BYTE* buffer, Structure structure,
                 const std::vector<std::pair<LPWSTR Structure::*, std::optional<std::size_t>>>& texts)
    {
        Place(buffer, 0, structure, texts);
        std::memcpy(buffer, bytes_.data(), bytes_.size());
    }

    // For answers of several structures: puts one at offset (pointers from buffer) without copying
    // yet; CopyTo then writes everything.
    template <typename Structure>
    void Place(BYTE* buffer, std::size_t offset, Structure structure,
               const std::vector<std::pair<LPWSTR Structure::*, std::optional<std::size_t>>>& texts)
    {
        for (const auto& [member, textOffset] : texts)
            structure.*member = textOffset ? reinterpret_cast<LPWSTR>(buffer + *textOffset) : nullptr;
        std::memcpy(bytes_.data() + offset, &structure, sizeof(Structure));
    }
    void CopyTo(BYTE* buffer) const
    {
        if (!bytes_.empty())
            std::memcpy(buffer, bytes_.data(), bytes_.size());
    }

private:
    std::optional<std::size_t> AddUnits(const std::u16string& text, std::size_t zeros)
    {
        if (text.empty() && zeros == 1)
            return std::nullopt;
        if (bytes_.size() % 2 != 0)
            bytes_.push_back(0);
        const std::size_t offset = bytes_.size();
        const std::size_t length = (text.size() + zeros) * sizeof(char16_t);
        bytes_.resize(offset + length, 0);
        if (!text.empty())
            std::memcpy(bytes_.data() + offset, text.data(), text.size() * sizeof(char16_t));
        return offset;
    }

    std::vector<BYTE> bytes_;
};

// The size is always told; a short buffer is refused.
inline bool Fits(std::size_t size, DWORD room, BYTE* buffer, LPDWORD needed)
{
    *needed = static_cast<DWORD>(size);
    return buffer != nullptr && room >= size;
}

}  // namespace platform::detail
