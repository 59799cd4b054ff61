#include "host/OutsideInput.h"

#include "host/PluginModule.h"

#include <filesystem>

namespace host {

namespace {

// The length of the UTF-8 sequence at the start of text, or 0 when it is not one.
std::size_t SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the bounds of the second byte, which rule out overlong forms and surrogates
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

std::string Escaped(unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
}

}  // namespace

std::string Printable(std::string_view text)
{
    std::string shown;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = SequenceLength(text.substr(i));
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::string piece =
            length == 0 || byte < 0x20 || byte == 0x7F ? Escaped(byte) : std::string(text.substr(i, length));
        if (shown.size() + piece.size() > kShownTextLimit)
            return shown + "...";
        shown += piece;
        i += length == 0 ? 1 : length;
    }
    return shown;
}

std::string Quoted(std::string_view text)
{
    return "\"" + Printable(text) + "\"";
}

bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SequenceLength(text.substr(i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void RefuseNul(std::string_view name, std::string_view what)
{
    if (name.find('\0') != std::string_view::npos)
        throw InputError(std::string(what) + " " + Quoted(name) + " holds a NUL byte");
}

void RequireFolder(const std::string& path, std::string_view what)
{
    RefuseNul(path, what);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        throw InputError(std::string(what) + " " + Quoted(path) + " does not exist");
    if (error)
        throw InputError(std::string(what) + " " + Quoted(path) + " cannot be reached: " + error.message());
    if (status.type() != std::filesystem::file_type::directory)
        throw InputError(std::string(what) + " " + Quoted(path) + " is not a folder");
}

}  // namespace host
