// LanFaxVerticalFeature: the LAN-fax client data and the fax attributes in the job. One object per
// PDEV. The client data, the data file and the attributes come with the feature itself; until
// then the object holds no buffers, sets no capability, writes nothing and refuses a client's data.
#pragma once

#include "platform/Ddi.h"
#include "platform/PrintOem.h"
#include "platform/WinTypes.h"
#include "t2util/CXString.h"

#include <cstddef>
#include <cstdint>

class DataModelFeatureServices;
class InsertionQueue;
class ProductData;
class XDevmode;
class XOemPdev;

// The private escapes by which a client hands over the fax data.
constexpr ULONG OEMESC_SET_FAX_RECIPIENTS = 0xF43575CC;
constexpr ULONG OEMESC_SET_CLIENT_PROLOG_DATA = 0xF43575CD;
constexpr ULONG OEMESC_SET_FAX_EXTRA_DATA = 0xF43575CF;
constexpr ULONG OEMESC_SET_FAX_CONFIRMATION_EMAIL = 0xF43575D0;

class LanFaxVerticalFeature {
public:
    // OEMESC_SET_FAX_RECIPIENTS: a DWORD count, then count recipient records (LanFaxClientRecipient).
    static constexpr std::size_t kRecipientCountSize = 4;
    static constexpr std::size_t kRecipientRecordSize = 102;
    // OEMESC_SET_FAX_EXTRA_DATA: the fixed part of the options record (LanFaxClientOptions).
    static constexpr std::size_t kClientOptionsFixedSize = 58;

    LanFaxVerticalFeature();
    ~LanFaxVerticalFeature();
    LanFaxVerticalFeature(const LanFaxVerticalFeature&) = delete;
    LanFaxVerticalFeature& operator=(const LanFaxVerticalFeature&) = delete;

    // At EnablePDEV: keeps the driver interface, the kind words and the controller family; a fax
    // job makes the job raw (GCAPS_DONTJOURNAL in the DEVINFO).
    HRESULT HandleEnablePDEV(PDEVOBJ pdevobj, XDevmode& settings, DEVINFO* devInfo, IPrintOemDriverPS* driver,
                             std::uint32_t kindLow, std::uint32_t kindHigh, std::int32_t controllerFamily);
    // Frees the fax data a client handed over, when the PDEV is disabled.
    void ReleaseBuffers(PDEVOBJ pdevobj);
    // Takes over the buffers of the object of the PDEV being replaced.
    HRESULT CopyFrom(LanFaxVerticalFeature& other);

    // The fax job attributes as insertions, at a generation; true.
    bool EmitFaxHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, InsertionQueue& queue,
                       ProductData* productData);
    // The preparation at the start of the stream: the printer's product, the fax data file and
    // which client data persists.
    void SetProductData(HANDLE printer, ProductData* productData, bool first, bool second);
    void MakeFaxDataFilePath(const CXString& printerName);
    bool GetPreferenceFlag(std::int32_t featureId, bool& value, bool defaultValue, bool perPrinter);
    void SetPersistRecipients(bool persist);
    void SetPersistCoversheetNotes(bool persist);
    void SetPersistConfirmationEmail(bool persist);
    // The job ticket's fax data: the data file read (false while there is none to read), the fax
    // collection of the ticket filled from it, the data file written back.
    bool ReadFaxDataFile(bool recipients, bool coversheetNotes, bool confirmationEmail, bool extraData);
    void SetFaxFeatures(DataModelFeatureServices& services);
    void WriteFaxDataFile();
    // The client's prolog at PSINJECT_BEGINPROLOG; S_OK when there is none.
    HRESULT Handle_PSINJECT_BEGINPROLOG(PDEVOBJ pdevobj, XOemPdev& pdev);

    // A client's fax data (the four OEMESC_SET_FAX_ and OEMESC_SET_CLIENT_PROLOG_DATA escapes):
    // E_FAIL, and 0 in an output byte (output size 1), while no fax data can be kept; E_NOTIMPL for
    // every other code. The escape hook hands over only inputs that hold what each code reads first.
    ULONG HandleClientEscape(SURFOBJ* surface, XOemPdev& pdev, ULONG code, ULONG cjIn, const void* pvIn, ULONG cjOut,
                             void* pvOut);
};
