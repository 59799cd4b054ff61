// DevmodeImage: a DEVMODE as the tests hand it to the code, in a buffer of exactly its size, so
// that a read or write past it shows under the sanitizer. An image is a public DEVMODEW, then the
// core driver's private part and, when asked for, the plug-in's private block at the place where
// the core's length word points. Every field is written and read little-endian by its offset.
//
// Nothing here uses the plug-in's code: the layout is written down as the core drivers and the
// plug-in's block define it, so that a test checks the code against it.
#pragma once

#include "platform/DevMode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class DevmodeImage {
public:
    // A full DEVMODEW.
    static constexpr std::uint16_t kPublicSize = 220;
    // The plug-in's block: size, signature ("TRN1"), version and data size at 0, 4, 8 and 12.
    static constexpr std::size_t kPluginBlockSize = 5956;
    static constexpr std::uint32_t kPluginSignature = 0x54524E31;
    // Where each core driver keeps the length of its own private part, from the part's start.
    static constexpr std::size_t kPostScriptLengthWord = 114;
    static constexpr std::size_t kUnidrvLengthWord = 8;

    enum class Core { PostScript, Unidrv };

    // How an image is laid out; the defaults give a full DEVMODEW with nothing behind it.
    struct Layout {
        // The public part's length, and what dmSize says.
        std::uint16_t dmSize = kPublicSize;
        // The core driver's private part, zero bytes.
        std::size_t coreSize = 0;
        // Which core: it decides where the length word is.
        Core core = Core::PostScript;
        // The core part's length word, written when the part holds it; by default coreSize.
        std::optional<std::uint16_t> coreLength = std::nullopt;
        // An empty plug-in block (header stamped, no entries) right behind the core part.
        bool pluginBlock = false;
        // What dmDriverExtra says; by default the core part and the block. The buffer holds
        // dmSize + dmDriverExtra bytes either way.
        std::optional<std::uint16_t> dmDriverExtra = std::nullopt;
    };

    // The image of the layout: dmSpecVersion, dmSize and dmDriverExtra set, all else zero but the
    // length word and the block.
    explicit DevmodeImage(const Layout& layout);
    // A full DEVMODEW followed by a core part of coreSize zero bytes (no length word).
    explicit DevmodeImage(std::size_t coreSize = 0);
    // The bytes as they are, sizes and all: a DEVMODE from elsewhere, or one whose sizes lie.
    explicit DevmodeImage(std::vector<std::uint8_t> bytes);
    // A copy of length bytes of a DEVMODE held elsewhere (the simulated core driver's, say).
    static DevmodeImage CopyOf(const DEVMODEW* devmode, std::size_t length);

    DEVMODEW* Get() { return reinterpret_cast<DEVMODEW*>(bytes_.data()); }
    const DEVMODEW* Get() const { return reinterpret_cast<const DEVMODEW*>(bytes_.data()); }
    std::uint8_t* Data() { return bytes_.data(); }
    std::size_t Size() const { return bytes_.size(); }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // Cuts the buffer or lengthens it with zero bytes, whatever the sizes say (Get changes).
    void Resize(std::size_t size) { bytes_.resize(size); }

    std::uint16_t U16(std::size_t offset) const;
    void SetU16(std::size_t offset, std::uint16_t value);
    std::uint32_t U32(std::size_t offset) const;
    void SetU32(std::size_t offset, std::uint32_t value);
    // Words of the core driver's private part, from its start.
    std::uint16_t Private(std::size_t offset) const { return U16(coreOffset_ + offset); }
    void SetPrivate(std::size_t offset, std::uint16_t value) { SetU16(coreOffset_ + offset, value); }
    // A name field of count UTF-16 characters (dmDeviceName, dmFormName): text, then zeros.
    void SetText(std::size_t offset, std::size_t count, std::u16string_view text);

    // Where the core part starts.
    std::size_t CoreOffset() const { return coreOffset_; }
    // Where the layout put the plug-in's block (whatever the length word says); 0 and null without
    // one.
    std::size_t PluginBlockOffset() const { return blockOffset_.value_or(0); }
    std::uint8_t* PluginBlock() { return blockOffset_ ? bytes_.data() + *blockOffset_ : nullptr; }

    // An empty plug-in block written at offset: the header stamped, the rest zero.
    static void WriteEmptyPluginBlock(std::uint8_t* bytes, std::size_t length, std::size_t offset);

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t coreOffset_ = kPublicSize;
    std::optional<std::size_t> blockOffset_;
};

// A PostScript core's DEVMODE: a core part of coreSize bytes whose length word announces
// declaredSize (the real size, unless a test lies), no plug-in block.
DevmodeImage PostScriptCoreDevmode(std::size_t coreSize, std::uint16_t declaredSize);
// The same for the Unidrv core.
DevmodeImage UnidrvCoreDevmode(std::size_t coreSize, std::uint16_t declaredSize);
// A PostScript core's DEVMODE of a 200-byte core part with an empty plug-in block: what the plug-in
// finds in a job.
DevmodeImage PluginDevmode();
