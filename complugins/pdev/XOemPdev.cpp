#include "pdev/XOemPdev.h"

#include "encryption/PDLEncryption.h"

#include "t2util/TalvoException.h"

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
