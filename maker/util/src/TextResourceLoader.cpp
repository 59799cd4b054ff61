#include "t2util/TextResourceLoader.h"

#include <atomic>

namespace {

std::atomic<HANDLE> boundPrinter{nullptr};

struct Text {
    int id;
    const char16_t* text;
};

// The product-independent texts, in English.
constexpr Text kTexts[] = {
    {TextResourceLoader::TEXT_WINDOWS_USER_NAME, u"%USERNAME%"},
    {TextResourceLoader::TEXT_RESOLUTION, u"%d x %d"},
    {TextResourceLoader::TEXT_AUTOMATIC_BIN, u"Automatically Select"},
    {TextResourceLoader::TEXT_PRINTER_DEFAULT, u"Printer Default"},
    {TextResourceLoader::TEXT_ENVELOPE_SHORT, u"Env "},
    {TextResourceLoader::TEXT_ENVELOPE, u"Envelope"},
    {TextResourceLoader::TEXT_PASSCODE_LABEL, u"Passcode "},
    {TextResourceLoader::TEXT_CUSTOM_PAPER_SIZE, u"Custom Size"},
    {TextResourceLoader::TEXT_RESOLUTION_DPI, u"%d x %d dpi"},
};

}  // namespace

void TextResourceLoader::Initialize(HANDLE printer, bool /*reload*/)
{
    boundPrinter.store(printer);
}

HANDLE TextResourceLoader::BoundPrinter()
{
    return boundPrinter.load();
}

CXString TextResourceLoader::LoadStringW(int id)
{
    for (const Text& text : kTexts) {
        if (text.id == id)
            return CXString(text.text);
    }
    return CXString();
}
