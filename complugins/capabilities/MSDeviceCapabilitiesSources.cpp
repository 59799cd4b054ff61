// The object as a data source and observer of a data model: the data model calls it to integrate
// its data, to register for changes, to attach its settings services, to collect its persistent
// attributes and to deliver notifications. Through these the blobs are rebuilt when the relevant
// settings change, and the paper forms are exchanged with the spooler's forms database.
#include "capabilities/MSDeviceCapabilities.h"

#include "t2core/ApplicationFeatureServicesBase.h"
#include "t2core/CapabilityInterface.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelObserverInterfaces.h"
#include "t2core/EventNotification.h"
#include "t2core/FeatureChangeNotification.h"
#include "t2core/ListOfFeaturesRef.h"
#include "t2core/MediaHandler.h"
#include "t2core/MediaServices.h"
#include "t2core/NotificationBundle.h"
#include "t2core/PageSizeDictionary.h"
#include "t2core/SourceDataIntegratorInterfaces.h"
#include "t2util/CForms.h"
#include "t2util/Crc32.h"
#include "t2util/DataCache.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/OperatingSystem.h"
#include "t2util/PersistentAttributes.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"
#include "t2util/TalvoException.h"
#include "t2util/TextResourceLoader.h"
#include "t2util/User.h"

#include <algorithm>

namespace {

using namespace DataModelIds;

constexpr const char* kSource = "msdevicecapabilities";
constexpr std::uint32_t kSeed = CapabilityBlobs::kBlobCrcSeed;

// The key of the user's custom paper sizes, one sub-key a size.
constexpr const char16_t* kCustomPaperSizesKey = u"Talvo Custom Paper Sizes";

// Windows form numbers.
constexpr int kLastStandardForm = 118;
constexpr std::uint32_t FORM_USER = 0;
constexpr std::uint32_t FORM_PRINTER = 2;

FeatureIdWithContext Path(std::initializer_list<int> features)
{
    FeatureIdWithContext path;
    for (const int feature : features) {
        path.PushFeature(FeatureId(feature));
    }
    return path;
}

// Forms that are never taken into the data model: Tabloid (the same sheet as 11x17) and the
// numbers Windows keeps free.
bool IsSkippedForm(int number)
{
    return number == 3 || number == 48 || number == 49 || number == 52;
}

CXString FormName(const _TLV_FORM_INFO& form)
{
    return CapabilityBlobs::GetText(form.name);
}

CXString FormKeyword(const _TLV_FORM_INFO& form)
{
    return CapabilityBlobs::GetText(form.keyword);
}

bool IsEnvelopeName(const CXString& name)
{
    for (const CXString& word : {TextResourceLoader::LoadStringW(TextResourceLoader::TEXT_ENVELOPE),
                                 CXString(u"Envelope"),
                                 TextResourceLoader::LoadStringW(TextResourceLoader::TEXT_ENVELOPE_SHORT),
                                 CXString(u"Env.")}) {
        if (!word.IsEmpty() && name.Find(word) >= 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::uint32_t MSDeviceCapabilities::GetFormsCRC(const CForms* forms)
{
    if (forms == nullptr || forms->GetNumForms() == 0) {
        return kSeed;
    }
    return Crc32::Calculate(forms->GetFormTableBytes(), kSeed);
}

std::uint32_t MSDeviceCapabilities::RefreshForms()
{
    formsList_ = Printer::IsValidHandle(printer_) ? std::make_unique<CForms>(printer_, true) : nullptr;
    formsCrc_ = GetFormsCRC(formsList_.get());
    return formsCrc_;
}

std::uint32_t MSDeviceCapabilities::GetCustomFormsCRC()
{
    std::uint32_t crc = kSeed;
    if (spooler_) {
        return crc;
    }
    try {
        const User user(CXString(u"PrinterDriver"));
        std::unique_ptr<PageSizeDictionary> dictionary =
            DelayImports::DataModelLibrary().Media().CreatePageSizeDictionary(nullptr, true);
        for (const CXString& name : user.EnumUserKeyNames(CXString(kCustomPaperSizesKey))) {
            const CXString key = CXString(kCustomPaperSizesKey) + CXString(u"\\") + name;
            PaperDatabaseRecord record;
            record.msPaperId = 0;
            record.width = static_cast<std::int32_t>(
                user.GetUserDataLongFromRegistry(key, CXString(u"WidthInThousandthsOfAMillimeter"), 0, false));
            record.length = static_cast<std::int32_t>(
                user.GetUserDataLongFromRegistry(key, CXString(u"LengthInThousandthsOfAMillimeter"), 0, false));
            record.units = user.GetUserDataLongFromRegistry(key, CXString(u"IsMetricUnits"), 0, false) != 0
                               ? VAL_DISPLAY_UNITS_METRIC
                               : VAL_DISPLAY_UNITS_INCHES;
            record.kind = PAGE_SIZE_TYPE_USER_CUSTOM;
            CapabilityBlobs::SetText(record.name, name);
            std::uint8_t bytes[CapabilityBlobs::kPaperRecordSize] = {};
            CapabilityBlobs::WritePaperRecord(bytes, sizeof bytes, 0, record);
            // The first field carries the 32-bit custom paper number, not a 16-bit one.
            LittleEndian::WriteU32(bytes, sizeof bytes, 0,
                                   static_cast<std::uint32_t>(dictionary->GetCustomSizeMsId(name)));
            crc = Crc32::Calculate(bytes, sizeof bytes, crc);
        }
    } catch (const std::exception& caught) {
        TalvoException::DisplayExceptionMessage(caught, kSource, __LINE__, u"MSDeviceCapabilities::GetCustomFormsCRC",
                                                false);
    } catch (...) {
        TalvoException::DisplayUnknownExceptionMessage(kSource, __LINE__, u"MSDeviceCapabilities::GetCustomFormsCRC",
                                                       false);
    }
    return crc;
}

HRESULT MSDeviceCapabilities::ReadCapabilityFromBlobs(int capability, bool refreshForms)
{
    if (!EnsureLoaded(false)) {
        return E_NOTIMPL;
    }
    std::optional<Family> family;
    switch (static_cast<std::int16_t>(capability)) {
        case 2:
        case 3:
        case 16:
        case -11:
        case -7:
            family = FAMILY_PAPER;
            break;
        case 6:
        case 12:
        case -10:
        case -5:
        case -4:
            family = FAMILY_BINS;
            break;
        case 34:
        case 35:
            family = FAMILY_MEDIA_TYPES;
            break;
        case -22:
            family = FAMILY_MEDIA_COLORS;
            break;
        case 29:
        case -8:
            family = FAMILY_MEDIA_READY;
            break;
        case 14:
            family = FAMILY_DEPENDENT_FILES;
            break;
        case 13:
        case -9:
            family = FAMILY_RESOLUTIONS;
            break;
        case 30:
            family = FAMILY_STAPLE;
            break;
        case 4:
        case 5:
        case 7:
        case 18:
        case 26:
        case 27:
        case 28:
        case 31:
        case 32:
        case -19:
        case -6:
        case -3:
            family = FAMILY_DEVICE_WORDS;
            break;
        default:
            return S_OK;
    }
    if (*family == FAMILY_PAPER && refreshForms) {
        RefreshForms();
        customFormsCrc_ = GetCustomFormsCRC();
    }
    ByteBuffer bytes;
    if (!cache_ || !cache_->GetCachedBytesValue(GetFamilyCacheName(*family), bytes) || !IsSound(*family, bytes)) {
        return E_FAIL;
    }
    if (*family == FAMILY_PAPER && refreshForms) {
        // A paper list of other forms is stale.
        const std::optional<CapabilityBlobs::PaperBlob> paper = CapabilityBlobs::ReadPaperBlob(bytes);
        if (paper->formsCrc != formsCrc_ || paper->customFormsCrc != customFormsCrc_) {
            return E_FAIL;
        }
    }
    BlobSlot& slot = blobs_.at(*family);
    slot.bytes = bytes;
    slot.builtCrc = slot.storedCrc = CapabilityBlobs::GetStoredCrc(bytes, CrcOffsetOf(*family));
    return S_OK;
}

HRESULT MSDeviceCapabilities::GetAvailableBlobMask(bool refreshForms, bool withMediaReady)
{
    availableBlobMask_ = 0;
    HRESULT answer = S_OK;
    const struct {
        int capability;
        std::uint32_t bit;
    } blobs[] = {{2, BLOB_PAPER},           {6, BLOB_BINS},          {35, BLOB_MEDIA_TYPES},
                 {65514, BLOB_MEDIA_COLORS}, {29, BLOB_MEDIA_READY},  {14, BLOB_DEPENDENT_FILES},
                 {13, BLOB_RESOLUTIONS},     {65527, BLOB_RESOLUTIONS}, {32, BLOB_DEVICE_WORDS},
                 {30, BLOB_STAPLE}};
    for (const auto& blob : blobs) {
        if (blob.capability == 29 && !withMediaReady) {
            continue;
        }
        const HRESULT read = ReadCapabilityFromBlobs(blob.capability, refreshForms);
        if (read == S_OK) {
            availableBlobMask_ |= blob.bit;
        } else if (blob.capability == 2 && read == E_NOTIMPL) {
            return E_NOTIMPL;
        } else {
            answer = E_FAIL;
        }
    }
    loadedCacheFlags_ = LoadCapsFlags();
    return answer;
}

std::uint32_t MSDeviceCapabilities::LoadCapsFlags() const
{
    return cache_ ? cache_->GetCachedLongValue(u"XCapsFlags", 0) : 0;
}

void MSDeviceCapabilities::AddDataModelFormsToSpooler()
{
    try {
        MediaHandler* media = Media();
        if (Printer::IsValidHandle(printer_) && media != nullptr) {
            CForms forms(printer_, true);
            if (ApplicationFeatureServicesBase* services = media->GetApplicationFeatureServicesBase()) {
                services->GetFormsPageSizeDictionary(true);
            }
            for (const PageSize& size : media->GetPageSizes(PAGE_SIZE_TYPE_STANDARD_OR_ENVELOPE)) {
                const CXString& name = size.GetDisplayString();
                if (name.IsEmpty() || forms.GetFormW(name) != nullptr) {
                    continue;
                }
                const std::int32_t width = size.GetWidth().GetIntValue(Dimension::ThousandthMillimeter);
                const std::int32_t length = size.GetLength().GetIntValue(Dimension::ThousandthMillimeter);
                forms.AddFormW(FORM_PRINTER, name, width, length, RECTL{0, 0, width, length});
            }
        }
    } catch (const ExceptionUserFailure&) {
        // The forms that went in are in; the rest wait for another integration.
    }
    state_ |= STATE_FORMS_ADDED;
}

void MSDeviceCapabilities::IntegrateSpoolerForms(SourceDataIntegratorInterfaces& integrator)
{
    if (!Printer::IsValidHandle(printer_)) {
        return;
    }
    MediaHandler& media = integrator.GetMediaHandler();
    CXString manufacturer = PrintDriver::GetDriverInfo(printer_, 6).manufacturer;
    if (manufacturer.IsEmpty()) {
        manufacturer = PrintDriver::GetDeviceFeatureValueString(printer_, CXString(u"xManufacturer"));
        manufacturer.Replace(CXString(u"\""), CXString());
    }
    const CForms* forms = FormsList();
    if (forms == nullptr) {
        return;
    }
    std::vector<ValueId> userForms;
    for (int number = 1; number <= forms->GetNumForms(); ++number) {
        const _TLV_FORM_INFO* form = forms->GetFormW(number);
        if (form == nullptr || IsSkippedForm(number) || form->length < form->width) {
            continue;
        }
        const Dimension width(form->width, Dimension::ThousandthMillimeter);
        const Dimension length(form->length, Dimension::ThousandthMillimeter);
        const CXString name = FormName(*form);
        if (form->flags == FORM_USER) {
            const PageSize added = media.AddNewMsForm(width, length, ValueId(VAL_DISPLAY_UNITS_FORM), true, number, name);
            userForms.push_back(added.GetValueId());
            continue;
        }
        if (number > kLastStandardForm) {
            for (PageSize size : media.GetPageSizes(width, length, false, false)) {
                if (size.GetMsId() == 0) {
                    size.SetMsId(number);
                }
                if (!OperatingSystem::IsOsVersionVistaOrLater() || size.GetMsPageMediaSizeName().IsEmpty()) {
                    continue;
                }
                // A size whose Windows page-media-size option names another printer form takes its number.
                const CXString keyword = size.GetMsPageMediaSizeName() + CXString(u":") + manufacturer;
                for (int other = kLastStandardForm; other <= forms->GetNumForms(); ++other) {
                    const _TLV_FORM_INFO* candidate = forms->GetFormW(other);
                    if (other != number && candidate != nullptr && FormKeyword(*candidate) == keyword) {
                        size.SetMsId(other);
                        break;
                    }
                }
            }
            continue;
        }
        if (!media.AnyExist(width, length)) {
            media.AddNewMsForm(width, length, ValueId(VAL_DISPLAY_UNITS_FORM), false, number, name);
            continue;
        }
        std::vector<PageSize> sizes = media.GetPageSizes(width, length, true, false);
        std::erase_if(sizes, [](const PageSize& s) {
            return s.GetPageSizeType() != PAGE_SIZE_TYPE_STANDARD && s.GetPageSizeType() != PAGE_SIZE_TYPE_ENVELOPE;
        });
        const bool envelope = IsEnvelopeName(name);
        for (PageSize& size : sizes) {
            if (sizes.size() > 1 &&
                size.GetPageSizeType() != (envelope ? PAGE_SIZE_TYPE_ENVELOPE : PAGE_SIZE_TYPE_STANDARD)) {
                continue;
            }
            if (size.GetMsId() == 0) {
                size.SetMsFormName(name);
                size.SetMsId(number);
            } else if (size.GetMsFormName().IsEmpty()) {
                size.SetMsFormName(name);
            }
        }
    }
    if (!userForms.empty()) {
        integrator.GetCapabilityInterface().AddAllowedValues(userForms, Path({FEAT_MEDIA, FEAT_PAGE_SIZE}), true);
    }
}

void MSDeviceCapabilities::RegisterForIntegrateSourceDataChanges(DataModelObserverInterfaces& observers)
{
    for (const int feature : {FEAT_COLLATION, FEAT_MEDIA_SOURCE}) {
        observers.RegisterObserver(*this, SETTINGS_INSTANCE_CAPABILITIES, Path({feature}), CHANGE_FEATURE_AVAILABILITY,
                                   PRIORITY_DEVICE_CAPABILITIES);
    }
}

void MSDeviceCapabilities::IntegrateSourceData(SourceDataIntegratorInterfaces& integrator)
{
    integrator_ = &integrator;
    services_ = nullptr;
    GetAvailableBlobMask(false, true);
    if (cache_) {
        const std::uint32_t stored = cache_->GetCachedLongValue(u"XFormsDatabase", 0xFFFFFFFFu);
        if (stored != 0xFFFFFFFFu) {
            storedState_ = stored;
            if ((stored & STATE_FORMS_ADDED) != 0) {
                state_ |= STATE_FORMS_ADDED;
            }
        }
    }
    if (spooler_) {
        if ((state_ & STATE_FORMS_ADDED) == 0) {
            AddDataModelFormsToSpooler();
        }
    } else {
        state_ |= STATE_FORMS_ADDED;
    }
    if (GetAvailableBlobMask(true, false) != E_NOTIMPL) {
        IntegrateSpoolerForms(integrator);
    }
}

void MSDeviceCapabilities::RegisterForCurrentSettingsChanges(DataModelObserverInterfaces& observers)
{
    RebuildCapabilityBlobs(rebuildMask_);
    const FeatureIdWithContext capabilities[] = {Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_PAGE_SIZE}),
                                                 Path({FEAT_MEDIA, FEAT_INPUT_TRAY}),
                                                 Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_MEDIA_TYPE}),
                                                 Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_MEDIA_COLOR}),
                                                 Path({FEAT_COLLATION}),
                                                 Path({FEAT_COLOR_CAPABLE}),
                                                 Path({FEAT_SIDES_IMAGED}),
                                                 Path({FEAT_RESOLUTION}),
                                                 Path({FEAT_STAPLER})};
    for (const FeatureIdWithContext& path : capabilities) {
        observers.RegisterObserver(*this, SETTINGS_INSTANCE_CAPABILITIES, path, CHANGE_FEATURE_VALUE,
                                   PRIORITY_DEVICE_CAPABILITIES);
    }
    // A step through the list of trays means its first item.
    const FeatureIdWithContext current[] = {Path({FEAT_STAPLER}),
                                            Path({FEAT_INSTALLED_TRAYS, FEAT_INSTALLED_TRAY_STATE}),
                                            Path({FEAT_DEVICE_SETTINGS, FEAT_DUPLEX_UNIT})};
    for (const FeatureIdWithContext& path : current) {
        observers.RegisterObserver(*this, SETTINGS_INSTANCE_CURRENT, path, CHANGE_FEATURE_VALUE,
                                   PRIORITY_DEVICE_CAPABILITIES);
    }
}

void MSDeviceCapabilities::AttachSettingsServices(DataModelFeatureServices& services)
{
    services_ = &services;
    std::uint32_t mask = BLOB_MEDIA_TYPES | BLOB_MEDIA_COLORS | BLOB_DEPENDENT_FILES | BLOB_DEVICE_WORDS;
    if (ReadCapabilityFromBlobs(30, false) != S_OK && !IsAvailable(FEAT_STAPLER)) {
        mask |= BLOB_STAPLE;
    }
    RebuildCapabilityBlobs(mask);
    for (const int event : {EVENT_DEVICE_CONFIGURATION_CHANGED, EVENT_DEVICE_QUERY_STATE_CHANGED,
                            EVENT_SETTINGS_POPULATED, EVENT_SETTINGS_IMPORTED}) {
        services.RegisterForEvents(*this, event, EVENT_REGISTRATION_CODE);
    }
}

bool MSDeviceCapabilities::GetPersistentAttributes(AttributeBytesNameSpacesId& nameSpaceId,
                                                   AttributeBytesIndexedList& attributes)
{
    nameSpaceId = PersistentAttributes::GetMsDeviceCapabilitiesNameSpaceId();
    return WritePersistentAttributes(attributes);
}

void MSDeviceCapabilities::RebuildMediaReadyOnce()
{
    if (!mediaReadyBuilt_) {
        RebuildCapabilityBlobs(BLOB_MEDIA_READY);
        mediaReadyBuilt_ = true;
        storingSuspended_ = false;
    }
    if (changedFlags_ != 0) {
        SaveChangedBlobs();
    }
}

void MSDeviceCapabilities::HandleNotificationBundle(const Notification& notification)
{
    if (const EventNotification* event = notification.AsEventNotification()) {
        if (!OperatingSystem::IsOkToWriteToHkcu()) {
            return;
        }
        switch (event->GetEventId()) {
            case EVENT_DEVICE_CONFIGURATION_CHANGED:
                mediaReadyBuilt_ = false;
                RebuildMediaReadyOnce();
                if (services_ != nullptr) {
                    services_->RegisterForEvents(*this, EVENT_DEVICE_QUERY_STATE_CHANGED, EVENT_REGISTRATION_CODE);
                }
                break;
            case EVENT_DEVICE_QUERY_STATE_CHANGED: {
                if (services_ == nullptr || mediaReadyBuilt_) {
                    break;
                }
                const ValueId state =
                    services_->GetRootListOfFeatures().GetOptionFeature(FeatureId(FEAT_DEVICE_QUERY_STATE)).GetValue();
                if (state == ValueId(VAL_DEVICE_QUERY_UPDATED) || state == ValueId(VAL_DEVICE_QUERY_DONE)) {
                    RebuildMediaReadyOnce();
                }
                break;
            }
            default:
                RebuildMediaReadyOnce();
                break;
        }
        return;
    }
    const NotificationBundle* bundle = notification.AsNotificationBundle();
    if (bundle == nullptr) {
        return;
    }
    std::uint32_t bits = 0;
    for (const auto& item : *bundle) {
        const FeatureChangeNotification* change = item ? item->AsFeatureChangeNotification() : nullptr;
        if (change == nullptr) {
            continue;
        }
        const int feature = change->GetChangedSetting().GetFeatureId().GetNumber();
        const int instance = change->GetSettingsInstance();
        const int kind = change->GetChangeId();
        if (instance == SETTINGS_INSTANCE_CURRENT && kind == CHANGE_FEATURE_VALUE) {
            if (feature == FEAT_STAPLER) {
                bits |= BLOB_STAPLE;
            } else if (feature == FEAT_INSTALLED_TRAY_STATE) {
                bits |= BLOB_BINS;
            } else if (feature == FEAT_DUPLEX_UNIT) {
                bits |= DeviceCapabilityWords::DUPLEX;
            }
        } else if (instance == SETTINGS_INSTANCE_CAPABILITIES && kind == CHANGE_FEATURE_AVAILABILITY) {
            if (feature == FEAT_COLLATION && IsAvailable(FEAT_COLLATION) != collateAvailable_) {
                bits |= BLOB_DEVICE_WORDS;
            } else if (feature == FEAT_MEDIA_SOURCE && IsAvailable(FEAT_MEDIA_SOURCE) != sourceAvailable_) {
                sourceAvailable_ = !sourceAvailable_;
                bits |= BLOB_BINS;
                rebuildMask_ = BLOB_PAPER | BLOB_RESOLUTIONS;
            }
        } else if (instance == SETTINGS_INSTANCE_CAPABILITIES && kind == CHANGE_FEATURE_VALUE) {
            switch (feature) {
                case FEAT_RESOLUTION:
                    bits |= BLOB_RESOLUTIONS;
                    break;
                case FEAT_PAGE_SIZE:
                    bits |= BLOB_PAPER;
                    break;
                case FEAT_MEDIA_COLOR:
                    bits |= BLOB_MEDIA_COLORS;
                    break;
                case FEAT_MEDIA_TYPE:
                    bits |= BLOB_MEDIA_TYPES;
                    break;
                case FEAT_INPUT_TRAY:
                    bits |= BLOB_BINS;
                    break;
                case FEAT_STAPLER:
                    bits |= BLOB_STAPLE;
                    break;
                default:
                    bits |= BLOB_DEVICE_WORDS;
                    break;
            }
        }
    }
    if (bits == 0) {
        return;
    }
    RebuildCapabilityBlobs(bits);
    for (const Family family : {FAMILY_DEVICE_WORDS, FAMILY_STAPLE, FAMILY_BINS}) {
        const BlobSlot& slot = blobs_.at(family);
        if ((bits & FamilyBit(family)) != 0 && slot.builtCrc != slot.storedCrc) {
            StoreBlob(family);
        }
    }
}
