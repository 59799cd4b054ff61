// XOemPdev: the state of one PDEV that must survive from one DDI call to the next, and its
// property store: an integer key naming a byte buffer, the blackboard shared by the hooks, the
// generators, the write path, the feature modules and outside clients. The keys are listed in
// PdevProperties.h.
#pragma once

#include "pdev/PageSequenceState.h"
#include "pdev/PdevProperties.h"

#include "platform/Ddi.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"

#include <cstdint>
#include <map>
#include <memory>

class InsertionQueue;
struct IPrintCoreHelper;
struct IPrintOemDriverPS;
class PDLEncryption;
class ProductData;

// The private escapes by which a client sets and reads the store (XOemPdev::HandlePropertyEscape).
constexpr ULONG OEMESC_SET_PROPERTY = 0xF43574AA;
constexpr ULONG OEMESC_GET_PROPERTY_SIZE = 0xF43574AB;
constexpr ULONG OEMESC_GET_PROPERTY_BYTES = 0xF43574AC;
constexpr ULONG OEMESC_SET_LAST_PRINTED_PAGE = 0xF43574AD;

class XOemPdev {
public:
    // The buffers are shared by a copy of the map and never changed in place: a store replaces
    // the buffer, so a copy taken earlier keeps what it saw.
    using PropertyMap = std::map<std::int32_t, std::shared_ptr<const ByteBuffer>>;

    // The paper of the last generation, compared by the next one.
    struct LastPagePaper {
        bool customSize = false;  // the DEVMODE carried a paper length or width
        std::int32_t paperSize = -1;
        std::int32_t paperLength = -1;
        std::int32_t paperWidth = -1;
    };

    // The page-rotation record, advanced once per page; lengths in tenths of a millimetre.
    struct PageRotationState {
        std::int32_t bindingEdge = DataModelIds::VAL_UNSPECIFIED;
        std::int32_t firstFeedEdge = DataModelIds::VAL_UNSPECIFIED;
        std::int32_t previousFeedEdge = DataModelIds::VAL_UNSPECIFIED;
        bool backSideToggle = false;
        std::int32_t previousPageCount = 0;
        std::int32_t previousWidth = 0;
        std::int32_t previousLength = 0;
        std::int32_t mediaType = DataModelIds::VAL_UNSPECIFIED;
        std::int32_t previousMediaType = DataModelIds::VAL_UNSPECIFIED;
        std::int32_t tray = DataModelIds::VAL_UNSPECIFIED;
        std::int32_t previousTray = DataModelIds::VAL_UNSPECIFIED;
    };

    XOemPdev();
    virtual ~XOemPdev();
    XOemPdev(const XOemPdev&) = delete;
    XOemPdev& operator=(const XOemPdev&) = delete;

    // The property read as text, and true; the text emptied and false when the key is absent.
    // The text ends at its first zero unit or at the end of the bytes. A buffer of an odd number
    // of bytes is no UTF-16 text: ExceptionInvalidData naming the key and the size.
    virtual bool GetTextProperty(std::int32_t key, CXString& text) const;
    // The property's first four bytes as a little-endian value, and true; 0 and false when the
    // key is absent (callers that need another default test the answer). Fewer than four bytes:
    // ExceptionInvalidData naming the key, the size found and the 4 needed.
    virtual bool GetDwordProperty(std::int32_t key, std::int32_t& value) const;
    // A copy of the property's bytes, and true; the buffer emptied and false when the key is
    // absent. Never fails for a present key, so presence tests may use it.
    virtual bool GetProperty(std::int32_t key, ByteBuffer& buffer) const;
    // Stores the value as four little-endian bytes.
    virtual void SetDwordProperty(std::int32_t key, std::int32_t value);
    // Stores the text as UTF-16LE followed by a zero unit (2 x length + 2 bytes).
    virtual void SetTextProperty(std::int32_t key, const CXString& text);
    // Inserts or replaces the key with a copy of the bytes. Storing the DEVMODE (key 1) also
    // stores an empty settings-list cache (key 22), so that the list is rebuilt from it.
    virtual void SetProperty(std::int32_t key, const ByteBuffer& buffer);
    // Removes every key.
    virtual void ClearProperties();

    // True when the store holds the key, whatever its bytes (a key set to 0 is present).
    bool HasProperty(std::int32_t key) const;
    // The end of a document: every property goes but the DEVMODE (key 1), which is stored again
    // and so leaves an empty key 22 beside it.
    void ClearJobProperties();

    // The setters for what comes from outside the system (private escapes, the job's client
    // data). A key that the system keeps for itself (PdevProperties::IsClientSettable false) is
    // refused with ExceptionInvalidArgument naming it, and the store is left unchanged.
    void SetClientProperty(std::int32_t key, const ByteBuffer& buffer);
    void SetClientTextProperty(std::int32_t key, const CXString& text);
    void SetClientDwordProperty(std::int32_t key, std::int32_t value);

    // Answers the four property escapes of a client; E_NOTIMPL for any other code.
    // - OEMESC_SET_PROPERTY, input {int32 key, uint32 size, size bytes} of at least 12 bytes with
    //   the size within the input: stores the bytes under the key through the client setter, 1.
    //   E_FAIL for other input and for a key the driver keeps. Either answer is also written to an
    //   output of exactly 4 bytes.
    // - OEMESC_GET_PROPERTY_SIZE, input a 4-byte key, output exactly 4 bytes: the property's byte
    //   count, 1; E_FAIL (output untouched) for an absent key or other buffers.
    // - OEMESC_GET_PROPERTY_BYTES, input a 4-byte key, output any non-empty buffer: the output is
    //   zeroed, then the property's bytes copied to its start, 1; E_FAIL for an absent key, a
    //   property longer than the output or other buffers, the output left zeroed.
    // - OEMESC_SET_LAST_PRINTED_PAGE, input at least 4 bytes: property 48 := the int32, 1, and 1
    //   written to an output of exactly 4 bytes; E_FAIL for a shorter or missing input.
    // Nothing is read or written outside the caller's buffers.
    ULONG HandlePropertyEscape(SURFOBJ* surface, ULONG code, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut);

    // The map itself, so that a ResetPDEV can exchange the maps of two PDEVs.
    PropertyMap& GetPropertyMap() { return properties_; }
    const PropertyMap& GetPropertyMap() const { return properties_; }

    // The PDEV's PDL encryption, made on first use; the same object on every call.
    PDLEncryption& GetPdlEncryption();
    // Takes over the encryption state of the PDEV being replaced: the on and settings-read flags,
    // the pass phrase and the encryption object's settings (both objects made when missing).
    void CopyEncryptionState(XOemPdev& other);

    // Pages started since the last drawing call.
    std::int32_t GetTrailingBlankPages() const { return trailingBlankPages_; }
    void SetTrailingBlankPages(std::int32_t pages) { trailingBlankPages_ = pages; }
    // Pages started in the current document.
    std::int32_t GetPageCount() const { return pageCount_; }
    void SetPageCount(std::int32_t pages) { pageCount_ = pages; }
    // The document started without a spooler job id (the start after a ResetDC).
    bool IsResetDc() const { return resetDc_; }
    void SetResetDc(bool resetDc) { resetDc_ = resetDc; }

    // 0x200 for the PostScript plug-in; the low and high 32-bit words are what the watermark and
    // LAN-fax hooks take.
    std::uint64_t GetDriverKind() const { return driverKind_; }
    std::uint32_t GetDriverKindLow() const { return static_cast<std::uint32_t>(driverKind_); }
    std::uint32_t GetDriverKindHigh() const { return static_cast<std::uint32_t>(driverKind_ >> 32); }

    // The workflow object's product data, not owned; null until the PDEV is enabled.
    ProductData* GetProductData() const { return productData_; }
    void SetProductData(ProductData* productData) { productData_ = productData; }

    // The product's controller family; 5001 until the PDEV is enabled.
    std::int32_t GetControllerFamily() const { return controllerFamily_; }
    void SetControllerFamily(std::int32_t family) { controllerFamily_ = family; }

    // The core interfaces the plug-in object holds; not owned, null until enabled. Everything the
    // plug-in adds to the stream goes out through the driver interface's DrvWriteSpoolBuf.
    IPrintCoreHelper* GetCoreHelper() const { return coreHelper_; }
    void SetCoreHelper(IPrintCoreHelper* helper) { coreHelper_ = helper; }
    IPrintOemDriverPS* GetDriverInterface() const { return driver_; }
    void SetDriverInterface(IPrintOemDriverPS* driver) { driver_ = driver; }

    // The queue of the job's insertions, kept by the PDEV kind that generates code; null for none.
    InsertionQueue* FindInsertionQueue() const { return queue_; }

    // The PDEV state of a PDEVOBJ, null for a null PDEVOBJ or one not yet enabled: the PDEVOBJ's
    // pdevOEM always holds the PDEV as an XOemPdev, whatever its kind.
    static XOemPdev* FromPdevobj(PDEVOBJ pdevobj);

    // The paper the last generation used, and the page-rotation record; both carried over by a
    // ResetPDEV.
    LastPagePaper& GetLastPagePaper() { return lastPagePaper_; }
    const LastPagePaper& GetLastPagePaper() const { return lastPagePaper_; }
    PageRotationState& GetPageRotationState() { return pageRotationState_; }
    const PageRotationState& GetPageRotationState() const { return pageRotationState_; }

    // The job is encrypted under a pass phrase from its passcode (secure print with PDL
    // encryption); never reset for the PDEV's lifetime.
    bool IsPdlEncryptionOn() const { return pdlEncryptionOn_; }
    void SetPdlEncryptionOn(bool on) { pdlEncryptionOn_ = on; }
    // The encryption settings were read (once per PDEV).
    bool AreEncryptionSettingsRead() const { return encryptionSettingsRead_; }
    void SetEncryptionSettingsRead(bool read) { encryptionSettingsRead_ = read; }
    // The pass phrase the job is encrypted under.
    const CXString& GetPassPhrase() const { return passPhrase_; }
    void SetPassPhrase(const CXString& passPhrase) { passPhrase_ = passPhrase; }

    // Whether the driver collates this PDEV's jobs.
    PageSequenceState& GetPageSequenceState() { return pageSequence_; }
    const PageSequenceState& GetPageSequenceState() const { return pageSequence_; }

protected:
    // Set by the PDEV class of each plug-in kind.
    void SetDriverKind(std::uint64_t kind) { driverKind_ = kind; }
    void SetInsertionQueue(InsertionQueue* queue) { queue_ = queue; }

private:
    // The stored buffer, or null when absent.
    const ByteBuffer* Find(std::int32_t key) const;
    // Throws when a client may not set the key.
    static void RequireClientSettable(std::int32_t key, const char16_t* method);

    std::int32_t trailingBlankPages_ = 0;
    std::int32_t pageCount_ = 0;
    bool resetDc_ = false;
    std::uint64_t driverKind_ = 0;
    ProductData* productData_ = nullptr;
    std::int32_t controllerFamily_ = DataModelIds::VAL_UNSPECIFIED;
    IPrintCoreHelper* coreHelper_ = nullptr;
    IPrintOemDriverPS* driver_ = nullptr;
    InsertionQueue* queue_ = nullptr;
    LastPagePaper lastPagePaper_;
    PageRotationState pageRotationState_;
    bool pdlEncryptionOn_ = false;
    bool encryptionSettingsRead_ = false;
    CXString passPhrase_;
    PageSequenceState pageSequence_;
    std::unique_ptr<PDLEncryption> pdlEncryption_;
    PropertyMap properties_;
};
