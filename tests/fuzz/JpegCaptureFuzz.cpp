// Fuzz target for the page image capture and the re-encoding: the input is a script of what the
// core driver does on a page (its writes, image calls of every shape with data of any length or
// damage, markers alone, page ends) in the text or the binary protocol. Contract: nothing throws
// out of the capture and nothing crashes, within the memory limits; every byte the core wrote
// outside a marked image reaches the output in its order; the document ends with its trailer
// and leaves no capture file.
#include "JpegCaptureBed.h"
#include "TestFiles.h"

#include "platform/State.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

namespace {

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "jpeg capture fuzz: %s\n", what);
    std::abort();
}

class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    int Small(int limit) { return static_cast<int>(Byte()) % limit; }
    std::string Bytes(std::size_t count)
    {
        const std::size_t n = std::min(count, size_ - at_);
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// An image call of the core's shape whose numbers and data come from the script.
std::string GeneratedCall(Script& script, bool binary)
{
    const int width = 1 + script.Small(40);
    const int height = 1 + script.Small(40);
    const int components = script.Small(2) == 0 ? 1 : 3;
    const auto source = static_cast<jpegbed::Source>(script.Small(4));
    jpegbed::Pixels pixels = script.Small(2) == 0 ? jpegbed::Picture(width, height, components)
                                                   : jpegbed::Noise(width, height, components, script.Byte());
    std::string call = jpegbed::ImageCall(pixels, source, binary);
    // Damage: cut, overwrite or lie about the geometry.
    switch (script.Small(4)) {
    case 0:
        call.resize(call.size() * script.Byte() / 256);
        break;
    case 1:
        if (!call.empty())
            call[script.Byte() * call.size() / 256] = static_cast<char>(script.Byte());
        break;
    case 2:
        if (!binary && call.find(' ') != std::string::npos)
            call.insert(call.find(' ') + 1, std::to_string(script.Byte()));
        break;
    default:
        break;
    }
    return call;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static testfiles::TempFolder state("renps-jpeg-fuzz");
    static const bool once = (platform::SetStateDirectory(state.String()), true);
    (void)once;

    Script script(data, size);
    const bool binary = (script.Byte() & 1) != 0;
    std::string expected;  // what the core wrote outside the marked images
    bool open = false;     // a begin marker alone waits for its end: what follows may be image data
    try {
        jpegbed::Bed bed;
        bed.Enable(DataModelIds::VAL_JPEG_COMPRESSION_LOW_QUALITY, binary);
        bed.StartDoc();
        bed.StartPage(1);
        int page = 1;
        while (script.More()) {
            SURFOBJ source{};
            source.iBitmapFormat = BMF_24BPP;
            switch (script.Small(7)) {
            case 0: {
                const std::string text = script.Bytes(script.Small(64));
                bed.Core(text);
                if (!open)
                    expected += text;
                break;
            }
            case 1:
                bed.Image(script.Bytes(script.Byte() * 4), BMF_24BPP, static_cast<std::size_t>(script.Small(9)));
                open = false;
                break;
            case 2:
                bed.Image(GeneratedCall(script, binary), BMF_8BPP, static_cast<std::size_t>(script.Small(40)));
                open = false;
                break;
            case 3:
                bed.SendPage();
                bed.StartPage(++page);
                break;
            case 4:
                bed.jpeg.WriteImageMarker(bed.pdev, &source, nullptr, nullptr, true);
                open = true;
                break;
            case 5:
                bed.jpeg.WriteImageMarker(bed.pdev, &source, nullptr, nullptr, false);
                open = false;
                break;
            default:
                bed.jpeg.ProcessStartPage(bed.pdev);
                break;
            }
        }
        bed.SendPage();
        bed.EndDoc();
        const std::string& out = bed.plugin.output;
        const std::string trailer = "%%Trailer\r\n%%EOF\r\n";
        if (out.size() < trailer.size() || out.compare(out.size() - trailer.size(), trailer.size(), trailer) != 0)
            Broken("the document does not end with its trailer");
        // The core's own writes outside images come out in their order.
        std::size_t at = 0;
        for (char c : expected) {
            at = out.find(c, at);
            if (at == std::string::npos)
                Broken("a byte the core wrote outside an image is missing or out of order");
            ++at;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jpeg capture fuzz: %s\n", e.what());
        Broken("an exception left the capture");
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(state.Path() / "temp", error))
        if (entry.path().filename().string().rfind("tlv", 0) == 0)
            Broken("a capture file was left behind");
    return 0;
}
