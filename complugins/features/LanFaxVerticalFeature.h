// LanFaxVerticalFeature: the LAN-fax client data of a PDEV and the fax attributes in the job. A
// client hands over recipients, options, a cover-sheet prolog and a confirmation e-mail by escape;
// the user's fax data file (an INI file the client writes) feeds the job ticket and is cleaned up
// afterwards as the user's persistence preferences say. One object per PDEV, made with it.
//
// Everything read from a client or from the file is outside input: counts and lengths are checked
// against the buffer before anything is read, texts are read within their fields, and the values
// written into the stream keep only the characters their field needs (renps/insertion/PjlValue.h).
//
// The lines in the stream (EmitFaxHeader, WriteFaxJobAttributes, WriteFaxOidComments,
// SetInsertionText) are built beside the other job headers, in renps/insertion/LanFaxJobAttributes.cpp.
#pragma once

#include "platform/Ddi.h"
#include "platform/PrintOem.h"
#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"
#include "t2util/UTF8Ini.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class DataModelFeatureServices;
class InsertionQueue;
class PdlInsertion;
class ProductData;
class XDevmode;
class XOemPdev;

// The private escapes by which a client hands over the fax data.
constexpr ULONG OEMESC_SET_FAX_RECIPIENTS = 0xF43575CC;
constexpr ULONG OEMESC_SET_CLIENT_PROLOG_DATA = 0xF43575CD;
constexpr ULONG OEMESC_SET_FAX_EXTRA_DATA = 0xF43575CF;
constexpr ULONG OEMESC_SET_FAX_CONFIRMATION_EMAIL = 0xF43575D0;

// One recipient of OEMESC_SET_FAX_RECIPIENTS (a LanFaxClientRecipient record), its texts read
// within their fields.
struct LanFaxClientRecipient {
    static constexpr std::size_t kSize = 102;
    static constexpr std::size_t kFaxNumberOffset = 0;
    static constexpr std::size_t kFaxNumberChars = 47;
    static constexpr std::size_t kMailboxOffset = 94;
    static constexpr std::size_t kMailboxChars = 4;

    CXString faxNumber;
    CXString mailbox;  // "0" or empty: none
};

// The record of OEMESC_SET_FAX_EXTRA_DATA (LanFaxClientOptions), its texts read within their fields.
struct LanFaxClientOptions {
    static constexpr std::size_t kFixedSize = 58;
    static constexpr std::size_t kPrefixOffset = 14;
    static constexpr std::size_t kPrefixChars = 5;
    static constexpr std::size_t kAccountOffset = 24;
    static constexpr std::size_t kAccountChars = 17;
    static constexpr std::size_t kSendTimeOffset = 58;  // up to the end of the record

    std::uint32_t reportMode = 0;
    std::uint32_t resolution = 0;
    std::uint32_t transmissionType = 0;
    bool delayedSend = false;
    CXString diallingPrefix;
    CXString account;
    CXString sendTime;
};

// One recipient value of the fax data file (a LanFaxFileRecipient record).
struct LanFaxFileRecipient {
    static constexpr std::size_t kSize = 504;

    CXString name;       // feature 379
    CXString faxNumber;  // feature 380
    CXString text381;
    CXString text382;
    CXString text383;
    std::int32_t value384 = 0;

    // The record's fields from its 504 bytes (which must be there).
    static LanFaxFileRecipient FromBytes(const std::uint8_t* record);
    // The 504 bytes of the record; texts longer than their field are cut to it.
    ByteBuffer ToBytes() const;
};

// "," or a blank becomes ";", separators at the ends go, and each run inside becomes one ";".
CXString NormalizeRecipientList(const CXString& list);
// Each run of ";" becomes one, and those at the ends go.
CXString CollapseSeparators(const CXString& list);

class LanFaxVerticalFeature {
public:
    // OEMESC_SET_FAX_RECIPIENTS: a DWORD count, then count recipient records (LanFaxClientRecipient).
    static constexpr std::size_t kRecipientCountSize = 4;
    static constexpr std::size_t kRecipientRecordSize = LanFaxClientRecipient::kSize;
    // OEMESC_SET_FAX_EXTRA_DATA: the fixed part of the options record (LanFaxClientOptions).
    static constexpr std::size_t kClientOptionsFixedSize = LanFaxClientOptions::kFixedSize;
    // The most recipients a fax data file may announce; a larger count marks the file as damaged.
    static constexpr std::int32_t kMaxFileRecipients = 1000;
    // The longest cover-sheet note and e-mail text a data file may hold, in bytes with the null.
    static constexpr std::int32_t kMaxFileTextBytes = 64 * 1024;

    LanFaxVerticalFeature();
    ~LanFaxVerticalFeature();
    LanFaxVerticalFeature(const LanFaxVerticalFeature&) = delete;
    LanFaxVerticalFeature& operator=(const LanFaxVerticalFeature&) = delete;

    // At EnablePDEV: keeps the driver interface, the PDEV's words as the capability word and the
    // controller family; with settings, reads the job type, and a fax job makes the job raw
    // (GCAPS_DONTJOURNAL in the DEVINFO). The client prolog is not armed. 0.
    HRESULT HandleEnablePDEV(PDEVOBJ pdevobj, XDevmode& settings, DEVINFO* devInfo, IPrintOemDriverPS* driver,
                             std::uint32_t kindLow, std::uint32_t kindHigh, std::int32_t controllerFamily);
    // Frees the client's buffers and forgets the driver interface, when the PDEV is disabled. 0.
    HRESULT ReleaseBuffers(PDEVOBJ pdevobj);
    // At ResetPDEV: takes over the old object's three buffers (it keeps none) and its confirmation
    // e-mail; the prolog is not armed. 0.
    HRESULT CopyFrom(LanFaxVerticalFeature& other);

    // The preparation at the start of the stream: the printer's product, then InitializeForPrinter.
    void SetProductData(HANDLE printer, ProductData* productData, bool first, bool second);
    // The printer's names, the per-printer preference key, the capability word (the driver's under
    // mask 0x807C0) and the data file's path.
    void InitializeForPrinter(HANDLE printer, bool first, bool second);
    // The fax data file of the printer: "<application data>\Talvo\tfd<crc>.fax", or
    // "<profile>\tfd<crc>.fax" when the application folder cannot be had.
    void MakeFaxDataFilePath(const CXString& printerName);
    // A preference by its feature (353, 354, 1053) from the per-printer key; false for another
    // feature (value then the default).
    bool GetPreferenceFlag(std::int32_t featureId, bool& value, bool defaultValue, bool perPrinter);
    void SetPersistRecipients(bool persist) { persistRecipients_ = persist; }
    void SetPersistCoversheetNotes(bool persist) { persistCoversheetNotes_ = persist; }
    void SetPersistConfirmationEmail(bool persist) { persistConfirmationEmail_ = persist; }

    // The four escapes of the client: S_OK when the data was taken, E_FAIL for input or output of
    // the wrong shape, data already held or a record that does not fit; with a one-byte output, 1
    // for S_OK and 0 otherwise. E_NOTIMPL for every other code (a 32-bit 0 into an output of four
    // bytes or more).
    ULONG HandleClientEscape(SURFOBJ* surface, XOemPdev& pdev, ULONG code, ULONG cjIn, const void* pvIn, ULONG cjOut,
                             void* pvOut);
    // At PSINJECT_BEGINPROLOG: arms the prolog and writes it when it is held. S_OK when nothing was
    // to be written; a failed write's answer otherwise.
    HRESULT Handle_PSINJECT_BEGINPROLOG(PDEVOBJ pdevobj, XOemPdev& pdev);
    // The client's prolog out through the core driver, once: E_FAIL when it went out before, or when
    // there is none (which marks it as written after the first page); else the write's answer.
    HRESULT WriteClientBuffer(PDEVOBJ pdevobj);

    // The data file into the file recipients, the e-mail and the note: true when a file of version
    // 5 or more was read. A file that cannot be read, or whose counts or lengths do not fit, counts
    // as empty (false) and is reported; it is left as it is. Otherwise a missing or older file has
    // the preferences applied (WriteFaxDataFile) and gives false.
    bool ReadFaxDataFile(bool recipients, bool email, bool coverNote, bool familyFix);
    // The file's data into the job's fax settings (collection FEAT_FAX) of the data model, when
    // services are given; the file's data is let go in any case.
    void SetFaxFeatures(DataModelFeatureServices* services, bool coverNote, bool email);
    // Applies the persistence preferences to the data file: deleted when nothing persists, else the
    // parts that do not persist are blanked and the file made read-only and hidden again.
    void WriteFaxDataFile();

    // The fax attributes as insertions, at a generation: the job-attribute lines for the Fernel
    // family, the OID lines for the others; true.
    bool EmitFaxHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, InsertionQueue& queue,
                       ProductData* productData);
    bool WriteFaxJobAttributes(HANDLE printer, XOemPdev& pdev, XDevmode& settings, InsertionQueue& queue,
                               ProductData* productData, XDevmode& jobSettings);
    bool WriteFaxOidComments(HANDLE printer, XOemPdev& pdev, XDevmode& settings, InsertionQueue& queue,
                             ProductData* productData, XDevmode& jobSettings);
    // The text in the ANSI code page as the insertion's bytes (feature 0, at section); false for an
    // empty text.
    static bool SetInsertionText(PdlInsertion& insertion, const CXString& text, std::int32_t section);
    static CXString BoolText(bool value) { return CXString(value ? u"TRUE" : u"FALSE"); }

    // What the object holds, for the callers that decide on it and for tests.
    std::int32_t GetJobType() const { return jobType_; }
    std::uint64_t GetCapability() const { return capability_; }
    const CXString& GetFaxDataFilePath() const { return faxDataFilePath_; }
    const CXString& GetConfirmationEmail() const { return confirmationEmail_; }
    const CXString& GetCoverSheetNote() const { return coverSheetNote_; }
    bool HasClientRecipients() const { return clientRecipients_.has_value(); }
    bool HasClientPrologData() const { return prolog_.has_value(); }
    bool HasClientOptions() const { return options_.has_value(); }
    // The escape's recipients, read within the buffer (count capped by the records present).
    std::vector<LanFaxClientRecipient> GetClientRecipients() const;
    // The count the escape's buffer announces; 0 without a buffer.
    std::uint32_t GetClientRecipientCount() const;
    LanFaxClientOptions GetClientOptions() const;
    // The recipients read from the data file.
    const std::vector<LanFaxFileRecipient>& GetFileRecipients() const { return fileRecipients_; }
    bool HasFileRecipients() const { return fileRecipientsRead_; }

    // The records of the escapes, read within the buffer; for the escape hook's checks and tests.
    static std::vector<LanFaxClientRecipient> ReadClientRecipients(const ByteBuffer& buffer);
    static LanFaxClientOptions ReadClientOptions(const ByteBuffer& buffer);

private:
    void FreeFileData();
    CXString PreferenceKey() const;
    // Records the damage of the data file in a report; the file then counts as empty.
    void ReportDamagedFile(const CXString& what) const;

    HANDLE printer_ = nullptr;
    CXString printerName_;
    CXString driverName_;
    CXString portName_;
    CXString preferenceKey_;
    IPrintOemDriverPS* driver_ = nullptr;
    std::optional<ByteBuffer> prolog_;
    std::optional<ByteBuffer> clientRecipients_;  // the escape's form: count, then 102-byte records
    std::optional<ByteBuffer> options_;
    std::vector<LanFaxFileRecipient> fileRecipients_;  // the data file's records
    bool fileRecipientsRead_ = false;
    std::uint64_t capability_ = 0;
    bool prologArmed_ = false;
    bool prologWritten_ = false;
    CXString faxDataFilePath_;
    bool persistRecipients_ = false;
    bool persistCoversheetNotes_ = false;
    bool persistConfirmationEmail_ = false;
    CXString coverSheetNote_;
    CXString confirmationEmail_;
    std::int32_t controllerFamily_ = 0;
    ProductData* productData_ = nullptr;
    CXString productId_;
    std::int32_t jobType_;
    UTF8Ini ini_;
};
