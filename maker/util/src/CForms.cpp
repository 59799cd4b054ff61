#include "t2util/CForms.h"

#include "t2util/LittleEndian.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

// FORM_INFO_1W as EnumFormsW lays it out in the buffer (x64).
constexpr std::size_t kInfoSize = sizeof(FORM_INFO_1W);
constexpr std::size_t kInfoFlags = 0;
constexpr std::size_t kInfoName = 8;
constexpr std::size_t kInfoSize_cx = 16;
constexpr std::size_t kInfoSize_cy = 20;
constexpr std::size_t kInfoArea = 24;
static_assert(offsetof(FORM_INFO_1W, Flags) == kInfoFlags);
static_assert(offsetof(FORM_INFO_1W, pName) == kInfoName);
static_assert(offsetof(FORM_INFO_1W, Size) == kInfoSize_cx);
static_assert(offsetof(FORM_INFO_1W, ImageableArea) == kInfoArea);

// _TLV_FORM_INFO as bytes.
constexpr std::size_t kRecordNumber = 0;
constexpr std::size_t kRecordFlags = 4;
constexpr std::size_t kRecordName = 8;
constexpr std::size_t kRecordWidth = 136;
constexpr std::size_t kRecordLength = 140;
constexpr std::size_t kRecordArea = 144;
constexpr std::size_t kRecordKeyword = 160;
constexpr std::size_t kNameUnits = 64;
static_assert(offsetof(_TLV_FORM_INFO, flags) == kRecordFlags);
static_assert(offsetof(_TLV_FORM_INFO, name) == kRecordName);
static_assert(offsetof(_TLV_FORM_INFO, width) == kRecordWidth);
static_assert(offsetof(_TLV_FORM_INFO, length) == kRecordLength);
static_assert(offsetof(_TLV_FORM_INFO, imageableArea) == kRecordArea);
static_assert(offsetof(_TLV_FORM_INFO, keyword) == kRecordKeyword);
static_assert(CForms::kRecordSize == sizeof(_TLV_FORM_INFO));

// The name a structure's pName points at, read from inside the answer; false when it points
// elsewhere or runs off the end.
bool ReadName(const std::vector<std::uint8_t>& answer, std::uint64_t address, CXString& name)
{
    name.Empty();
    if (address == 0)
        return true;
    const auto base = reinterpret_cast<std::uintptr_t>(answer.data());
    if (address < base || address - base >= answer.size())
        return false;
    std::u16string text;
    for (std::size_t offset = static_cast<std::size_t>(address - base);; offset += 2) {
        if (!LittleEndian::Fits(answer.size(), offset, 2))
            return false;
        const char16_t unit = LittleEndian::ReadU16(answer.data(), answer.size(), offset);
        if (unit == u'\0')
            break;
        text += unit;
    }
    name = CXString(std::move(text));
    return true;
}

}  // namespace

CForms::CForms(HANDLE printer, bool load) : printer_(printer)
{
    if (load)
        Reload();
}

CForms::~CForms() = default;

bool CForms::Reload()
{
    forms_.clear();
    names_.clear();

    // The database may grow between the two calls; a few rounds settle it.
    std::vector<std::uint8_t> answer;
    DWORD needed = 0;
    DWORD returned = 0;
    bool read = false;
    for (int round = 0; round < 4 && !read; ++round) {
        read = EnumFormsW(printer_, 1, answer.empty() ? nullptr : answer.data(), static_cast<DWORD>(answer.size()),
                          &needed, &returned) != FALSE;
        if (!read) {
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
                return false;
            answer.assign(needed, 0);
        }
    }
    if (!read || returned > answer.size() / kInfoSize)
        return false;

    // Form numbers are 16 bits wide.
    const std::size_t count = std::min<std::size_t>(returned, std::numeric_limits<std::uint16_t>::max());
    std::vector<_TLV_FORM_INFO> forms(count);
    std::vector<CXString> names(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i * kInfoSize;
        const std::uint8_t* data = answer.data();
        const std::size_t size = answer.size();
        if (!ReadName(answer, LittleEndian::ReadU64(data, size, at + kInfoName), names[i]))
            return false;
        _TLV_FORM_INFO& form = forms[i];
        form = {};
        form.number = static_cast<std::uint16_t>(i + 1);
        form.flags = LittleEndian::ReadU32(data, size, at + kInfoFlags);
        const std::size_t units = std::min(names[i].GetLength(), kNameUnits - 1);
        std::copy_n(names[i].c_str(), units, form.name);
        form.width = LittleEndian::ReadI32(data, size, at + kInfoSize_cx);
        form.length = LittleEndian::ReadI32(data, size, at + kInfoSize_cy);
        form.imageableArea.left = LittleEndian::ReadI32(data, size, at + kInfoArea);
        form.imageableArea.top = LittleEndian::ReadI32(data, size, at + kInfoArea + 4);
        form.imageableArea.right = LittleEndian::ReadI32(data, size, at + kInfoArea + 8);
        form.imageableArea.bottom = LittleEndian::ReadI32(data, size, at + kInfoArea + 12);
    }
    forms_ = std::move(forms);
    names_ = std::move(names);
    return true;
}

int CForms::GetNumForms() const
{
    return static_cast<int>(forms_.size());
}

const _TLV_FORM_INFO* CForms::GetFormW(int number) const
{
    if (number < 1 || number > GetNumForms())
        return nullptr;
    return &forms_[static_cast<std::size_t>(number - 1)];
}

const _TLV_FORM_INFO* CForms::GetFormW(const CXString& name) const
{
    if (name.IsEmpty())
        return nullptr;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i].CompareNoCase(name) == 0)
            return &forms_[i];
    return nullptr;
}

bool CForms::AddFormW(std::uint32_t flags, const CXString& name, std::int32_t width, std::int32_t length,
                      const RECTL& imageableArea)
{
    std::u16string text = name.str();
    FORM_INFO_1W info = {};
    info.Flags = flags;
    info.pName = text.data();
    info.Size = {width, length};
    info.ImageableArea = imageableArea;
    if (!::AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&info)))
        return false;
    Reload();
    return true;
}

ByteBuffer CForms::GetFormTableBytes() const
{
    if (forms_.empty())
        return {};
    // At most 65535 records of 292 bytes: no overflow.
    const std::vector<std::uint8_t> zeros(forms_.size() * kRecordSize, 0);
    ByteBuffer table(zeros.data(), zeros.size());
    std::uint8_t* data = table.data();
    const std::size_t size = table.size();
    for (std::size_t i = 0; i < forms_.size(); ++i) {
        const _TLV_FORM_INFO& form = forms_[i];
        const std::size_t at = i * kRecordSize;
        LittleEndian::WriteU16(data, size, at + kRecordNumber, form.number);
        LittleEndian::WriteU32(data, size, at + kRecordFlags, form.flags);
        for (std::size_t unit = 0; unit < kNameUnits; ++unit)
            LittleEndian::WriteU16(data, size, at + kRecordName + 2 * unit, form.name[unit]);
        LittleEndian::WriteU32(data, size, at + kRecordWidth, static_cast<std::uint32_t>(form.width));
        LittleEndian::WriteU32(data, size, at + kRecordLength, static_cast<std::uint32_t>(form.length));
        LittleEndian::WriteU32(data, size, at + kRecordArea, static_cast<std::uint32_t>(form.imageableArea.left));
        LittleEndian::WriteU32(data, size, at + kRecordArea + 4, static_cast<std::uint32_t>(form.imageableArea.top));
        LittleEndian::WriteU32(data, size, at + kRecordArea + 8, static_cast<std::uint32_t>(form.imageableArea.right));
        LittleEndian::WriteU32(data, size, at + kRecordArea + 12,
                               static_cast<std::uint32_t>(form.imageableArea.bottom));
        for (std::size_t unit = 0; unit < kNameUnits; ++unit)
            LittleEndian::WriteU16(data, size, at + kRecordKeyword + 2 * unit, form.keyword[unit]);
    }
    return table;
}
