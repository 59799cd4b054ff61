// Fuzz target for the product-data file reader (ProductDataFile::Parse, the JSON of a product data
// file). Contract: hostile text ends only in a TalvoException, never in another exception or a
// crash, within the memory limits; a product that reads answers every question without throwing,
// finds each of its commands by its four texts, and its custom-size string formats as the plug-in
// formats it or fails with a TalvoException.
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/ProductDataFile.h"
#include "t2util/ProductStringLoader.h"
#include "t2util/TalvoException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

namespace {

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "product data fuzz: %s\n", what);
    std::abort();
}

void AskEverything(const ProductDataFile& product)
{
    product.GetControllerFamily(true);
    product.GetPrinterProductUniqueId();
    product.GetModelName();
    product.GetPlatformVersion();
    product.PdlType();
    product.GetInfo(CXString(u"QCPVERSION"));
    product.GetInfo(ProductDataFile::INFO_TYPE_COLOR);
    product.GetPath(ProductDataFile::PATH_TYPE_PRODUCT_INI);
    product.IsTCPTSupported();
    product.UsesForeignAPI();
    product.SupportsDeviceFonts();
    product.IsDriverCollationSupported();
    product.IsSEFOnlyProduct();
    product.IsModelRequireDriverCollation();
    product.IsMediaTypeInTraysAllowed();
    product.IsMediaLefOnly();
    product.DoesPCLSupport4MMMargins();
    product.DoesDriverSupportPCL5CustomHalftoning();
    product.IsAcceptableMinimumTCPTLevel(1.0, false);
    for (const auto& [type, entry] : product.GetMarginTables())
        (void)entry;

    for (const ProductDataFile::Command& command : product.GetCommands()) {
        ByteBuffer found("x", 1);
        if (!product.GetPDLCommand(command.feature, command.value, command.pdlType, found, nullptr, command.key, false))
            Broken("a command of the file is not found by its texts");
        if (found != ByteBuffer(command.text.data(), command.text.size()))
            Broken("a command is found with another text");
    }

    const ProductStringLoader strings(product.GetProductStrings(), product.GetValueNames());
    for (const auto& [value, name] : product.GetValueNames())
        if (strings.GetStringForValue(value, &product) != name)
            Broken("a value name of the file is not the product's name of that value");
    const CXString format = strings.LoadStringW(ProductStringLoader::STRING_CUSTOM_PAPER_SIZE);
    try {
        CXString::Formatted(format.c_str(), CXString(u"210 x 297 mm"));
    } catch (const TalvoException&) {
        // A format that does not fit its one text: the plug-in's call fails the same way.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<ProductDataFile> product;
    try {
        product = ProductDataFile::Parse(text, "productdata.json", "/nonexistent/driver");
    } catch (const TalvoException&) {
        return 0;
    } catch (const std::exception& other) {
        std::fprintf(stderr, "product data fuzz: %s\n", other.what());
        Broken("hostile text ended in an exception that is not a TalvoException");
    }
    try {
        AskEverything(*product);
    } catch (const std::exception& other) {
        std::fprintf(stderr, "product data fuzz: %s\n", other.what());
        Broken("a product that reads threw when asked");
    }
    return 0;
}
