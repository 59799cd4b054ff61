#include "pdev/XOemPdev.h"

#include "encryption/PDLEncryption.h"

#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr ULONG kDone = 1;
constexpr ULONG kFail = static_cast<ULONG>(E_FAIL);
constexpr ULONG kNotMine = static_cast<ULONG>(E_NOTIMPL);

// The head of OEMESC_SET_PROPERTY's input: the key and the byte count before the bytes.
constexpr std::size_t kSetPropertyHead = 8;
// The smallest input OEMESC_SET_PROPERTY takes.
constexpr std::size_t kSetPropertyMinimum = 12;
// A key, a page count and the answer copy: one 32-bit value each.
constexpr std::size_t kValueSize = 4;

const std::uint8_t* Bytes(const void* buffer)
{
    return static_cast<const std::uint8_t*>(buffer);
}

std::uint8_t* Bytes(void* buffer)
{
    return static_cast<std::uint8_t*>(buffer);
}

// The key of an input that is exactly one key.
bool ReadKeyInput(ULONG cjIn, const void* pvIn, std::int32_t& key)
{
    if (pvIn == nullptr || cjIn != kValueSize)
        return false;
    key = LittleEndian::ReadI32(Bytes(pvIn), cjIn, 0);
    return true;
}

// The answer copied to an output that has room for exactly it.
void CopyAnswer(ULONG answer, ULONG cjOut, void* pvOut)
{
    if (pvOut != nullptr && cjOut == kValueSize)
        LittleEndian::WriteU32(Bytes(pvOut), cjOut, 0, answer);
}

}  // namespace

XOemPdev::XOemPdev() = default;

XOemPdev* XOemPdev::FromPdevobj(PDEVOBJ pdevobj)
{
    return pdevobj == nullptr ? nullptr : static_cast<XOemPdev*>(pdevobj->pdevOEM);
}

XOemPdev::~XOemPdev()
{
    // The encryption object goes before the store, as the PDEV's teardown has always run.
    pdlEncryption_.reset();
    properties_.clear();
}

const ByteBuffer* XOemPdev::Find(std::int32_t key) const
{
    const auto found = properties_.find(key);
    return found == properties_.end() ? nullptr : found->second.get();
}

bool XOemPdev::GetTextProperty(std::int32_t key, CXString& text) const
{
    const ByteBuffer* bytes = Find(key);
    if (bytes == nullptr) {
        text.Empty();
        return false;
    }
    if (bytes->size() % 2 != 0) {
        T2_THROW(InvalidData, u"XOemPdev::GetTextProperty",
                 u"%s: size %zu is odd, a UTF-16 text needs an even number of bytes", PdevProperties::Describe(key),
                 bytes->size());
    }
    text = bytes->getAsStringValue();
    return true;
}

bool XOemPdev::GetDwordProperty(std::int32_t key, std::int32_t& value) const
{
    const ByteBuffer* bytes = Find(key);
    if (bytes == nullptr) {
        value = 0;
        return false;
    }
    // Longer buffers are read by their first four bytes: a text key read as a value is allowed.
    if (bytes->size() < 4) {
        T2_THROW(InvalidData, u"XOemPdev::GetDwordProperty", u"%s: size %zu is below the 4 bytes of a 32-bit value",
                 PdevProperties::Describe(key), bytes->size());
    }
    value = bytes->getAsLongValue();
    return true;
}

bool XOemPdev::GetProperty(std::int32_t key, ByteBuffer& buffer) const
{
    const ByteBuffer* bytes = Find(key);
    if (bytes == nullptr) {
        buffer.clear();
        return false;
    }
    buffer = *bytes;
    return true;
}

void XOemPdev::SetDwordProperty(std::int32_t key, std::int32_t value)
{
    SetProperty(key, ByteBuffer::createFromLongValue(value));
}

void XOemPdev::SetTextProperty(std::int32_t key, const CXString& text)
{
    SetProperty(key, ByteBuffer::createFromStringValue(text));
}

void XOemPdev::SetProperty(std::int32_t key, const ByteBuffer& buffer)
{
    properties_[key] = std::make_shared<const ByteBuffer>(buffer);
    if (key == PDEVPROP_PUBLIC_DEVMODE)
        properties_[PDEVPROP_DEVMODE_LIST_CACHE] = std::make_shared<const ByteBuffer>();
}

void XOemPdev::ClearProperties()
{
    properties_.clear();
}

bool XOemPdev::HasProperty(std::int32_t key) const
{
    return Find(key) != nullptr;
}

void XOemPdev::ClearJobProperties()
{
    ByteBuffer devmode;
    const bool hasDevmode = GetProperty(PDEVPROP_PUBLIC_DEVMODE, devmode);
    ClearProperties();
    if (hasDevmode)
        SetProperty(PDEVPROP_PUBLIC_DEVMODE, devmode);
}

void XOemPdev::RequireClientSettable(std::int32_t key, const char16_t* method)
{
    if (!PdevProperties::IsClientSettable(key)) {
        T2_THROW(InvalidArgument, method, u"%s is kept by the driver and cannot be set by a client",
                 PdevProperties::Describe(key));
    }
}

void XOemPdev::SetClientProperty(std::int32_t key, const ByteBuffer& buffer)
{
    RequireClientSettable(key, u"XOemPdev::SetClientProperty");
    SetProperty(key, buffer);
}

void XOemPdev::SetClientTextProperty(std::int32_t key, const CXString& text)
{
    RequireClientSettable(key, u"XOemPdev::SetClientTextProperty");
    SetTextProperty(key, text);
}

void XOemPdev::SetClientDwordProperty(std::int32_t key, std::int32_t value)
{
    RequireClientSettable(key, u"XOemPdev::SetClientDwordProperty");
    SetDwordProperty(key, value);
}

PDLEncryption& XOemPdev::GetPdlEncryption()
{
    if (!pdlEncryption_)
        pdlEncryption_ = std::make_unique<PDLEncryption>();
    return *pdlEncryption_;
}

void XOemPdev::CopyEncryptionState(XOemPdev& other)
{
    pdlEncryptionOn_ = other.pdlEncryptionOn_;
    encryptionSettingsRead_ = other.encryptionSettingsRead_;
    passPhrase_ = other.passPhrase_;
    GetPdlEncryption().CopyFrom(other.GetPdlEncryption());
}

ULONG XOemPdev::HandlePropertyEscape(SURFOBJ*, ULONG code, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut)
{
    switch (code) {
        case OEMESC_SET_PROPERTY: {
            ULONG answer = kFail;
            if (pvIn != nullptr && cjIn >= kSetPropertyMinimum) {
                const std::int32_t key = LittleEndian::ReadI32(Bytes(pvIn), cjIn, 0);
                const std::uint32_t size = LittleEndian::ReadU32(Bytes(pvIn), cjIn, 4);
                // A key the driver keeps for itself is refused here, before the setter would throw.
                if (size <= cjIn - kSetPropertyHead && PdevProperties::IsClientSettable(key)) {
                    SetClientProperty(key, ByteBuffer(Bytes(pvIn) + kSetPropertyHead, size));
                    answer = kDone;
                }
            }
            CopyAnswer(answer, cjOut, pvOut);
            return answer;
        }
        case OEMESC_GET_PROPERTY_SIZE: {
            std::int32_t key = 0;
            if (!ReadKeyInput(cjIn, pvIn, key) || pvOut == nullptr || cjOut != kValueSize)
                return kFail;
            const ByteBuffer* bytes = Find(key);
            if (bytes == nullptr)
                return kFail;
            LittleEndian::WriteU32(Bytes(pvOut), cjOut, 0, static_cast<std::uint32_t>(bytes->size()));
            return kDone;
        }
        case OEMESC_GET_PROPERTY_BYTES: {
            if (pvOut == nullptr || cjOut == 0)
                return kFail;
            std::memset(pvOut, 0, cjOut);
            std::int32_t key = 0;
            if (!ReadKeyInput(cjIn, pvIn, key))
                return kFail;
            const ByteBuffer* bytes = Find(key);
            if (bytes == nullptr || bytes->size() > cjOut)
                return kFail;
            std::copy_n(bytes->data(), bytes->size(), Bytes(pvOut));
            return kDone;
        }
        case OEMESC_SET_LAST_PRINTED_PAGE: {
            if (pvIn == nullptr || cjIn < kValueSize)
                return kFail;
            SetClientDwordProperty(PDEVPROP_LAST_PRINTED_PAGE, LittleEndian::ReadI32(Bytes(pvIn), cjIn, 0));
            CopyAnswer(kDone, cjOut, pvOut);
            return kDone;
        }
        default:
            return kNotMine;
    }
}
