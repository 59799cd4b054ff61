// RenBase::GenerateTpif: the job ticket, built in a data model of its own from the job's settings
// and identity, corrected, and written as the TPIF document or the comment ticket.

#include "renbase/RenBase.h"

#include "renbase/JobIdentity.h"
#include "renbase/TicketCorrections.h"
#include "renbase/TlvTicketComments.h"

#include "appservices/ApplicationFeatureServices.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "encryption/PDLEncryption.h"
#include "features/LanFaxVerticalFeature.h"
#include "features/UserPreferenceVerticalFeature.h"
#include "jobsettings/JobAccounting.h"
#include "jobsettings/PageRotation.h"
#include "jobsettings/PrinterMargins.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "t2coms/CIPAddress.h"
#include "t2coms/DeviceInterface.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelServices.h"
#include "t2util/AttributeBytesFeatureId.h"
#include "t2util/DataEncrypter.h"
#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/Diagnostics.h"
#include "t2util/ExecutionContext.h"
#include "t2util/Number.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/PrintDriver.h"
#include "t2util/PrintJob.h"
#include "t2util/Printer.h"
#include "t2util/ProductData.h"
#include "t2util/TalvoException.h"
#include "t2util/TalvoUtilities.h"
#include "t2util/User.h"
#include "t2util/UtcTime.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <array>
#include <memory>

namespace {

using namespace DataModelIds;

constexpr const char16_t* kMethod = u"RenBase::GenerateTpif";

// The products whose printers take no ";" in a job name.
constexpr std::array<const char16_t*, 21> kNoSemicolonProducts = {
    u"PM25", u"PM27", u"PM46", u"PM45", u"PM44", u"PM43", u"PM42", u"PM41", u"PM40", u"PM39", u"PM38",
    u"PM37", u"PM36", u"PM24", u"PM35", u"PM48", u"PM34", u"PM33", u"PM47", u"PM32", u"PM31"};

FeatureIdWithContext Path(std::initializer_list<int> features)
{
    FeatureIdWithContext path;
    for (const int feature : features)
        path.PushFeature(FeatureId(feature));
    return path;
}

bool IsProduct(const CXString& id, std::initializer_list<const char16_t*> products)
{
    for (const char16_t* product : products)
        if (id.Compare(product) == 0)
            return true;
    return false;
}

// The ticket's current settings, with the support test of its feature services.
class Ticket {
public:
    explicit Ticket(DataModelFeatureServices& services) : services_(services) {}

    ListOfFeaturesRef Root() const { return services_.GetRootListOfFeatures(); }
    bool Supported(std::initializer_list<int> path) const { return services_.IsFeatureSupported(Path(path), false); }
    int Option(std::initializer_list<int> path) const
    {
        return Root().GetOptionFeature(Path(path)).GetValue().GetNumber();
    }
    void SetOption(std::initializer_list<int> path, int value) const
    {
        Root().GetOptionFeature(Path(path)).SetValue(ValueId(value));
    }
    CXString Text(std::initializer_list<int> path) const { return Root().GetStringFeature(Path(path)).GetValue(); }
    // A text longer than the feature takes is cut to its length: a long document name must not fail
    // the job.
    void SetText(std::initializer_list<int> path, const CXString& text) const
    {
        const StringFeatureRef feature = Root().GetStringFeature(Path(path));
        if (!feature.IsSupported())
            return;
        const int most = feature.GetStringCapabilities().GetMaxCharacters();
        const auto length = static_cast<std::size_t>(most);
        feature.SetValue(most > 0 && text.GetLength() > length ? CXString(text.str().substr(0, length)) : text);
    }
    void Unspecify(std::initializer_list<int> path) const { Root().GetFeature(Path(path)).SetIsSpecified(false); }
    DataModelFeatureServices& Services() const { return services_; }

private:
    DataModelFeatureServices& services_;
};

// What GetJobAccountingData gathered.
struct Accounting {
    int mode = VAL_UNSPECIFIED;
    CXString userId;
    CXString accountId;
    int accountType = VAL_UNSPECIFIED;
    CXString text;
    ByteBuffer maskedUser;
    ByteBuffer maskedText;
};

void SetAccounting(const Ticket& ticket, const Accounting& accounting)
{
    const ListOfFeaturesRef root = ticket.Root();
    const auto account = [&] { ticket.SetText({FEAT_ACCOUNT_ID}, accounting.accountId); };
    const auto user = [&] { ticket.SetText({FEAT_ACCOUNT_USER_ID}, accounting.userId); };
    const auto maskedUser = [&] {
        root.GetBytesFeature(FeatureId(FEAT_MASKED_USER_ID)).SetValue(accounting.maskedUser);
    };
    const auto code = [&] {
        ticket.SetText({FEAT_ACCOUNT_TEXT}, accounting.text);
        root.GetBytesFeature(FeatureId(FEAT_MASKED_ACCOUNT)).SetValue(accounting.maskedText);
    };
    const auto masking = [&](int value) { ticket.SetOption({FEAT_MASKED_USER_ID_ENCRYPTION}, value); };
    switch (accounting.mode) {
        case VAL_ACCOUNTING_THROUGH_PDEV:
            if (accounting.accountType == VAL_ACCOUNT_TYPE_GENERAL)
                ticket.SetText({FEAT_GENERAL_ACCOUNT}, accounting.accountId);
            else if (accounting.accountType == VAL_ACCOUNT_TYPE_GROUP)
                ticket.SetText({FEAT_GROUP_ACCOUNT}, accounting.accountId);
            else if (accounting.accountType != VAL_ACCOUNT_TYPE_ACCOUNT_ID)
                account();
            user();
            break;
        case VAL_ACCOUNTING_USER_AND_ACCOUNT_ID:
            account();
            user();
            break;
        case VAL_ACCOUNTING_USER:
            user();
            maskedUser();
            masking(VAL_ENCRYPTED);
            break;
        case VAL_ACCOUNTING_ACCOUNT:
            account();
            break;
        case VAL_ACCOUNTING_ACCOUNT_CODE:
            code();
            break;
        case VAL_ACCOUNTING_USER_AND_ACCOUNT:
            account();
            user();
            maskedUser();
            masking(VAL_ENCRYPTED);
            break;
        case VAL_ACCOUNTING_USER_ACCOUNT_AND_CODE:
        case VAL_ACCOUNTING_USER_ACCOUNT_AND_CODE_2:
            account();
            user();
            maskedUser();
            code();
            masking(VAL_ENCRYPTED);
            break;
        case VAL_ACCOUNTING_USER_AND_CODE:
            account();
            user();
            code();
            masking(VAL_UNSPECIFIED);
            ticket.Unspecify({FEAT_MASKED_USER_ID});
            break;
        case VAL_ACCOUNTING_MASKED_USER_AND_CODE:
            user();
            maskedUser();
            code();
            ticket.Unspecify({FEAT_ACCOUNT_ID});
            masking(VAL_ENCRYPTED);
            break;
        case VAL_ACCOUNTING_CODE_ONLY:
            code();
            ticket.Unspecify({FEAT_ACCOUNT_USER_ID});
            ticket.Unspecify({FEAT_ACCOUNT_ID});
            masking(VAL_UNSPECIFIED);
            ticket.Unspecify({FEAT_MASKED_USER_ID});
            break;
        default:
            break;
    }
    // Empty values stay out of the ticket.
    if (ticket.Supported({FEAT_MASKED_ACCOUNT}) && accounting.maskedText.getAsStringValueFromAnsiBuffer().IsEmpty()) {
        ticket.SetOption({FEAT_MASKED_ACCOUNT_ENCRYPTION}, VAL_UNSPECIFIED);
        ticket.Unspecify({FEAT_MASKED_ACCOUNT});
    }
    if (ticket.Supported({FEAT_MASKED_USER_ID}) && accounting.maskedUser.getAsStringValueFromAnsiBuffer().IsEmpty()) {
        masking(VAL_UNSPECIFIED);
        ticket.Unspecify({FEAT_MASKED_USER_ID});
    }
    if (ticket.Supported({FEAT_ACCOUNT_ID}) && accounting.accountId.IsEmpty())
        ticket.Unspecify({FEAT_ACCOUNT_ID});
    if (ticket.Supported({FEAT_ACCOUNT_TEXT}) && accounting.text.IsEmpty())
        ticket.Unspecify({FEAT_ACCOUNT_TEXT});
}

// A print-after time moved into the day after now.
void BringPrintAfterTimeForward(const Ticket& ticket, std::initializer_list<int> path)
{
    if (!ticket.Supported(path))
        return;
    const DateTimeFeatureRef time = ticket.Root().GetDateTimeFeature(Path(path));
    if (!time.IsSpecified())
        return;
    UtcTime moment(time.GetValue());
    moment.EnsureTimeIsWithinOneDayAfterCurrentTime();
    time.SetValue(moment.GetAsDateTime());
}

// The PDL-encryption key set-up of the ticket, for the job type as settled. A key made here takes
// effect only once the ticket that carries it is written (PDLEncryption::CommitKey).
bool SetUpEncryptionKey(const Ticket& ticket, XOemPdev& pdev, const AttributeBytesIndexedList& device, int jobType)
{
    PDLEncryption& encryption = pdev.GetPdlEncryption();
    const ListOfFeaturesRef root = ticket.Root();
    const bool deviceMode = ticket.Supported({FEAT_DEVICE_SETTINGS, FEAT_PDL_ENCRYPTION_DEVICE_MODE});
    if (!pdev.AreEncryptionSettingsRead() && ticket.Supported({FEAT_PDL_ENCRYPTION})) {
        bool on = jobType == VAL_JOB_TYPE_SECURE && root.GetBooleanFeature(FeatureId(FEAT_PDL_ENCRYPTION)).GetValue();
        if (deviceMode && jobType != VAL_JOB_TYPE_FAX) {
            const int mode = device.GetOptionValue(FEAT_PDL_ENCRYPTION_DEVICE_MODE);
            on = on || mode == VAL_PDL_ENCRYPTION_ALWAYS ||
                 (mode == VAL_PDL_ENCRYPTION_BY_JOB &&
                  ticket.Option({FEAT_PDL_ENCRYPTION_JOB_CHOICE}) == VAL_PDL_ENCRYPTION_JOB_ON);
        }
        pdev.SetPdlEncryptionOn(on);
        pdev.SetEncryptionSettingsRead(true);
        encryption.SetActive(on);
        ticket.SetOption({FEAT_PDL_ENCRYPTION_KEY, FEAT_PDL_ENCRYPTION_STATE},
                         on ? VAL_PDL_ENCRYPTION_ON : VAL_UNSPECIFIED);
    }
    if (!(jobType == VAL_JOB_TYPE_SECURE || (deviceMode && jobType != VAL_JOB_TYPE_FAX)) || !pdev.IsPdlEncryptionOn())
        return false;

    const bool fullHeaders = PDLEncryption::AreFullEncryptionHeadersOn();
    if (!fullHeaders) {
        ticket.SetOption({FEAT_PDL_ENCRYPTION_KEY, FEAT_PDL_ENCRYPTION_STATE}, VAL_UNSPECIFIED);
        ticket.SetOption({FEAT_PDL_ENCRYPTION_KEY, FEAT_PDL_ENCRYPTION_CIPHER}, VAL_UNSPECIFIED);
        ticket.Unspecify({FEAT_PDL_ENCRYPTION_KEY, FEAT_PDL_ENCRYPTION_ITERATIONS});
    } else {
        // They stay as the model has them, and the ticket carries them: the printer reads the
        // cipher and its iterations there.
        const IntegerFeatureRef iterations =
            root.GetIntegerFeature(Path({FEAT_PDL_ENCRYPTION_KEY, FEAT_PDL_ENCRYPTION_ITERATIONS}));
        iterations.SetValue(iterations.GetValue());
        ticket.SetOption({FEAT_PDL_ENCRYPTION_KEY, FEAT_PDL_ENCRYPTION_CIPHER},
                         ticket.Option({FEAT_PDL_ENCRYPTION_KEY, FEAT_PDL_ENCRYPTION_CIPHER}));
    }
    std::vector<BYTE> key;
    if (!encryption.GenerateGuidKey(key))
        return false;
    ByteBuffer keyBytes;
    keyBytes.append(key.data(), key.size());
    const CXString keyText = keyBytes.getAsStringValue();
    encryption.SetPassPhrase(keyText);
    if (fullHeaders) {
        ByteBuffer salt;
        encryption.GetSalt(salt, true);
        root.GetBytesFeature(Path({FEAT_PDL_ENCRYPTION_KEY, FEAT_PDL_ENCRYPTION_SALT})).SetValue(salt);
        encryption.SetEmitSalt(false);
    }
    const ByteBuffer wrapped = encryption.WrapKeyText(keyText);
    if (wrapped.size() == 0) {
        // The job was to be encrypted and cannot be: it fails at its header (PDLEncryption).
        ticket.SetOption({FEAT_PASSCODE_ENCRYPTION}, VAL_UNSPECIFIED);
        ticket.SetOption({FEAT_PDL_ENCRYPTION_KEY, FEAT_PDL_ENCRYPTION_STATE}, VAL_UNSPECIFIED);
        return false;
    }
    root.GetBytesFeature(Path({FEAT_PDL_ENCRYPTION_KEY, FEAT_PDL_ENCRYPTION_WRAPPED_KEY})).SetValue(wrapped);
    return true;
}

// The ticket as the printer's configuration asks for it, into ticket.
bool ExportTicket(DataModelManager& manager, ByteBuffer& ticket, const AttributeBytesIndexedList& device,
                  const ProductData& product, ApplicationFeatureServices* services, std::uint64_t driverKind)
{
    const BasicExecutionContext context(EXECUTION_CONTEXT_JOB_TICKET_EXPORT, __FILE__, kMethod, __LINE__, 0,
                                        CXString());
    const ExecutionContextLifetime lifetime(context);
    if (device.GetOptionValue(FEAT_JOB_TICKET_FORMAT) == VAL_TICKET_FORMAT_TLV_COMMENTS)
        return WriteTlvTicketComments(manager, ticket, driverKind);

    DataModelFeatureServices& features = manager.GetFeatureServices();
    const int jobType =
        features.GetRootListOfFeatures().GetOptionFeature(FeatureId(FEAT_JOB_TYPE)).GetValue().GetNumber();
    const std::unique_ptr<AttributeTranslatorForXml> translator = features.GetTpifTranslator(
        jobType == VAL_JOB_TYPE_FAX ? DataModelCodes::TPIF_FAX_JOB : DataModelCodes::TPIF_PRINT_JOB);
    const int encoding = Number::GetDoubleValue(product.GetInfo(CXString(u"TCPT_SUPPORT"))) >= 1.0 ? 2 : 1;
    ByteBuffer document;
    translator->ExportToBuffer(document, encoding, true);
    if (IsProduct(product.GetPrinterProductUniqueId(), {u"PM29", u"PM28"})) {
        ByteBuffer rewritten;
        TalvoUtilities::ReplaceAllOccurrencesOfAnsiStringAndAppendToByteBuffer(
            document.data(), document.size(), CXString(u"media-type syntax=\"keyword\""),
            CXString(u"media-type syntax=\"name\""), rewritten);
        document = rewritten;
    }
    ticket.append(document);
    if (services != nullptr)
        services->Refresh();
    return true;
}

}  // namespace

bool RenBase::GenerateTpif(HANDLE printer, const DEVMODEW* devmode, XOemPdev& pdev, XDevmode& settings,
                           ByteBuffer& ticket, std::uint32_t kindLow, std::uint32_t kindHigh, std::uint32_t,
                           ProductData* productData, ApplicationFeatureServices* services,
                           LanFaxVerticalFeature* lanFax)
{
    // 1. Entry.
    const BasicExecutionContext context(EXECUTION_CONTEXT_JOB_TICKET, __FILE__, kMethod, __LINE__, 0, CXString());
    const ExecutionContextLifetime lifetime(context);
    IncrementProcmonDiagnosticCounter(printer, 0);
    std::unique_ptr<MsFeatureManager> accessor;
    CreateMsFeatureManager(accessor, printer, &settings, 3, coreHelper_, nullptr);

    // 2. Only for the jobs that ask for a ticket.
    if (!settings.GetBooleanValueFromAttributeBytes(FEAT_SEND_JOB_TICKET))
        return false;
    if (productData == nullptr)
        T2_THROW(InvalidArgumentNullPointer, kMethod, u"the job has no product data to build its ticket for");
    const ProductData& product = *productData;
    const std::uint64_t driverKind = (std::uint64_t{kindHigh} << 32) | kindLow;
    const CXString productId = product.GetPrinterProductUniqueId();
    const int family = product.GetControllerFamily(true);

    // 3. The ticket's data model and its sources.
    Printer printerObject(printer);
    std::unique_ptr<DataModelManager> manager = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
        DataModelCodes::SETTINGS_SCOPE_DOCUMENT, PrintDriver::GetTalvoDriverDataFilePathFromHandle(printer),
        workflowObject_.IsLoaded() ? workflowObject_.GetProductStringLoader() : nullptr, services, false, true);
    DeviceSettingsManager deviceSettings(printerObject);
    const AttributeBytesIndexedList device = deviceSettings.GetDeviceSettingsCollection();
    DeviceInterface deviceInterface(printerObject.GetPrinterName(), CXString(), printer, 0, 0, productData, nullptr,
                                    CXString(), CXString(), false);
    CXString pdevJobName;
    pdev.GetTextProperty(PDEVPROP_JOB_NAME, pdevJobName);
    UserPreferenceVerticalFeature preferences(family, settings, pdevJobName);
    Accounting accounting;
    GetJobAccountingData(printer, nullptr, pdev, settings, accounting.mode, accounting.userId, accounting.accountId,
                         accounting.accountType, accounting.text, accounting.maskedUser, accounting.maskedText);
    try {
        manager->PopulateFromSourceData({&deviceInterface, &preferences});
    } catch (const ExceptionUnsupportedFeatureRequest&) {
        return false;
    }
    DataModelFeatureServices& features = manager->GetFeatureServices();
    const Ticket ticketModel(features);

    // 4. Who and what.
    CXString userName;
    ResolveJobUserName(userName, printer, pdev, settings);
    const CXString jobNameOverride = settings.GetStringValueFromAttributeBytes(FEAT_JOB_NAME_OVERRIDE);
    const CXString jobNameSetting = settings.GetStringValueFromAttributeBytes(FEAT_JOB_NAME);
    const CXString senderSetting = settings.GetStringValueFromAttributeBytes(FEAT_SENDER_NAME);
    const CXString recipientSetting = settings.GetStringValueFromAttributeBytes(FEAT_RECIPIENT_NAME);
    const CXString userNameOverride = settings.GetStringValueFromAttributeBytes(FEAT_USER_NAME_OVERRIDE);
    const bool usePdevJobName = settings.GetBooleanValueFromAttributeBytes(FEAT_USE_PDEV_JOB_NAME);
    const bool senderIsUser = settings.GetBooleanValueFromAttributeBytes(FEAT_SENDER_IS_USER);
    const bool recipientIsUser = settings.GetBooleanValueFromAttributeBytes(FEAT_RECIPIENT_IS_USER);

    bool keyPrepared = false;
    CXString jobName;
    // 5. The job's own settings, with everything that follows from them, in one mass set.
    if (const ByteBuffer* docProp = settings.GetProperty(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES);
        docProp != nullptr && docProp->size() > 0) {
        const PersistentAttributes document(*docProp);
        features.BeginMassSet();
        {
            const BasicExecutionContext importing(EXECUTION_CONTEXT_JOB_TICKET_IMPORT, __FILE__, kMethod, __LINE__, 0,
                                                  CXString());
            const ExecutionContextLifetime importLifetime(importing);
            features
                .GetAttributeBytesListTranslator(DataModelCodes::ATTRIBUTE_FORMAT_DOCUMENT_SETTINGS,
                                                 DataModelCodes::ATTRIBUTE_LAYOUT_CURRENT,
                                                 DataModelCodes::ATTRIBUTE_LAYOUT_OLDEST)
                ->ImportSettings(document, PersistentAttributes::GetDataModelDocPropNameSpaceId(),
                                 DataModelCodes::IMPORT_SOURCE_JOB_SETTINGS, DataModelCodes::LIST_ACTION_REPLACE);
        }
        // 6, 7. Accounting.
        SetAccounting(ticketModel, accounting);
        // 8. Fax accounting of two products.
        if (IsProduct(productId, {u"PM48", u"PM47"}) &&
            device.GetOptionValue(FEAT_FAX_ACCOUNTING_MODE) == VAL_FAX_ACCOUNTING_OFF &&
            ticketModel.Option({FEAT_JOB_TYPE}) == VAL_JOB_TYPE_FAX) {
            ticketModel.Unspecify({FEAT_ACCOUNT_USER_ID});
            ticketModel.SetOption({FEAT_MASKED_USER_ID_ENCRYPTION}, VAL_UNSPECIFIED);
            ticketModel.Unspecify({FEAT_MASKED_USER_ID});
        }
        // 9. LAN fax.
        if (lanFax != nullptr && ticketModel.Option({FEAT_JOB_TYPE}) == VAL_JOB_TYPE_FAX &&
            lanFax->ReadFaxDataFile(true, true, false, true)) {
            lanFax->SetFaxFeatures(&features, false, true);
            lanFax->WriteFaxDataFile();
        }
        // 10. Print-after times.
        BringPrintAfterTimeForward(ticketModel, {FEAT_PRINT_AFTER_TIME});
        BringPrintAfterTimeForward(ticketModel, {FEAT_FAX, FEAT_PRINT_AFTER_TIME});

        // 11. The job name. The numbered name was made once for the job when it started (the
        // PDEV's job name): numbering it again would move the counter a second time and give the
        // ticket another number than the spooler and the PJL carry.
        if (!jobNameOverride.IsEmpty()) {
            jobName = jobNameOverride;
        } else if (!usePdevJobName && !pdevJobName.IsEmpty() && IsJobNameNumberingOn(printer)) {
            jobName = pdevJobName;
        } else if (!usePdevJobName) {
            MakeNumberedJobName(jobName, settings, printer, jobNameSetting);
        } else {
            jobName = pdevJobName;
            bool noSemicolon = false;
            for (const char16_t* id : kNoSemicolonProducts)
                noSemicolon = noSemicolon || productId.Compare(id) == 0;
            if (noSemicolon)
                jobName.Replace(u";", u"_");
        }
        ticketModel.SetText({FEAT_JOB_NAME}, jobName);
        // 12, 13. Sender and recipient.
        ticketModel.SetText({FEAT_SENDER_NAME}, !userNameOverride.IsEmpty() ? userNameOverride
                                                : senderIsUser              ? userName
                                                                            : senderSetting);
        ticketModel.SetText({FEAT_RECIPIENT_NAME}, ticketModel.Supported({FEAT_RECIPIENT_NAME}) && recipientIsUser
                                                       ? userName
                                                       : recipientSetting);
        // 14. The client's network address.
        CXString address;
        settings.GetPropertyString(OemDevmode::DMBAG_CLIENT_NETWORK_ADDRESS, address);
        if (!address.IsEmpty() && ticketModel.Supported({FEAT_CLIENT_NETWORK_ADDRESS, FEAT_CLIENT_ADDRESS}))
            ticketModel.SetText({FEAT_CLIENT_NETWORK_ADDRESS, FEAT_CLIENT_ADDRESS}, address);
        if (ticketModel.Supported({FEAT_CLIENT_NETWORK_ADDRESS, FEAT_CLIENT_ADDRESS_VERSION})) {
            const int version = CIPAddress(address, false).GetVersion();
            ticketModel.SetOption({FEAT_CLIENT_NETWORK_ADDRESS, FEAT_CLIENT_ADDRESS_VERSION},
                                  version == 0   ? VAL_ADDRESS_VERSION_0
                                  : version == 1 ? VAL_ADDRESS_VERSION_1
                                  : version == 2 ? VAL_ADDRESS_VERSION_2
                                                 : VAL_UNSPECIFIED);
        }
        // 15. User and domain.
        if (ticketModel.Supported({FEAT_JOB_OWNER}))
            ticketModel.SetText({FEAT_JOB_OWNER}, userName);
        if (ticketModel.Supported({FEAT_USER_DOMAIN})) {
            CXString domain;
            pdev.GetTextProperty(PDEVPROP_USER_DOMAIN, domain);
            if (domain.IsEmpty())
                domain = User(u"PrinterDriver").GetCurrentUsersDomain();
            ticketModel.SetText({FEAT_USER_DOMAIN}, domain);
        }
        // 16. A job passcode makes a secure-print job.
        if (IsPdlEncryptionAvailable(features) && !ticketModel.Text({FEAT_JOB_PASSCODE}).IsEmpty()) {
            ticketModel.SetOption({FEAT_JOB_TYPE}, VAL_JOB_TYPE_SECURE);
            ticketModel.SetOption({FEAT_PASSCODE_ENCRYPTION}, VAL_ENCRYPTED);
            ticketModel.Unspecify({FEAT_SAVED_JOB});
        }
        // 17. The printer may ask for secure print of every job.
        int jobType = ticketModel.Option({FEAT_JOB_TYPE});
        if (deviceSettings.GetOptionValueFromAttributeBytes(FEAT_SECURE_PRINT_REQUEST) == VAL_SECURE_PRINT_REQUESTED) {
            jobType = VAL_JOB_TYPE_SECURE;
            if (ticketModel.Supported({FEAT_PASSCODE_ENCRYPTION}))
                ticketModel.SetOption({FEAT_PASSCODE_ENCRYPTION}, VAL_ENCRYPTED);
        }
        // 18. The PDL-encryption key.
        keyPrepared = SetUpEncryptionKey(ticketModel, pdev, device, jobType);
        // 19. The passcode.
        if (settings.GetOptionValueFromAttributeBytes(FEAT_SECURE_PRINT_MODE) == VAL_SECURE_PRINT_WITHOUT_PASSCODE) {
            if (ticketModel.Supported({FEAT_SECURE_PRINT_PASSCODE}))
                ticketModel.Unspecify({FEAT_SECURE_PRINT_PASSCODE});
            if (ticketModel.Supported({FEAT_PASSCODE_ENCRYPTION}))
                ticketModel.Unspecify({FEAT_PASSCODE_ENCRYPTION});
        } else if (ticketModel.Supported({FEAT_PASSCODE_ENCRYPTION}) && jobType == VAL_JOB_TYPE_SECURE) {
            CXString passcode = ticketModel.Text({FEAT_JOB_PASSCODE});
            if (passcode.IsEmpty())
                pdev.GetTextProperty(PDEVPROP_JOB_PASSCODE, passcode);
            if (passcode.IsEmpty())
                passcode = settings.GetStringValueFromAttributeBytes(FEAT_SECURE_PRINT_PIN);
            pdev.SetPassPhrase(passcode);
            ticketModel.Root()
                .GetBytesFeature(FeatureId(FEAT_SECURE_PRINT_PASSCODE))
                .SetValue(DataEncrypter::EncryptStringWithTalvoSimple1(passcode));
        }
        // 20. A blank stored name takes the stored names out.
        if (ticketModel.Supported({FEAT_STORED_NAMES, FEAT_STORED_NAME}) &&
            CXString(ticketModel.Text({FEAT_STORED_NAMES, FEAT_STORED_NAME})).Trim().IsEmpty())
            ticketModel.Unspecify({FEAT_STORED_NAMES});
        // 21. The job's key.
        if (ticketModel.Supported({FEAT_JOB_ID_KEY}) && pdev.HasProperty(PDEVPROP_JOB_ID)) {
            ByteBuffer id;
            pdev.GetProperty(PDEVPROP_JOB_ID, id);
            ticketModel.SetText({FEAT_JOB_ID_KEY}, PrintJob::GetQuarnoPrintJobIDkey(
                                                       printer, static_cast<DWORD>(id.getAsLongValue()), userName));
        }
        // 22. Colour.
        if (ticketModel.Supported({FEAT_OUTPUT_COLOR_CORRECTION})) {
            const auto custom = [&] {
                const int value = ticketModel.Option({FEAT_CUSTOM_COLOR_CORRECTION});
                return value == VAL_COLOR_CUSTOM || value == VAL_COLOR_PRINTER_PANEL_SETTING ? int{VAL_UNSPECIFIED}
                                                                                             : value;
            };
            if (!HasAtCJobMarker(printer, devmode, jobName))
                ticketModel.SetOption({FEAT_OUTPUT_COLOR_CORRECTION}, VAL_COLOR_BLACK_AND_WHITE);
            const int correction = ticketModel.Option({FEAT_OUTPUT_COLOR_CORRECTION});
            if (!product.IsAcceptableMinimumTCPTLevel(1.0, false) ||
                settings.GetOptionValueFromAttributeBytes(FEAT_COLOR_CORRECTION_SOURCE) ==
                    VAL_COLOR_CORRECTION_LEGACY) {
                if (correction == VAL_COLOR_CUSTOM)
                    ticketModel.SetOption({FEAT_OUTPUT_COLOR_CORRECTION}, custom());
                else if (correction == VAL_COLOR_BLACK_AND_WHITE && family != VAL_CONTROLLER_FAMILY_QUARNO)
                    ticketModel.SetOption({FEAT_OUTPUT_COLOR_CORRECTION}, VAL_COLOR_AUTOMATIC);
            } else {
                if (correction == VAL_COLOR_BLACK_AND_WHITE ||
                    ticketModel.Option({FEAT_CUSTOM_COLOR_CORRECTION}) == VAL_COLOR_BLACK_AND_WHITE)
                    ticketModel.SetOption({FEAT_COLOR_MODE}, VAL_COLOR_MODE_MONOCHROME);
                if (correction == VAL_COLOR_CUSTOM)
                    ticketModel.SetOption({FEAT_OUTPUT_COLOR_CORRECTION}, custom());
                else if (correction == VAL_COLOR_BLACK_AND_WHITE)
                    ticketModel.SetOption({FEAT_OUTPUT_COLOR_CORRECTION}, VAL_COLOR_AUTOMATIC);
            }
            if (ticketModel.Option({FEAT_COLOR_MODE}) == VAL_COLOR_MODE_MONOCHROME) {
                for (const int feature : {FEAT_CMYK_IMAGES_SOURCE, FEAT_CMYK_SOURCE, FEAT_RGB_IMAGES_SOURCE,
                                          FEAT_RGB_SOURCE, FEAT_SPOT_IMAGES_SOURCE, FEAT_SPOT_SOURCE})
                    if (ticketModel.Supported({feature}))
                        ticketModel.Unspecify({feature});
            }
        }
        // 23. The automatic tray of one product.
        if (productId.Compare(u"PM30") == 0 &&
            ticketModel.Option({FEAT_MEDIA, FEAT_INPUT_TRAY}) == VAL_TRAY_AUTO_SELECT)
            ticketModel.SetOption({FEAT_MEDIA, FEAT_INPUT_TRAY}, VAL_UNSPECIFIED);
        // 24. The tab shift.
        if (ticketModel.Supported({FEAT_TAB_MARGIN_SHIFT})) {
            const ListOfFeaturesRef root = ticketModel.Root();
            const DimensionFeatureRef inExceptions =
                root.GetDimensionFeature(Path({FEAT_PAGE_EXCEPTIONS, FEAT_TAB_MARGIN_SHIFT}));
            const DimensionFeatureRef top = root.GetDimensionFeature(FeatureId(FEAT_TAB_MARGIN_SHIFT));
            const int exceptionShift = inExceptions.GetValue().GetLongValue(Dimension::TenthMillimeter);
            const int topShift = top.GetValue().GetLongValue(Dimension::TenthMillimeter);
            if (exceptionShift != 0)
                top.SetValue(Dimension(topShift != 0 ? topShift : exceptionShift, Dimension::TenthMillimeter));
        }
        // 25. Stored jobs' names and passcode.
        const int settledType = ticketModel.Option({FEAT_JOB_TYPE});
        const auto storedName = [&](const CXString& name) {
            const StringFeatureRef saved = ticketModel.Root().GetStringFeature(
                Path({FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS, FEAT_SAVED_JOB_NAME}));
            if (saved.GetValue().IsEmpty())
                saved.SetValue(name);
        };
        if (ticketModel.Supported({FEAT_DOCUMENT_NAME})) {
            ticketModel.SetText({FEAT_DOCUMENT_NAME}, pdevJobName);
            if (settledType == VAL_JOB_TYPE_SAVED_PRINT) {
                ticketModel.Unspecify({FEAT_JOB_NAME});
                storedName(jobName);
            }
        } else if (settledType == VAL_JOB_TYPE_MAILBOX || settledType == VAL_JOB_TYPE_STORED ||
                   settledType == VAL_JOB_TYPE_SAVED_PRINT) {
            storedName(pdevJobName);
        }
        if ((settledType == VAL_JOB_TYPE_SAVED_PRINT || settledType == VAL_JOB_TYPE_MAILBOX ||
             settledType == VAL_JOB_TYPE_STORED) &&
            ticketModel.Supported({FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS, FEAT_SAVED_JOB_PASSCODE_ENCRYPTION}) &&
            ticketModel.Option({FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS, FEAT_SAVED_JOB_PASSCODE_ENCRYPTION}) ==
                VAL_ENCRYPTED) {
            const BytesFeatureRef passcode = ticketModel.Root().GetBytesFeature(
                Path({FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS, FEAT_SAVED_JOB_PASSCODE}));
            passcode.SetValue(
                DataEncrypter::EncryptStringWithTalvoSimple1(passcode.GetValue().getAsStringValueFromAnsiBuffer()));
        }
        // 26. The driver kind.
        ticketModel.SetOption({FEAT_DRIVER_KIND}, VAL_DRIVER_KIND_POSTSCRIPT);
        // 27.
        features.EndMassSet();
    }

    // 28. The corrections, then the export.
    TicketCorrectionInputs inputs;
    if (devmode != nullptr) {
        inputs.copies = devmode->dmCopies;
        inputs.collated = devmode->dmCollate == 1;
        inputs.portrait = devmode->dmOrientation == 1;
        inputs.paperWidth = devmode->dmPaperWidth;
        inputs.paperLength = devmode->dmPaperLength;
    }
    // A DEVMODE whose duplex maps to no sides-imaged value (a core without the feature) has none.
    const int duplex = accessor->GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED);
    if (duplex == VAL_SIMPLEX || duplex == VAL_DUPLEX_LONG_EDGE || duplex == VAL_DUPLEX_SHORT_EDGE)
        inputs.duplex = duplex;
    pdev.GetTextProperty(PDEVPROP_APPLICATION_NAME, inputs.applicationName);
    pdev.GetTextProperty(PDEVPROP_APPLICATION_DETAIL, inputs.applicationDetail);
    inputs.bindingEdge = settings.GetOptionValueFromAttributeBytes(FEAT_BINDING_EDGE);
    const auto [width, length] = GetJobPaperDimensions(settings, *accessor);
    inputs.effectiveOrientation = GetTicketEffectiveOrientation(*devmode, features);
    inputs.paperFitNeeded = IsPaperFitNeeded(productData, &settings, width, length, printer);
    inputs.controllerFamily = family;
    inputs.printTicketLevel1 = product.IsAcceptableMinimumTCPTLevel(1.0, false);
    inputs.hasFinisherType = !product.GetInfo(CXString(u"FINISHER_TYPE")).IsEmpty();
    inputs.supportsPrintTickets = product.IsTCPTSupported();
    inputs.mediaLefOnly = product.IsMediaLefOnly();
    inputs.needsDriverCollation = product.IsModelRequireDriverCollation();
    inputs.productId = productId;
    const ProductData* workflowProduct = workflowObject_.IsLoaded() ? workflowObject_.GetProductDataObj() : nullptr;
    inputs.qcpVersion = (workflowProduct != nullptr ? *workflowProduct : product).GetInfo(CXString(u"QCPVERSION"));
    inputs.hardDisk = device.GetOptionValue(FEAT_HARD_DISK);
    ApplyTicketCorrections(features, inputs);
    manager->GetSpecialPagesServices().MakePrintInstructionAdjustments();
    IncrementProcmonDiagnosticCounter(printer, 1);

    ByteBuffer written;
    const bool exported = ExportTicket(*manager, written, device, product, services, driverKind);
    // The key takes effect only with the ticket that carries it.
    if (keyPrepared && !pdev.GetPdlEncryption().CommitKey())
        T2_THROW(InternalError, kMethod, u"the PDL-encryption key of the job's ticket cannot be committed");
    ticket.append(written);
    return exported;
}
