// ProductDataFile: the ProductData of a product, read whole from its product data file (JSON; the
// format is in docs/printer-definition.md). A file that is not valid throws ExceptionInvalidData
// whose message names the file, the member as a JSON pointer ("/commands/3/feature") and the fault.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/ProductData.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class JsonNode;

class T2UTIL_API ProductDataFile : public ProductData {
public:
    // PDL type of PostScript, the one the PostScript generators ask for.
    static constexpr int PDL_TYPE_POSTSCRIPT = 3;
    // GetInfo(int) type of the colour capability ("Color" or "Monochrome").
    static constexpr int INFO_TYPE_COLOR = 14;
    // GetPath type of the product's ini file (product id and margin tables).
    static constexpr int PATH_TYPE_PRODUCT_INI = 16;

    // One PDL command of the product: its texts are matched exactly (case matters).
    struct Command {
        CXString feature;  // the feature keyword (FeatureId::GetFeatureName), or a command name ("BeginStream")
        CXString value;    // the value keyword (ValueId::GetValueName); empty for a feature-level command
        int pdlType = PDL_TYPE_POSTSCRIPT;
        CXString key;      // empty for the plain command
        std::string text;  // the bytes to send
    };

    // Reads the printer's product data: the driver's dependent file whose name ends with
    // "productdata.json". Throws ExceptionPrintDriverFailure when the driver cannot be read or lists
    // no such file, ExceptionInvalidData for a bad file.
    static std::unique_ptr<ProductDataFile> LoadForPrinter(HANDLE printer);
    // Reads a product data file; relative paths of the file are taken from its folder.
    static std::unique_ptr<ProductDataFile> LoadFromFile(const std::string& posixPath);
    // Reads product data from JSON text; sourceName names it in messages, baseFolder (POSIX) is where
    // its relative paths lie.
    static std::unique_ptr<ProductDataFile> Parse(std::string_view json, const std::string& sourceName,
                                                  const std::string& baseFolder);

    // The family is read once with the file: refresh changes nothing.
    int GetControllerFamily(bool refresh) const override;
    CXString GetPrinterProductUniqueId() const override;
    // Looks up (featureKeyword, valueKeyword, pdlType, key); when found, the text is appended to
    // command when flag is true and replaces it when false. reserved is unused. False, with command
    // untouched, when the product has no such command.
    bool GetPDLCommand(const CXString& featureKeyword, const CXString& valueKeyword, int pdlType, ByteBuffer& command,
                       void* reserved, const CXString& key, bool flag) const override;
    CXString GetInfo(const CXString& key) const override;
    CXString GetInfo(int infoType) const override;
    // The path as a Windows path: a relative entry of the file is taken from the file's folder;
    // empty for a type the product does not name.
    CXString GetPath(int pathType) const override;
    CXString GetModelName() const override;
    CXString GetPlatformVersion() const override;
    int PdlType() const override;

    bool IsTCPTSupported() const override;
    bool UsesForeignAPI() const override;
    bool SupportsDeviceFonts() const override;
    bool IsDriverCollationSupported() const override;
    bool IsSEFOnlyProduct() const override;
    bool IsModelRequireDriverCollation() const override;
    bool IsMediaTypeInTraysAllowed() const override;
    bool IsMediaLefOnly() const override;
    bool DoesPCLSupport4MMMargins() const override;
    bool DoesDriverSupportPCL5CustomHalftoning() const override;
    // Info "TCPT_SUPPORT" read as a number (Number::GetDoubleValue: 0 for a text that is not one) is
    // at least level. A product without that info is acceptable only when flag is true.
    bool IsAcceptableMinimumTCPTLevel(double level, bool flag) const override;

    // Where the product data came from (the file, or the source name given to Parse).
    const std::string& GetSourceName() const { return sourceName_; }
    // The folder relative paths are taken from (POSIX).
    const std::string& GetBaseFolder() const { return baseFolder_; }
    // The product's own strings by number and names of data-model values by value number.
    const std::map<int, CXString>& GetProductStrings() const { return strings_; }
    const std::map<int, CXString>& GetValueNames() const { return valueNames_; }
    // The product's margin tables: section name ("PostScript", "PCL5" ...) to its lines, as the
    // product ini file holds them.
    const std::map<std::string, std::vector<std::string>>& GetMarginTables() const { return marginTables_; }
    // The finishers the product can have installed: each installed-finisher value (FEAT_DEVICE_SETTINGS >
    // FEAT_INSTALLED_FINISHER) with the finishing values (FEAT_FINISHING) it can carry out.
    const std::map<int, std::vector<int>>& GetFinishers() const { return finishers_; }
    // A path entry as the file gives it (relative or not); empty when absent.
    std::string GetPathEntry(int pathType) const;
    // Every command, in the file's order.
    const std::vector<Command>& GetCommands() const { return commands_; }

private:
    ProductDataFile() = default;
    static std::unique_ptr<ProductDataFile> Read(const JsonNode& root, const std::string& baseFolder);

    std::string sourceName_;
    std::string baseFolder_;
    int controllerFamily_ = 0;
    CXString productId_;
    CXString modelName_;
    CXString platformVersion_;
    int pdlType_ = PDL_TYPE_POSTSCRIPT;
    std::map<std::string, bool> predicates_;
    std::map<CXString, CXString> infoTexts_;
    std::map<int, CXString> infoTypes_;
    std::map<int, std::string> paths_;
    std::vector<Command> commands_;
    std::map<int, CXString> strings_;
    std::map<int, CXString> valueNames_;
    std::map<std::string, std::vector<std::string>> marginTables_;
    std::map<int, std::vector<int>> finishers_;
};
