// Fuzz target for the data-model file reader, reached as the plug-in reaches it: a data model over
// the file, populated. The input is the file's text, and after a zero byte, the text of a second
// file beside it ("other.json") that it may name as its base; the shared base lies beside them as
// "TALVO_DMBASE.json", as in a driver folder. A model that populates takes a job's settings
// (every kind of them) and gives them back as attribute bytes.
// Contract: hostile files end only in a TalvoException (ExceptionInvalidData for a bad file),
// never in another exception or a crash, within the memory limits.
#include "t2core/AttributeBytesListTranslator.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelLibrary.h"
#include "t2core/DataModelManager.h"
#include "t2core/DataModelServices.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/AttributeBytesValue.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/TalvoException.h"

#include "platform/Kernel.h"

#include "TestFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

using namespace DataModelIds;

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "data-model file fuzz: %s\n", what);
    std::abort();
}

// The folder of the files, made once, with the shared base in it.
const std::filesystem::path& Folder()
{
    static const testfiles::TempFolder folder("renps-fuzz-datamodel");
    static const bool based = [] {
        std::filesystem::copy_file(std::filesystem::path(RENPS_SOURCE_DIR) / "examples/datamodels/base.json",
                                   folder.Path() / "TALVO_DMBASE.json");
        return true;
    }();
    (void)based;
    return folder.Path();
}

void Write(const std::filesystem::path& file, std::string_view text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        Broken("a file cannot be written");
}

// Settings of every kind, the job's document settings as a DEVMODE carries them.
AttributeBytesIndexedList JobSettings()
{
    AttributeBytesIndexedList list;
    list.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_SECURE);
    list.SetIntegerValue(FEAT_COPY_COUNT, 25);
    list.SetBooleanValue(FEAT_BOOKLET, true);
    list.SetStringValue(FEAT_JOB_NAME, CXString(u"report"));
    ByteBuffer passcode;
    passcode.appendAscii("2468");
    list.SetDataBlobValue(FEAT_SECURE_PRINT_PASSCODE, passcode);
    list.SetDateTimeValue(FEAT_PRINT_AFTER_TIME, AttributeBytesDateTime(2031, 12, 24, 18, 30));
    list.SetIndexedCollection(FeatureId(94),
                              {AttributeBytesValue::FromInteger(1200), AttributeBytesValue::FromInteger(600)});
    AttributeBytesIndexedList media;
    media.SetNewValueId(FEAT_MEDIA_TYPE, static_cast<tagValueEnum>(20000), CXString(u"Recycled"));
    media.SetPaperSizeValues(FEAT_MEDIA_SIZE, Dimension(210.0, Dimension::Millimeter),
                             Dimension(297.0, Dimension::Millimeter));
    list.SetCollection(FEAT_MEDIA, media);
    list.SetIndexedCollection(FEAT_FINISHING, {AttributeBytesValue::FromOption(VAL_STAPLE_SINGLE_PORTRAIT)});
    AttributeBytesIndexedList exception;
    exception.SetIntegerValue(FeatureId(741), 12);
    list.SetIndexedCollection(FEAT_PAGE_EXCEPTIONS, {AttributeBytesValue::FromList(exception)});
    return list;
}

void Populate(const std::filesystem::path& file)
{
    const CXString path = CXString::FromMultiByte(platform::WindowsPath(file.string()), 65001);
    auto manager = GetDataModelLibrary()->Models().CreateDataModelManager(DataModelCodes::SETTINGS_SCOPE_DOCUMENT, path,
                                                                          nullptr, nullptr, false, true);
    manager->PopulateFromSourceData({});
    DataModelFeatureServices& services = manager->GetFeatureServices();
    const auto translator = services.GetAttributeBytesListTranslator(DataModelCodes::ATTRIBUTE_FORMAT_DOCUMENT_SETTINGS,
                                                                     DataModelCodes::ATTRIBUTE_LAYOUT_CURRENT,
                                                                     DataModelCodes::ATTRIBUTE_LAYOUT_OLDEST);
    translator->ImportSettings(JobSettings(), DataModelCodes::IMPORT_SOURCE_JOB_SETTINGS,
                               DataModelCodes::LIST_ACTION_REPLACE);
    translator->ExportSettings().GetAttributeBytesIndexedListState();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // A base may name any file. The kernel's files (/proc, /sys) give a size of 0 whatever they
    // hold, so inputs that could name them are left out: the run must not read the machine's
    // memory maps.
    for (const char* away : {"proc/", "/proc", "sys/", "/sys"})
        if (input.find(away) != std::string_view::npos)
            return 0;
    const std::size_t split = input.find('\0');
    const std::filesystem::path& folder = Folder();
    Write(folder / "datamodel.json", input.substr(0, split));
    Write(folder / "other.json", split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
    try {
        Populate(folder / "datamodel.json");
    } catch (const TalvoException&) {
    } catch (const std::exception& other) {
        std::fprintf(stderr, "data-model file fuzz: %s\n", other.what());
        Broken("a data-model file ended in an exception that is not a TalvoException");
    }
    return 0;
}
