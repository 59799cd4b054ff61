// The DeviceCapabilities questions, answered from the blobs in the layouts DeviceCapabilities
// defines, and the maker's private negative indices, which hand out whole records.
//
// Every answer is first measured, then written into a view of exactly that many bytes of the
// caller's buffer, so that nothing is written past what the count question promised.
#include "capabilities/MSDeviceCapabilities.h"

#include "platform/PrintOemDeviceCapabilities.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/OperatingSystem.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using namespace DataModelIds;

// The maker's private indices.
constexpr int PRIVATE_COLLATE_WORD = -3;
constexpr int PRIVATE_TRAY_VALUES = -4;
constexpr int PRIVATE_BIN_PAIRS = -5;
constexpr int PRIVATE_COLOR_WORD = -6;
constexpr int PRIVATE_PAPER_NAME_TEXTS = -7;
constexpr int PRIVATE_MEDIA_READY_TEXT = -8;
constexpr int PRIVATE_RESOLUTION_RECORDS = -9;
constexpr int PRIVATE_BIN_NAME_TEXTS = -10;
constexpr int PRIVATE_PAPER_RECORDS = -11;
constexpr int PRIVATE_TRAY_MAPPING_ENABLED = -19;
constexpr int PRIVATE_MEDIA_COLORS = -22;

// The answer of the private list indices.
constexpr HRESULT kPrivateListAnswer = 0x0004DC01;

// DM_PAPERSIZE, DM_PAPERLENGTH, DM_PAPERWIDTH, DM_COPIES, DM_COLOR, DM_DUPLEX, DM_COLLATE,
// DM_FORMNAME, DM_MEDIATYPE.
constexpr DWORD kFields = 0x201990E;

// Count questions are answered with at least so many entries.
constexpr DWORD kMinimumPaperCount = 374;
constexpr DWORD kMinimumListCount = 64;
constexpr DWORD kMinimumResolutionCount = 16;

constexpr DWORD kNoRequest = 0xFFFFFFFFu;

constexpr std::size_t kPaperNameCharacters = 64;
constexpr std::size_t kBinNameCharacters = 24;
constexpr std::size_t kLongNameCharacters = 64;

// The answer of a count question: the count raised to the requested one, then to the minimum.
DWORD CountAnswer(std::size_t count, DWORD requested, DWORD minimum)
{
    DWORD answer = static_cast<DWORD>(std::min<std::size_t>(count, 0xFFFFFFFFu));
    if (requested != kNoRequest) {
        answer = std::max(answer, requested);
    }
    return std::max(answer, minimum);
}

// Writes entries into the caller's buffer: the view is the measured size of the whole answer.
class Writer {
public:
    Writer(void* output, std::size_t size) : data_(static_cast<std::uint8_t*>(output)), size_(size) {}

    void U16(std::uint16_t value)
    {
        LittleEndian::WriteU16(data_, size_, at_, value);
        at_ += 2;
    }
    void U32(std::uint32_t value)
    {
        LittleEndian::WriteU32(data_, size_, at_, value);
        at_ += 4;
    }
    void Skip(std::size_t bytes) { at_ += bytes; }
    // A field of characters: the text cut to hold its zero, zeros after.
    void Field(const CXString& text, std::size_t characters)
    {
        const std::size_t count = std::min(text.GetLength(), characters - 1);
        for (std::size_t i = 0; i < characters; ++i)
            U16(i < count ? text.str()[i] : 0);
    }
    // A text and its zero.
    void Text(const CXString& text)
    {
        for (const char16_t c : text.str())
            U16(c);
        U16(0);
    }
    std::uint8_t* Here() { return data_ + at_; }
    std::size_t At() const { return at_; }
    std::uint8_t* Data() { return data_; }
    std::size_t Size() const { return size_; }

private:
    std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool IsStandardKind(int kind)
{
    return kind == PAGE_SIZE_TYPE_STANDARD || kind == PAGE_SIZE_TYPE_ENVELOPE || kind == PAGE_SIZE_TYPE_USER_CUSTOM;
}

// The two programs that only take the standard, envelope and custom sizes.
bool IsNarrowPaperCaller()
{
    const CXString module = OperatingSystem::GetNameOfModule(false);
    return module.CompareNoCase(CXString(u"acad.exe")) == 0 || module.CompareNoCase(CXString(u"addplwiz.exe")) == 0;
}

// A name of a record field up to its zero, cut to the room of a field of characters.
template <std::size_t N>
CXString FieldName(const char16_t (&field)[N])
{
    return CapabilityBlobs::GetText(field);
}

}  // namespace

HRESULT MSDeviceCapabilities::GetCachedDeviceCapabilities(HANDLE printer, int capability, void* output,
                                                          XDevmode* settings, DWORD requested, DWORD* value)
{
    try {
        Initialize(printer, false);
        return DispatchDeviceCapability(capability, output, settings, requested, value);
    } catch (...) {
        return ReportFailure(u"MSDeviceCapabilities::GetCachedDeviceCapabilities");
    }
}

HRESULT MSDeviceCapabilities::DispatchDeviceCapability(int capability, void* output, XDevmode* settings,
                                                       DWORD requested, DWORD* value)
{
    DWORD ignored = 0;
    DWORD& answer = value != nullptr ? *value : ignored;
    answer = requested;
    const int index = static_cast<std::int16_t>(capability);
    const bool loaded = EnsureLoaded(index == DC_FIELDS || index == DC_COLLATE);
    if (!loaded || !spooler_) {
        return E_NOTIMPL;
    }

    switch (index) {
        case DC_FIELDS:
            answer = requested | kFields;
            return S_OK;
        case DC_COLLATE:
            answer = 1;
            return S_OK;

        case DC_PAPERS:
        case DC_PAPERSIZE:
        case DC_PAPERNAMES:
        case PRIVATE_PAPER_RECORDS:
        case PRIVATE_PAPER_NAME_TEXTS: {
            const ByteBuffer* blob = EnsureBlob(FAMILY_PAPER, settings);
            if (blob == nullptr) {
                return E_FAIL;
            }
            std::vector<PaperDatabaseRecord> records = CapabilityBlobs::ReadPaperBlob(*blob)->records;
            if ((index == DC_PAPERS || index == DC_PAPERSIZE || index == DC_PAPERNAMES) && IsNarrowPaperCaller()) {
                std::erase_if(records, [](const PaperDatabaseRecord& r) { return !IsStandardKind(r.kind); });
            }
            const HRESULT result =
                index == PRIVATE_PAPER_RECORDS || index == PRIVATE_PAPER_NAME_TEXTS ? kPrivateListAnswer : S_OK;
            if (index == PRIVATE_PAPER_NAME_TEXTS) {
                std::erase_if(records, [](const PaperDatabaseRecord& r) { return r.kind == PAGE_SIZE_TYPE_CUSTOM; });
            }
            if (output == nullptr) {
                answer = CountAnswer(records.size(), requested, kMinimumPaperCount);
                return result;
            }
            std::size_t size = 0;
            for (const PaperDatabaseRecord& r : records) {
                switch (index) {
                    case DC_PAPERS:
                        size += 2;
                        break;
                    case DC_PAPERSIZE:
                        size += 8;
                        break;
                    case DC_PAPERNAMES:
                        size += 2 * kPaperNameCharacters;
                        break;
                    case PRIVATE_PAPER_RECORDS:
                        size += CapabilityBlobs::kPaperRecordSize;
                        break;
                    default:
                        size += 2 * (FieldName(r.name).GetLength() + 1);
                        break;
                }
            }
            Writer out(output, size);
            for (const PaperDatabaseRecord& r : records) {
                switch (index) {
                    case DC_PAPERS:
                        out.U16(r.msPaperId);
                        break;
                    case DC_PAPERSIZE:
                        out.U32(static_cast<std::uint32_t>(r.width));
                        out.U32(static_cast<std::uint32_t>(r.length));
                        break;
                    case DC_PAPERNAMES:
                        out.Field(FieldName(r.name), kPaperNameCharacters);
                        break;
                    case PRIVATE_PAPER_RECORDS:
                        CapabilityBlobs::WritePaperRecord(out.Data(), out.Size(), out.At(), r);
                        out.Skip(CapabilityBlobs::kPaperRecordSize);
                        break;
                    default:
                        out.Text(FieldName(r.name));
                        break;
                }
            }
            // What was written: the records of kind 25007 are not among the names.
            answer = static_cast<DWORD>(records.size());
            return result;
        }

        case DC_BINS:
        case DC_BINNAMES:
        case PRIVATE_BIN_NAME_TEXTS:
        case PRIVATE_BIN_PAIRS:
        case PRIVATE_TRAY_VALUES: {
            const ByteBuffer* blob = EnsureBlob(FAMILY_BINS, settings);
            if (blob == nullptr) {
                return E_FAIL;
            }
            const std::vector<_tag_InputBinRec> records = *CapabilityBlobs::ReadBinBlob(*blob);
            const HRESULT result = index == DC_BINS || index == DC_BINNAMES ? S_OK : kPrivateListAnswer;
            if (output == nullptr) {
                answer = CountAnswer(records.size(), requested, kMinimumListCount);
                return result;
            }
            std::size_t size = 0;
            for (const _tag_InputBinRec& r : records) {
                switch (index) {
                    case DC_BINS:
                        size += 2;
                        break;
                    case DC_BINNAMES:
                        size += 2 * kBinNameCharacters;
                        break;
                    case PRIVATE_BIN_NAME_TEXTS:
                        size += 2 * (FieldName(r.name).GetLength() + 1);
                        break;
                    case PRIVATE_BIN_PAIRS:
                        size += 8;
                        break;
                    default:
                        size += 4;
                        break;
                }
            }
            Writer out(output, size);
            for (const _tag_InputBinRec& r : records) {
                switch (index) {
                    case DC_BINS:
                        out.U16(r.bin);
                        break;
                    case DC_BINNAMES:
                        out.Field(FieldName(r.name), kBinNameCharacters);
                        break;
                    case PRIVATE_BIN_NAME_TEXTS:
                        out.Text(FieldName(r.name));
                        break;
                    case PRIVATE_BIN_PAIRS:
                        // The two bytes after the bin are the caller's.
                        out.U16(r.bin);
                        out.Skip(2);
                        out.U32(static_cast<std::uint32_t>(r.trayValue));
                        break;
                    default:
                        out.U32(static_cast<std::uint32_t>(r.trayValue));
                        break;
                }
            }
            answer = static_cast<DWORD>(records.size());
            return result;
        }

        case DC_ENUMRESOLUTIONS:
        case PRIVATE_RESOLUTION_RECORDS: {
            const ByteBuffer* blob = EnsureBlob(FAMILY_RESOLUTIONS, settings);
            if (blob == nullptr) {
                return E_FAIL;
            }
            const std::vector<ResolutionEnumsRecord> records = CapabilityBlobs::ReadResolutionBlob(*blob)->records;
            if (index == PRIVATE_RESOLUTION_RECORDS) {
                if (output != nullptr) {
                    Writer out(output, records.size() * CapabilityBlobs::kResolutionRecordSize);
                    for (const ResolutionEnumsRecord& r : records) {
                        CapabilityBlobs::WriteResolutionRecord(out.Data(), out.Size(), out.At(), r);
                        out.Skip(CapabilityBlobs::kResolutionRecordSize);
                    }
                }
                answer = static_cast<DWORD>(records.size());
                return S_OK;
            }
            // 200 dpi in either direction is never offered.
            std::vector<ResolutionEnumsRecord> offered;
            for (const ResolutionEnumsRecord& r : records) {
                if (r.crossFeed != 200 && r.feed != 200) {
                    offered.push_back(r);
                }
            }
            if (output == nullptr) {
                answer = CountAnswer(offered.size(), requested, kMinimumResolutionCount);
                return S_OK;
            }
            // The default: the last record of order class 0, else the first.
            std::optional<ResolutionEnumsRecord> fallback;
            for (const ResolutionEnumsRecord& r : records) {
                if (r.orderClass == 0) {
                    fallback = r;
                }
            }
            if (!fallback && !records.empty()) {
                fallback = records.front();
            }
            // The requested count is the room of the caller's buffer; beyond the blob's records it
            // is filled with copies of the default.
            std::size_t room = requested != kNoRequest ? requested : offered.size();
            if (!fallback) {
                room = std::min(room, offered.size());
            }
            const std::size_t fromBlob = std::min(room, offered.size());
            const bool defaultWritten = std::any_of(offered.begin(), offered.begin() + fromBlob,
                                                    [](const ResolutionEnumsRecord& r) { return r.orderClass == 0; });
            Writer out(output, room * 8);
            for (std::size_t i = 0; i < room; ++i) {
                const bool useDefault = i >= fromBlob || (i == 0 && room < offered.size() && !defaultWritten);
                const ResolutionEnumsRecord& r = useDefault ? *fallback : offered[i];
                out.U32(static_cast<std::uint32_t>(r.crossFeed));
                out.U32(static_cast<std::uint32_t>(r.feed));
            }
            answer = static_cast<DWORD>(room);
            return S_OK;
        }

        case DC_FILEDEPENDENCIES: {
            const ByteBuffer* blob = EnsureBlob(FAMILY_DEPENDENT_FILES, settings);
            if (blob == nullptr) {
                return E_FAIL;
            }
            const std::vector<DependentFileRecord> records = *CapabilityBlobs::ReadDependentFilesBlob(*blob);
            if (output != nullptr) {
                Writer out(output, records.size() * 2 * kLongNameCharacters);
                for (const DependentFileRecord& r : records) {
                    out.Field(FieldName(r.name), kLongNameCharacters);
                }
            }
            answer = static_cast<DWORD>(records.size());
            return S_OK;
        }

        case DC_MEDIAREADY:
        case PRIVATE_MEDIA_READY_TEXT: {
            const ByteBuffer* blob = EnsureBlob(FAMILY_MEDIA_READY, settings);
            if (blob == nullptr) {
                return E_FAIL;
            }
            const std::vector<MediaReadyRecord> records = *CapabilityBlobs::ReadMediaReadyBlob(*blob);
            const HRESULT result = index == DC_MEDIAREADY ? S_OK : kPrivateListAnswer;
            if (records.empty()) {
                // Nothing to write: a count question keeps the requested count, a buffer gets none.
                answer = output == nullptr ? requested : 0;
                return result;
            }
            std::vector<CXString> names;
            for (const MediaReadyRecord& r : records) {
                CXString name = FieldName(r.paperName);
                const CXString media = FieldName(r.mediaTypeName);
                if (!media.IsEmpty()) {
                    name += CXString(u", ") + media;
                }
                names.push_back(name);
            }
            if (output != nullptr) {
                if (index == DC_MEDIAREADY) {
                    Writer out(output, names.size() * 2 * kLongNameCharacters);
                    for (const CXString& name : names) {
                        out.Field(name, kLongNameCharacters);
                    }
                } else {
                    CXString joined;
                    for (std::size_t i = 0; i < names.size(); ++i) {
                        joined += i == 0 ? names[i] : CXString(u" ") + names[i];
                    }
                    Writer out(output, 2 * (joined.GetLength() + 1));
                    out.Text(joined);
                }
            }
            answer = static_cast<DWORD>(names.size());
            return result;
        }

        case DC_MEDIATYPENAMES:
        case DC_MEDIATYPES:
        case PRIVATE_MEDIA_COLORS: {
            const Family family = index == PRIVATE_MEDIA_COLORS ? FAMILY_MEDIA_COLORS : FAMILY_MEDIA_TYPES;
            const ByteBuffer* blob = EnsureBlob(family, settings);
            if (blob == nullptr) {
                return E_FAIL;
            }
            const std::vector<MediaValueRecord> records = *CapabilityBlobs::ReadMediaValueBlob(*blob);
            const HRESULT result = index == PRIVATE_MEDIA_COLORS ? kPrivateListAnswer : S_OK;
            if (output == nullptr) {
                answer = CountAnswer(records.size(), requested, kMinimumListCount);
                return result;
            }
            Writer out(output, records.size() * (index == DC_MEDIATYPENAMES ? 2 * kLongNameCharacters : 4));
            for (const MediaValueRecord& r : records) {
                if (index == DC_MEDIATYPENAMES) {
                    out.Field(FieldName(r.name), kLongNameCharacters);
                } else {
                    out.U32(static_cast<std::uint32_t>(r.value));
                }
            }
            answer = static_cast<DWORD>(records.size());
            return result;
        }

        case DC_STAPLE: {
            const ByteBuffer* blob = EnsureBlob(FAMILY_STAPLE, settings);
            if (blob == nullptr) {
                return E_FAIL;
            }
            answer = *CapabilityBlobs::ReadStapleBlob(*blob);
            return S_OK;
        }

        case DC_MINEXTENT:
        case DC_MAXEXTENT:
        case DC_DUPLEX:
        case DC_COPIES:
        case DC_PRINTRATE:
        case DC_PRINTRATEUNIT:
        case DC_PRINTERMEM:
        case DC_PRINTRATEPPM:
        case DC_COLORDEVICE:
        case PRIVATE_TRAY_MAPPING_ENABLED:
        case PRIVATE_COLOR_WORD:
        case PRIVATE_COLLATE_WORD: {
            const ByteBuffer* blob = EnsureBlob(FAMILY_DEVICE_WORDS, settings);
            if (blob == nullptr) {
                return E_FAIL;
            }
            const DeviceCapabilityWords words = *CapabilityBlobs::ReadDeviceWordsBlob(*blob);
            const auto has = [&](std::uint32_t bit) { return (words.flags & bit) != 0; };
            switch (index) {
                case DC_MINEXTENT:
                    if (has(DeviceCapabilityWords::EXTENTS)) {
                        answer = std::uint32_t{words.minWidth} | (std::uint32_t{words.minLength} << 16);
                    }
                    break;
                case DC_MAXEXTENT:
                    if (has(DeviceCapabilityWords::EXTENTS)) {
                        answer = std::uint32_t{words.maxWidth} | (std::uint32_t{words.maxLength} << 16);
                    }
                    break;
                case DC_DUPLEX:
                    if (has(DeviceCapabilityWords::DUPLEX)) {
                        answer = words.duplex;
                    }
                    break;
                case DC_COPIES:
                    if (has(DeviceCapabilityWords::COPIES)) {
                        answer = words.maxCopies;
                    }
                    break;
                case DC_PRINTRATE:
                    if (has(DeviceCapabilityWords::PRINT_RATE)) {
                        answer = words.printRate;
                    }
                    break;
                case DC_PRINTRATEUNIT:
                    if (has(DeviceCapabilityWords::RATE_UNIT) &&
                        words.rateUnit >= VAL_PRINT_RATE_UNIT_PAGES_PER_MINUTE &&
                        words.rateUnit <= VAL_PRINT_RATE_UNIT_INCHES_PER_MINUTE) {
                        // 7700 to 7703 are the units PRINTRATEUNIT_PPM to _IPM, in order.
                        answer = words.rateUnit - VAL_PRINT_RATE_UNIT_PAGES_PER_MINUTE + PRINTRATEUNIT_PPM;
                    }
                    break;
                case DC_PRINTERMEM:
                    if (has(DeviceCapabilityWords::MEMORY)) {
                        answer = words.memory;
                    }
                    break;
                case DC_PRINTRATEPPM:
                    if (has(DeviceCapabilityWords::PAGES_PER_MINUTE)) {
                        answer = words.pagesPerMinute;
                    }
                    break;
                case DC_COLORDEVICE:
                    if (has(DeviceCapabilityWords::COLOR)) {
                        answer = words.color != 0 && requested != 0 ? 1 : 0;
                    }
                    break;
                case PRIVATE_TRAY_MAPPING_ENABLED:
                    answer = has(DeviceCapabilityWords::TRAY_MAPPING) ? 1 : 0;
                    break;
                case PRIVATE_COLOR_WORD:
                    if (has(DeviceCapabilityWords::COLOR)) {
                        answer = words.color;
                    }
                    break;
                default:
                    if (has(DeviceCapabilityWords::COLLATE)) {
                        answer = words.collate;
                    }
                    break;
            }
            return S_OK;
        }

        default:
            return E_NOTIMPL;
    }
}
