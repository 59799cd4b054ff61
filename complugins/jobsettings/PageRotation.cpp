#include "jobsettings/PageRotation.h"

#include "devmode/XDevmode.h"
#include "jobsettings/PrinterMargins.h"
#include "msdevmode/MsDevmodeBase.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/MediaServices.h"
#include "t2core/PageSizeDictionary.h"
#include "t2fput/MediaUtilities.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/AttributeBytesValue.h"
#include "t2util/DataModelIds.h"
#include "t2util/Dimension.h"
#include "t2util/ProductData.h"
#include "t2util/ValueId.h"

#include <algorithm>
#include <initializer_list>

using namespace DataModelIds;

namespace {

bool IsOneOf(const CXString& id, std::initializer_list<const char16_t*> ids)
{
    return std::any_of(ids.begin(), ids.end(), [&](const char16_t* one) { return id == CXString(one); });
}

bool InGroupA(const CXString& id)
{
    return IsOneOf(id, {u"PM22", u"PM21", u"PM20", u"PM19", u"PM18"});
}

bool InGroupB(const CXString& id)
{
    return IsOneOf(id, {u"PM17", u"PM16", u"PM15", u"PM14"});
}

bool IsFaxJob(XDevmode& settings)
{
    return settings.GetOptionValueFromAttributeBytes(FEAT_JOB_TYPE) == VAL_JOB_TYPE_FAX;
}

std::uint64_t KindBits(MsFeatureManager& features)
{
    const MsDevmodeBase* access = features.GetDevmodeAccess();
    return access != nullptr ? access->GetKindBits() : 0;
}

bool IsPostScriptDriver(MsFeatureManager& features)
{
    return (KindBits(features) & MsDevmodeBase::kKindPostScript) != 0;
}

bool IsPclDriver(MsFeatureManager& features)
{
    return (KindBits(features) & MsDevmodeBase::kKindPcl) != 0;
}

CXString ProductId(ProductData* productData)
{
    return productData != nullptr ? productData->GetPrinterProductUniqueId() : CXString();
}

int Family(ProductData* productData)
{
    return productData != nullptr ? productData->GetControllerFamily(true) : 0;
}

bool IsTcptProduct(ProductData* productData)
{
    return productData != nullptr && productData->IsTCPTSupported();
}

bool IsFamily8431Group(int family)
{
    return family == VAL_CONTROLLER_FAMILY_MO || family == VAL_CONTROLLER_FAMILY_CORVALEN ||
           family == VAL_CONTROLLER_FAMILY_CORVALEN_B;
}

// The paper fit of the job's paper; a short-edge feed always fits.
bool FitFlag(ProductData* productData, XDevmode& settings, std::int32_t width, std::int32_t length, HANDLE printer)
{
    if (settings.GetOptionValueFromAttributeBytes(FEAT_FEED_EDGE) == VAL_FEED_SHORT_EDGE)
        return true;
    return IsPaperFitNeeded(productData, &settings, width, length, printer);
}

// The media collection of the output paper, when there is one.
bool OutputMedia(XDevmode& settings, AttributeBytesIndexedList& media)
{
    AttributeBytesIndexedList paper;
    return settings.GetDocPropAttributeBytesIndexedList().GetCollection(FEAT_OUTPUT_PAPER, paper) &&
           paper.GetCollection(FEAT_MEDIA, media);
}

// Whether the finishing (one option or a list of them) holds the value.
bool HasFinishing(const AttributeBytesIndexedList& list, int wanted)
{
    const AttributeBytesValue* value = list.FindValue(FEAT_FINISHING);
    if (value == nullptr)
        return false;
    if (value->GetType() == AttributeBytesValue::Type::IndexedList) {
        for (std::size_t i = 0; i < list.GetIndexedCollectionCount(FEAT_FINISHING); ++i) {
            if (list.GetOptionValueByIndex(FEAT_FINISHING, i) == wanted)
                return true;
        }
        return false;
    }
    return (value->GetType() == AttributeBytesValue::Type::Option ||
            value->GetType() == AttributeBytesValue::Type::NewValueId) &&
           value->GetOptionValue() == wanted;
}

// The paper-orientation check: the result inverted, or set, for the paper and orientation the
// settings name.
bool CheckPaperOrientation(bool result, bool ticket, ProductData* productData, XDevmode& settings,
                           MsFeatureManager& features, HANDLE printer)
{
    const auto [width, length] = GetJobPaperDimensions(settings, features);
    const int orientation = GetEffectiveOrientation(settings, features);
    CXString paperName;
    const int paper = settings.GetAttributeBytesIndexedList().GetOptionValueOrNewIdByAnyId(FEAT_ROTATION_PAPER,
                                                                                           &paperName);
    const int wanted = settings.GetOptionValueFromAttributeBytes(FEAT_ROTATION_ORIENTATION);
    const bool condition = wanted == VAL_ROTATION_ORIENTATION_ANY ||
                           (wanted == VAL_ROTATION_ORIENTATION_PORTRAIT && orientation == VAL_ORIENTATION_PORTRAIT) ||
                           (wanted == VAL_ROTATION_ORIENTATION_LANDSCAPE && orientation == VAL_ORIENTATION_LANDSCAPE);
    if (paper == VAL_ROTATION_PAPER_ALL ||
        (paper == VAL_ROTATION_PAPER_FIT_NEEDED && IsPaperFitNeeded(productData, &settings, width, length, printer))) {
        if (condition)
            return ticket ? !result : true;
        return result;
    }
    const std::unique_ptr<PageSizeDictionary> dictionary =
        DelayImports::DataModelLibrary().Media().CreatePageSizeDictionary(nullptr, true);
    const std::vector<PageSizeDictionaryEntry*> entries = dictionary->GetPageSizeEntryRefs(
        Dimension(width, Dimension::TenthMillimeter), Dimension(length, Dimension::TenthMillimeter));
    if (!entries.empty() && paper < VAL_FIRST_RUN_TIME_VALUE) {
        const PageSizeDictionaryEntry* entry = nullptr;
        if (!ticket) {
            entry = entries.front();
        } else {
            for (const PageSizeDictionaryEntry* candidate : entries) {
                if (candidate->GetValueId().GetNumber() == paper) {
                    entry = candidate;
                    break;
                }
            }
        }
        if (entry != nullptr && entry->GetValueId().GetNumber() == paper && condition)
            return !result;
        return result;
    }
    AttributeBytesIndexedList media;
    if (OutputMedia(settings, media)) {
        bool found = false;
        CXString outputName;
        media.GetOptionValueOrNewIdByAnyId(FEAT_PAGE_SIZE, &outputName, &found);
        if (found && outputName == paperName && condition)
            return !result;
    }
    return result;
}

}  // namespace

std::pair<std::int32_t, std::int32_t> GetJobPaperDimensions(XDevmode& settings, MsFeatureManager& features)
{
    const auto devmodePaper = [&]() {
        return std::make_pair(static_cast<std::int32_t>(features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_WIDTH)),
                              static_cast<std::int32_t>(features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_LENGTH)));
    };
    if (IsFaxJob(settings) ||
        (settings.GetOptionValueFromAttributeBytes(FEAT_OUTPUT_SIZE_MODE) != VAL_OUTPUT_SIZE_OVERRIDE &&
         settings.GetOptionValueFromAttributeBytes(FEAT_SCALING) != VAL_SCALING_FIT_TO_PAGE))
        return devmodePaper();
    AttributeBytesIndexedList media;
    Dimension width(0, Dimension::TenthMillimeter);
    Dimension length(0, Dimension::TenthMillimeter);
    if (!OutputMedia(settings, media) || !media.GetPaperSizeValues(FEAT_MEDIA_SIZE, width, length))
        return devmodePaper();
    return {width.GetIntValue(Dimension::TenthMillimeter), length.GetIntValue(Dimension::TenthMillimeter)};
}

int GetEffectiveOrientation(XDevmode& settings, MsFeatureManager& features)
{
    const int orientation = features.GetMsOptionFeatureValue(FEAT_MS_ORIENTATION);
    const int nup = settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET);
    if (nup == VAL_NUP_2 || nup == VAL_NUP_6 || settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET))
        return orientation == VAL_ORIENTATION_PORTRAIT ? VAL_ORIENTATION_LANDSCAPE : VAL_ORIENTATION_PORTRAIT;
    return orientation;
}

int GetTicketEffectiveOrientation(const DEVMODEW& devmode, DataModelFeatureServices& services)
{
    const int orientation = devmode.dmOrientation == 1 ? VAL_ORIENTATION_PORTRAIT : VAL_ORIENTATION_LANDSCAPE;
    const OptionFeatureRef nupRef = services.GetOptionFeatureByContext(FeatureIdWithContext{FEAT_PAGES_PER_SHEET});
    const BooleanFeatureRef bookletRef =
        services.GetRootListOfFeatures().GetBooleanFeature(FeatureIdWithContext{FEAT_BOOKLET});
    const int nup = nupRef.IsValid() ? nupRef.GetValue().GetNumber() : VAL_UNSPECIFIED;
    const bool booklet = bookletRef.IsValid() && bookletRef.GetValue();
    if (nup == VAL_NUP_2 || nup == VAL_NUP_6 || booklet)
        return orientation == VAL_ORIENTATION_PORTRAIT ? VAL_ORIENTATION_LANDSCAPE : VAL_ORIENTATION_PORTRAIT;
    return orientation;
}

int GetDuplexFlipValue(XDevmode& settings, MsFeatureManager&, int duplex, bool fit)
{
    const int binding = settings.GetOptionValueFromAttributeBytes(FEAT_BINDING_EDGE);
    if (binding != VAL_BINDING_EDGE_AUTOMATIC && binding != VAL_UNSPECIFIED)
        return binding;
    switch (duplex) {
        case VAL_SIMPLEX:
        case VAL_DUPLEX_LONG_EDGE:
            return fit ? VAL_BINDING_EDGE_SHORT : VAL_BINDING_EDGE_LONG;
        case VAL_DUPLEX_SHORT_EDGE:
            return VAL_BINDING_EDGE_SHORT;
        default:
            return VAL_UNSPECIFIED;
    }
}

bool DecideDuplexRotation(int bindingEdge, int duplex, int firstPageOrientation, int orientation, int firstFeedEdge,
                          int feedEdge, bool toggle)
{
    const bool sameOrientation = orientation == firstPageOrientation;
    if (firstFeedEdge == feedEdge) {
        if (sameOrientation)
            return false;
        if (duplex == VAL_DUPLEX_SHORT_EDGE)
            return true;
        if (duplex == VAL_SIMPLEX)
            return bindingEdge == VAL_BINDING_EDGE_SHORT;
        return false;
    }
    if (duplex == VAL_DUPLEX_SHORT_EDGE)
        return (feedEdge == VAL_FEED_LONG_EDGE && toggle) || (feedEdge == VAL_FEED_SHORT_EDGE && !toggle);
    if (duplex == VAL_SIMPLEX && bindingEdge == VAL_BINDING_EDGE_SHORT)
        return false;
    if (feedEdge == VAL_FEED_LONG_EDGE)
        return sameOrientation ? !toggle : toggle;
    return sameOrientation ? toggle : !toggle;
}

bool ToggleBackSideState(XOemPdev& pdev, std::int32_t width, std::int32_t length, int feedEdge)
{
    XOemPdev::PageRotationState& state = pdev.GetPageRotationState();
    if (pdev.GetPageCount() != state.previousPageCount) {
        const bool samePaper = width == state.previousWidth && length == state.previousLength &&
                               feedEdge == state.previousFeedEdge && state.tray == state.previousTray &&
                               state.mediaType == state.previousMediaType;
        state.backSideToggle = samePaper ? !state.backSideToggle : false;
    }
    return state.backSideToggle;
}

bool ComputePageRotationState(bool fit, XDevmode& settings, MsFeatureManager& features, XOemPdev& pdev)
{
    const auto [width, length] = GetJobPaperDimensions(settings, features);
    const int duplex = features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED);
    std::int32_t firstOrientation = VAL_UNSPECIFIED;
    if (!pdev.GetDwordProperty(PDEVPROP_FIRST_PAGE_ORIENTATION, firstOrientation))
        firstOrientation = VAL_UNSPECIFIED;
    bool feedFound = false;
    int feedEdge = settings.GetOptionValueFromAttributeBytes(FEAT_FEED_EDGE, &feedFound);
    if (!feedFound)
        feedEdge = fit ? VAL_FEED_SHORT_EDGE : VAL_FEED_LONG_EDGE;
    const int orientation = GetEffectiveOrientation(settings, features);
    XOemPdev::PageRotationState& state = pdev.GetPageRotationState();
    bool result = false;
    const std::int32_t page = pdev.GetPageCount();
    if (page == 1) {
        state.firstFeedEdge = feedEdge;
        state.bindingEdge = GetDuplexFlipValue(settings, features, duplex, fit);
        pdev.SetDwordProperty(PDEVPROP_ROTATION_CHANGED, 1);
        pdev.SetDwordProperty(PDEVPROP_FIRST_PAGE_ROTATE, fit ? 1 : 0);
    } else if (page > 1) {
        bool toggle = state.backSideToggle;
        if (duplex == VAL_DUPLEX_LONG_EDGE || duplex == VAL_DUPLEX_SHORT_EDGE) {
            toggle = ToggleBackSideState(pdev, width, length, feedEdge);
            pdev.SetDwordProperty(PDEVPROP_ROTATION_CHANGED, 1);
        } else {
            pdev.SetDwordProperty(PDEVPROP_ROTATION_CHANGED, 0);
        }
        result = DecideDuplexRotation(state.bindingEdge, duplex, firstOrientation, orientation, state.firstFeedEdge,
                                      feedEdge, toggle);
    }
    state.previousFeedEdge = feedEdge;
    state.previousPageCount = page;
    state.previousWidth = width;
    state.previousLength = length;
    state.previousTray = state.tray;
    state.previousMediaType = state.mediaType;
    return result;
}

bool IsLandscapeRotationNeeded(ProductData* productData, XDevmode& settings, MsFeatureManager& features)
{
    const int orientation = features.GetMsOptionFeatureValue(FEAT_MS_ORIENTATION);
    const int nup = settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET);
    const bool booklet = settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET);
    const bool postScript = IsPostScriptDriver(features);
    if (postScript) {
        if (orientation == VAL_ORIENTATION_PORTRAIT && (nup == VAL_NUP_2 || nup == VAL_NUP_6))
            return true;
        if (orientation == VAL_ORIENTATION_LANDSCAPE &&
            features.GetMsOptionFeatureValue(FEAT_MS_PS_MIRRORED_IMAGE) == VAL_MIRROR_ON)
            return true;
    } else if (orientation == VAL_ORIENTATION_LANDSCAPE) {
        if (nup == VAL_NUP_2)
            return true;
        if (nup == VAL_NUP_6) {
            const auto [width, length] = GetJobPaperDimensions(settings, features);
            if (MediaUtilities::GetEffectiveOrientation(VAL_ORIENTATION_LANDSCAPE, VAL_NUP_6, VAL_MS_BOOKLET_OFF, width,
                                                        length) != VAL_ORIENTATION_LANDSCAPE)
                return true;
        }
    }
    if (booklet && orientation == VAL_ORIENTATION_LANDSCAPE) {
        if (postScript)
            return true;
        if (IsPclDriver(features) && IsTcptProduct(productData))
            return true;
    }
    return false;
}

bool ShouldRotatePageForOtherFamilies(ProductData* productData, XDevmode& settings, MsFeatureManager& features,
                                      XOemPdev& pdev, HANDLE printer)
{
    if (settings.GetOptionValueFromAttributeBytes(FEAT_ROTATION_RULES) == VAL_ROTATION_RULES_ON &&
        settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET) == VAL_NUP_1 &&
        !settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET)) {
        const auto [width, length] = GetJobPaperDimensions(settings, features);
        return ComputePageRotationState(FitFlag(productData, settings, width, length, printer), settings, features,
                                        pdev);
    }
    return IsLandscapeRotationNeeded(productData, settings, features);
}

bool ShouldRotatePageForFamilies8431And8434(ProductData* productData, XDevmode& settings, MsFeatureManager& features,
                                            XOemPdev& pdev, HANDLE printer, bool query)
{
    const auto [width, length] = GetJobPaperDimensions(settings, features);
    const bool envelope = IsEnvelopeSize(productData, &settings, width, length);
    const int orientation = GetEffectiveOrientation(settings, features);
    const int nup = settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET);
    const bool booklet = settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET);
    const int feedEdge = settings.GetOptionValueFromAttributeBytes(FEAT_FEED_EDGE);
    const bool fit = FitFlag(productData, settings, width, length, printer);
    const CXString id = ProductId(productData);
    const bool groupB = InGroupB(id);

    bool rotate = IsLandscapeRotationNeeded(productData, settings, features);
    if (settings.GetOptionValueFromAttributeBytes(FEAT_ROTATION_RULES) == VAL_ROTATION_RULES_ON) {
        if ((!groupB || id == CXString(u"PM14")) && nup == VAL_NUP_1 && !booklet)
            rotate = ComputePageRotationState(fit, settings, features, pdev);
        if (groupB) {
            if (fit && orientation == VAL_ORIENTATION_LANDSCAPE) {
                if (id == CXString(u"PM14") && !booklet) {
                    if (!envelope && feedEdge != VAL_FEED_SHORT_EDGE) {
                        std::int32_t firstRotate = 1;
                        if (!pdev.GetDwordProperty(PDEVPROP_FIRST_PAGE_ROTATE, firstRotate))
                            firstRotate = 1;
                        rotate = !(firstRotate == 0 && pdev.GetPageRotationState().backSideToggle);
                    }
                } else if (id == CXString(u"PM17") || id == CXString(u"PM16")) {
                    rotate = !rotate;
                }
            }
            if (id == CXString(u"PM14") && feedEdge == VAL_FEED_SHORT_EDGE && orientation == VAL_ORIENTATION_PORTRAIT)
                rotate = true;
        } else {
            const std::int32_t pages = pdev.GetPageCount();
            if (fit && (query ? pages > 0 : pages > 1) && !InGroupA(id) && envelope)
                rotate = !rotate;
        }
    }
    if (IsOneOf(id, {u"PM17", u"PM15", u"PM13"}) && envelope)
        return !rotate;
    if (id == CXString(u"PM17")) {
        const bool zFold = HasFinishing(settings.GetAttributeBytesIndexedList(), VAL_FOLD_Z);
        return zFold ? !rotate : rotate;
    }
    return rotate;
}

bool ShouldRotatePageForFamilies8430And8433(ProductData* productData, XDevmode& settings, MsFeatureManager& features,
                                            XOemPdev&, HANDLE printer)
{
    const bool postScript = IsPostScriptDriver(features);
    const bool pcl = IsPclDriver(features);
    const int msOrientation = features.GetMsOptionFeatureValue(FEAT_MS_ORIENTATION);
    const auto [width, length] = GetJobPaperDimensions(settings, features);
    const bool fit = FitFlag(productData, settings, width, length, printer);
    const int nup = settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET);
    const bool turningNup = nup == VAL_NUP_2 || nup == VAL_NUP_6;
    const int orientation = GetEffectiveOrientation(settings, features);
    const bool x = settings.GetOptionValueFromAttributeBytes(FEAT_ROTATION_RULES) == VAL_ROTATION_RULES_ON && fit &&
                   orientation == VAL_ORIENTATION_LANDSCAPE;
    const int duplex = features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED);
    const int family = Family(productData);

    if (ProductId(productData) == CXString(u"PM23") && !turningNup && orientation == VAL_ORIENTATION_LANDSCAPE) {
        if (fit && duplex == VAL_DUPLEX_LONG_EDGE)
            return false;
        if (fit && duplex == VAL_SIMPLEX) {
            const int binding = GetDuplexFlipValue(settings, features, duplex, fit);
            if (binding == VAL_BINDING_EDGE_LONG)
                return false;
            if (binding == VAL_BINDING_EDGE_SHORT)
                return true;
        }
        if (!fit && duplex == VAL_DUPLEX_SHORT_EDGE)
            return true;
    }
    if (msOrientation == VAL_ORIENTATION_PORTRAIT && turningNup) {
        if (!fit) {
            if (postScript)
                return !x;
        } else if ((postScript && family == VAL_CONTROLLER_FAMILY_FERNEL) ||
                   (pcl && family != VAL_CONTROLLER_FAMILY_FERNEL)) {
            return !x;
        }
    }
    if (msOrientation == VAL_ORIENTATION_LANDSCAPE && turningNup && pcl)
        return !x;
    return x;
}

bool ShouldRotatePage(ProductData* productData, XDevmode& settings, MsFeatureManager& features, XOemPdev& pdev,
                      HANDLE printer, bool query)
{
    if (IsFaxJob(settings))
        return false;
    std::int32_t passThrough = 0;
    if (pdev.GetDwordProperty(PDEVPROP_PASS_THROUGH, passThrough) && passThrough != 0)
        return false;
    if (IsPostScriptDriver(features)) {
        const int format = features.GetMsOptionFeatureValue(FEAT_MS_PS_OUTPUT_FORMAT);
        if (format == VAL_PS_OUTPUT_EPS || format == VAL_PS_OUTPUT_ARCHIVE)
            return false;
    }
    const int family = Family(productData);
    bool rotate = false;
    if (IsFamily8431Group(family))
        rotate = ShouldRotatePageForFamilies8431And8434(productData, settings, features, pdev, printer, query);
    else if (family == VAL_CONTROLLER_FAMILY_QUARNO || (family == VAL_CONTROLLER_FAMILY_FERNEL && !IsTcptProduct(productData)))
        rotate = ShouldRotatePageForFamilies8430And8433(productData, settings, features, pdev, printer);
    else
        rotate = ShouldRotatePageForOtherFamilies(productData, settings, features, pdev, printer);
    if (settings.GetOptionValueFromAttributeBytes(FEAT_ROTATION_PAPER_CHECK) == VAL_ROTATION_PAPER_CHECK_ON)
        rotate = CheckPaperOrientation(rotate, false, productData, settings, features, printer);
    return rotate;
}

bool ShouldRotatePageForPrintTicket(ProductData* productData, XDevmode& settings, MsFeatureManager& features,
                                    XOemPdev& pdev, HANDLE printer, bool)
{
    if (IsFaxJob(settings))
        return false;
    bool rotate = IsLandscapeRotationNeeded(productData, settings, features);
    if (settings.GetOptionValueFromAttributeBytes(FEAT_ROTATION_RULES) == VAL_ROTATION_RULES_ON) {
        AttributeBytesIndexedList bookletFinishing;
        AttributeBytesIndexedList bookletCover;
        bool found = false;
        int back = VAL_UNSPECIFIED;
        if (settings.GetAttributeBytesIndexedList().GetCollection(FEAT_BOOKLET_FINISHING, bookletFinishing) &&
            bookletFinishing.GetCollection(FEAT_BOOKLET_COVER, bookletCover))
            back = bookletCover.GetOptionValue(FEAT_BOOKLET_BACK_ROTATION, &found);
        if (found) {
            if (back == VAL_BOOKLET_BACK_ROTATION_INVERTED &&
                GetEffectiveOrientation(settings, features) == VAL_ORIENTATION_LANDSCAPE && pdev.GetPageCount() > 1)
                rotate = !rotate;
        } else if (settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET) == VAL_NUP_1 &&
                   !settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET)) {
            const auto [width, length] = GetJobPaperDimensions(settings, features);
            rotate = ComputePageRotationState(FitFlag(productData, settings, width, length, printer), settings, features,
                                              pdev);
        }
    }
    if (settings.GetOptionValueFromAttributeBytes(FEAT_ROTATION_PAPER_CHECK) == VAL_ROTATION_PAPER_CHECK_ON)
        rotate = CheckPaperOrientation(rotate, true, productData, settings, features, printer);
    return rotate;
}
