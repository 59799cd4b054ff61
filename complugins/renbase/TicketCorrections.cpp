#include "renbase/TicketCorrections.h"

#include "renbase/TicketValueRules.h"

#include "t2util/TalvoUtilities.h"

#include "t2core/DataModelFeatureServices.h"
#include "t2util/DataModelIds.h"

#include <array>
#include <vector>

namespace {

using namespace DataModelIds;

FeatureIdWithContext Path(std::initializer_list<int> features)
{
    FeatureIdWithContext path;
    for (const int feature : features)
        path.PushFeature(FeatureId(feature));
    return path;
}

bool IsPm28OrPm29(const CXString& productId)
{
    return productId.Compare(u"PM28") == 0 || productId.Compare(u"PM29") == 0;
}

class Ticket {
public:
    explicit Ticket(DataModelFeatureServices& services) : services_(services), root_(services.GetRootListOfFeatures())
    {
    }

    bool Supported(std::initializer_list<int> path) const { return services_.IsFeatureSupported(Path(path), false); }
    bool Specified(std::initializer_list<int> path) const
    {
        const FeatureRef feature = root_.GetFeature(Path(path));
        return feature.IsSupported() && feature.IsSpecified();
    }
    void Unspecify(std::initializer_list<int> path) const { root_.GetFeature(Path(path)).SetIsSpecified(false); }
    int Option(std::initializer_list<int> path) const
    {
        return root_.GetOptionFeature(Path(path)).GetValue().GetNumber();
    }
    void SetOption(std::initializer_list<int> path, int value) const
    {
        root_.GetOptionFeature(Path(path)).SetValue(ValueId(value));
    }
    ListOfFeaturesRef Root() const { return root_; }

private:
    DataModelFeatureServices& services_;
    ListOfFeaturesRef root_;
};

void SetMediaTypeRemapped(const ListOfFeaturesRef& collection)
{
    const OptionFeatureRef type =
        collection.GetOptionFeature(FeatureIdWithContext({FeatureId(FEAT_MEDIA), FeatureId(FEAT_MEDIA_TYPE)}));
    if (type.IsSupported())
        type.SetValue(ValueId(RemapTicketMediaType(type.GetValue().GetNumber())));
}

void RemapListMediaTypes(const Ticket& ticket, int list)
{
    const ListOfValuesRef items = ticket.Root().GetListOfValues(FeatureId(list));
    if (!items.IsSupported() || items.GetItemType() != FeatureType::ListOfFeatures)
        return;
    for (std::size_t i = 0; i < items.GetNumItems(); ++i)
        SetMediaTypeRemapped(items.GetListOfFeatures(i));
}

// A staple keyword as the ticket's finishing value; VAL_UNSPECIFIED leaves the item as it is.
int StapleValue(const CXString& keyword, const TicketCorrectionInputs& inputs)
{
    const bool narrowLefOnly = inputs.mediaLefOnly && ((inputs.paperWidth == 2286 && inputs.paperLength == 2794) ||
                                                       (inputs.paperWidth == 2230 && inputs.paperLength == 2970));
    struct Entry {
        const char16_t* keyword;
        int value;
    };
    static constexpr Entry kValues[] = {
        {u"TOPLEFT", VAL_STAPLE_SINGLE_PORTRAIT},
        {u"LEFTDUAL", VAL_STAPLE_DUAL_LANDSCAPE},
        {u"LEFTQUAD", VAL_STAPLE_QUAD_LEFT},
        {u"BOTTOMQUAD", VAL_STAPLE_QUAD_BOTTOM},
        {u"TOPQUAD", VAL_STAPLE_QUAD_TOP},
        {u"LEFTMULTI", VAL_STAPLE_MULTIPLE},
        {u"BOTTOMMULTI", VAL_STAPLE_MULTIPLE_BOTTOM},
        {u"TOPMULTI", VAL_STAPLE_MULTIPLE_TOP},
    };
    if (keyword.Compare(u"BOTTOMLEFT") == 0)
        return inputs.bindingEdge == VAL_UNSPECIFIED ? VAL_STAPLE_SINGLE_PORTRAIT : VAL_STAPLE_SINGLE_LANDSCAPE;
    if (keyword.Compare(u"BOTTOMDUAL") == 0)
        return narrowLefOnly ? VAL_STAPLE_DUAL_LANDSCAPE : VAL_STAPLE_RIGHT_DUAL_PORTRAIT;
    if (keyword.Compare(u"TOPDUAL") == 0)
        return narrowLefOnly ? VAL_STAPLE_DUAL_LANDSCAPE : VAL_STAPLE_DUAL_PORTRAIT;
    for (const Entry& entry : kValues)
        if (keyword.Compare(entry.keyword) == 0)
            return entry.value;
    return VAL_UNSPECIFIED;
}

int EdgeValue(const CXString& keyword)
{
    if (keyword.Compare(u"LEFT") == 0)
        return VAL_PUNCH_LEFT;
    if (keyword.Compare(u"TOP") == 0)
        return VAL_PUNCH_TOP;
    if (keyword.Compare(u"BOTTOM") == 0)
        return VAL_PUNCH_BOTTOM;
    return VAL_UNSPECIFIED;
}

// The finishing of a Z-folded half sheet turned with the paper: {item, in landscape, otherwise}.
constexpr std::array<std::array<int, 3>, 14> kZFoldRotation = {{
    {6254, 6255, 6256},
    {6255, 6257, 6254},
    {6256, 6254, 6257},
    {6257, 6256, 6255},
    {6258, 6261, 6259},
    {6260, 6259, 6261},
    {6262, 6265, 6263},
    {6264, 6263, 6265},
    {6266, 6268, 6267},
    {6269, 6267, 6268},
    {6291, 6294, 6292},
    {6293, 6292, 6294},
    {6295, 6298, 6296},
    {6297, 6296, 6298},
}};

void CorrectCopiesAndCollation(const Ticket& ticket, const TicketCorrectionInputs& inputs)
{
    const ListOfFeaturesRef root = ticket.Root();
    const int jobType = ticket.Option({FEAT_JOB_TYPE});
    const bool level1Fernel = inputs.controllerFamily == VAL_CONTROLLER_FAMILY_FERNEL && inputs.printTicketLevel1;
    const bool exceptions = ticket.Specified({FEAT_PAGE_EXCEPTION_SETTINGS});
    const bool booklet = root.GetBooleanFeature(FeatureId(FEAT_BOOKLET)).GetValue();

    // 1. Copies.
    if (jobType != VAL_JOB_TYPE_FAX && !(level1Fernel && exceptions)) {
        const IntegerFeatureRef copies = root.GetIntegerFeature(FeatureId(FEAT_COPY_COUNT));
        const int source = ticket.Option({FEAT_COPY_COUNT_SOURCE});
        if (source == VAL_UNSPECIFIED || source == VAL_COPIES_FROM_DEVMODE)
            copies.SetValue(inputs.copies);
        if (inputs.hardDisk != VAL_HARD_DISK_INSTALLED && booklet && inputs.needsDriverCollation &&
            jobType == VAL_JOB_TYPE_NORMAL)
            copies.SetValue(1);
    }

    // 2. Collation.
    const OptionFeatureRef collation = root.GetOptionFeature(FeatureId(FEAT_COLLATION));
    if (level1Fernel && jobType == VAL_JOB_TYPE_PROOF) {
        if (collation.GetValue().GetNumber() == VAL_UNCOLLATED)
            collation.SetValue(ValueId(VAL_COLLATED));
    } else if (level1Fernel && exceptions) {
        collation.SetValue(ValueId(VAL_UNCOLLATED));
    } else if (jobType == VAL_JOB_TYPE_PROOF || booklet) {
        collation.SetValue(ValueId(VAL_COLLATED));
    } else {
        const int source = ticket.Option({FEAT_COLLATION_SOURCE});
        if (source == VAL_COLLATION_FROM_DEVMODE || source == VAL_UNSPECIFIED)
            collation.SetValue(ValueId(inputs.collated ? VAL_COLLATED : VAL_UNCOLLATED));
    }

    // 3. An offset count the job did not choose stays out of the ticket.
    if (ticket.Supported({FEAT_OFFSET_COUNT}) && !ticket.Specified({FEAT_OFFSET_COUNT}))
        ticket.Unspecify({FEAT_OFFSET_COUNT});
    // 4.
    if (jobType == VAL_JOB_TYPE_PRINT_WITH)
        collation.SetValue(ValueId(VAL_COLLATED));
    // 5. The print quality stands for the resolution.
    if (ticket.Supported({FEAT_PRINT_QUALITY}))
        ticket.Unspecify({FEAT_RESOLUTION});

    // 6. A proof of one copy is printed as a normal job.
    if (jobType == VAL_JOB_TYPE_PROOF && ticket.Option({FEAT_PROOF_ONE_COPY}) == VAL_PROOF_ONE_COPY_NORMAL &&
        root.GetIntegerFeature(FeatureId(FEAT_COPY_COUNT)).GetValue() == 1) {
        ticket.SetOption({FEAT_JOB_TYPE}, VAL_JOB_TYPE_NORMAL);
        if (ticket.Supported({FEAT_PROOF_SETTINGS}))
            ticket.Unspecify({FEAT_PROOF_SETTINGS});
        if (ticket.Supported({FEAT_SAVED_JOB, FEAT_SAVE_DISPOSITION}))
            ticket.SetOption({FEAT_SAVED_JOB, FEAT_SAVE_DISPOSITION}, VAL_DISPOSITION_PRINT);
        if (ticket.Supported({FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS}))
            ticket.Unspecify({FEAT_SAVED_JOB, FEAT_SAVED_JOB_SETTINGS});
    }
}

void CorrectMediaAndSizes(const Ticket& ticket, const TicketCorrectionInputs& inputs)
{
    const ListOfFeaturesRef root = ticket.Root();
    // 7. Media types two products name otherwise in their ticket.
    if (IsPm28OrPm29(inputs.productId)) {
        const int covers = ticket.Option({FEAT_COVER_PAGES});
        if (covers == VAL_COVER_PAGES_FRONT || covers == VAL_COVER_PAGES_FRONT_AND_BACK ||
            covers == VAL_COVER_PAGES_BOTH_SEPARATE)
            SetMediaTypeRemapped(root.GetListOfFeatures(FeatureId(FEAT_FRONT_COVER)));
        if (covers == VAL_COVER_PAGES_BACK || covers == VAL_COVER_PAGES_FRONT_AND_BACK ||
            covers == VAL_COVER_PAGES_BOTH_SEPARATE)
            SetMediaTypeRemapped(root.GetListOfFeatures(FeatureId(FEAT_BACK_COVER)));
        RemapListMediaTypes(ticket, FEAT_INSERTED_PAGES);
        RemapListMediaTypes(ticket, FEAT_PAGE_EXCEPTIONS);
    }

    // 8. Page exceptions on a paper of their own without a page size take the output paper's size.
    if (ticket.Supported({FEAT_PAGE_EXCEPTION_SETTINGS}) &&
        ticket.Option({FEAT_PAGE_EXCEPTION_SETTINGS, FEAT_PAGE_EXCEPTION_MODE}) == VAL_PAGE_EXCEPTION_OWN_PAPER &&
        ticket.Option({FEAT_PAGE_EXCEPTION_SETTINGS, FEAT_PAGE_EXCEPTION_PAPER, FEAT_MEDIA, FEAT_PAGE_SIZE}) ==
            VAL_UNSPECIFIED) {
        const auto size = [](std::initializer_list<int> path) { return Path(path); };
        root.GetFeature(size({FEAT_PAGE_EXCEPTION_SETTINGS, FEAT_PAGE_EXCEPTION_PAPER, FEAT_MEDIA, FEAT_MEDIA_SIZE}))
            .SetIsSpecified(true);
        for (const int dimension : {FEAT_MEDIA_WIDTH, FEAT_MEDIA_LENGTH})
            root.GetDimensionFeature(size({FEAT_PAGE_EXCEPTION_SETTINGS, FEAT_PAGE_EXCEPTION_PAPER, FEAT_MEDIA,
                                           FEAT_MEDIA_SIZE, dimension}))
                .SetValue(root.GetDimensionFeature(size({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_MEDIA_SIZE, dimension}))
                              .GetValue());
    }

    // 9.
    if (ticket.Supported({FEAT_MEDIA, FEAT_MEDIA_PRE_PRINTED_TICKET}) &&
        !ticket.Specified({FEAT_MEDIA, FEAT_MEDIA_PRE_PRINTED_TICKET}))
        ticket.SetOption({FEAT_MEDIA, FEAT_MEDIA_PRE_PRINTED_TICKET},
                         ticket.Option({FEAT_MEDIA, FEAT_MEDIA_PRE_PRINTED}));
}

void CorrectIdentity(const Ticket& ticket, const TicketCorrectionInputs& inputs)
{
    const ListOfFeaturesRef root = ticket.Root();
    // 10. The application.
    if (ticket.Supported({FEAT_APPLICATION}) || ticket.Supported({FEAT_APPLICATION_DETAIL})) {
        CXString name = inputs.applicationName;
        name.MakeLower();
        name = TalvoUtilities::GetNameWithoutExtensionOrSpaces(name);
        const OptionFeatureRef application = root.GetOptionFeature(FeatureId(FEAT_APPLICATION));
        if (name.IsEmpty())
            application.SetValue(ValueId(VAL_APPLICATION_UNKNOWN));
        else
            application.SetValue(name);
        root.GetStringFeature(FeatureId(FEAT_APPLICATION_DETAIL)).SetValue(inputs.applicationDetail);
    }
    // 11. The driver.
    if (ticket.Supported({FEAT_DRIVER_TYPE}) || ticket.Supported({FEAT_DRIVER_VERSION})) {
        ticket.SetOption({FEAT_DRIVER_TYPE}, VAL_DRIVER_TYPE_POSTSCRIPT);
        root.GetStringFeature(FeatureId(FEAT_DRIVER_VERSION))
            .SetValue(CXString::Formatted(u"%s; QCP: %s(%s)", CXString(kTicketDriverVersion), inputs.productId,
                                          inputs.qcpVersion));
    }
}

void CorrectOrientationAndSides(const Ticket& ticket, const TicketCorrectionInputs& inputs)
{
    const ListOfFeaturesRef root = ticket.Root();
    // 12. The content orientation.
    if (ticket.Supported({FEAT_CONTENT_ORIENTATION})) {
        const bool portrait = inputs.effectiveOrientation == VAL_ORIENTATION_PORTRAIT;
        if (!ticket.Specified({FEAT_CONTENT_ORIENTATION}))
            ticket.SetOption({FEAT_CONTENT_ORIENTATION}, portrait ? VAL_CONTENT_PORTRAIT : VAL_CONTENT_LANDSCAPE);
        if (ticket.Supported({FEAT_IMAGE_PLACEMENT}) && ticket.Specified({FEAT_IMAGE_PLACEMENT}) &&
            inputs.paperFitNeeded &&
            ticket.Option({FEAT_IMAGE_PLACEMENT, FEAT_IMAGE_PLACEMENT_MODE}) != VAL_IMAGE_PLACEMENT_CENTER)
            ticket.SetOption({FEAT_CONTENT_ORIENTATION}, portrait ? VAL_CONTENT_LANDSCAPE : VAL_CONTENT_PORTRAIT);
    }
    // 13. Duplex as the DEVMODE has it.
    if (inputs.duplex != 0 && inputs.duplex != ticket.Option({FEAT_SIDES_IMAGED}))
        ticket.SetOption({FEAT_SIDES_IMAGED}, inputs.duplex);
    // 14. The booklet cover's images and media as its mode needs them.
    if (ticket.Supported({FEAT_BOOKLET_FINISHING, FEAT_BOOKLET_COVER}) &&
        ticket.Specified({FEAT_BOOKLET_FINISHING, FEAT_BOOKLET_COVER, FEAT_BOOKLET_COVER_MODE})) {
        const int mode = ticket.Option({FEAT_BOOKLET_FINISHING, FEAT_BOOKLET_COVER, FEAT_BOOKLET_COVER_MODE});
        if (mode == VAL_BOOKLET_COVER_PRINTED) {
            for (const int feature :
                 {FEAT_BOOKLET_COVER_FRONT_IMAGE, FEAT_BOOKLET_COVER_BACK_IMAGE, FEAT_BOOKLET_COVER_MEDIA})
                ticket.Unspecify({FEAT_BOOKLET_FINISHING, FEAT_BOOKLET_COVER, feature});
        } else if (mode == VAL_BOOKLET_COVER_BLANK) {
            ticket.Unspecify({FEAT_BOOKLET_FINISHING, FEAT_BOOKLET_COVER, FEAT_BOOKLET_COVER_TRAY});
        }
    }
}

// 15. The paper the finishing positions are found for; a custom size into the ticket.
void CorrectCustomPaper(const Ticket& ticket, TicketCorrectionInputs& inputs)
{
    const ListOfFeaturesRef root = ticket.Root();
    if (ticket.Option({FEAT_OUTPUT_SIZE_MODE}) == VAL_OUTPUT_SIZE_OVERRIDE &&
        ticket.Specified({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_WIDTH})) {
        inputs.paperWidth =
            root.GetDimensionFeature(Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_WIDTH}))
                .GetValue()
                .GetLongValue(Dimension::TenthMillimeter);
        inputs.paperLength =
            root.GetDimensionFeature(Path({FEAT_OUTPUT_PAPER, FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_LENGTH}))
                .GetValue()
                .GetLongValue(Dimension::TenthMillimeter);
        return;
    }
    // A DEVMODE without a paper size of its own (0 by 0) writes no size into the ticket.
    if (ticket.Supported({FEAT_CUSTOM_PAPER_SIZE}) && inputs.paperWidth > 0 && inputs.paperLength > 0) {
        root.GetFeature(Path({FEAT_MEDIA, FEAT_MEDIA_SIZE})).SetIsSpecified(true);
        root.GetDimensionFeature(Path({FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_WIDTH}))
            .SetValue(Dimension(static_cast<double>(inputs.paperWidth), Dimension::TenthMillimeter));
        root.GetDimensionFeature(Path({FEAT_MEDIA, FEAT_MEDIA_SIZE, FEAT_MEDIA_LENGTH}))
            .SetValue(Dimension(static_cast<double>(inputs.paperLength), Dimension::TenthMillimeter));
    }
}

void CorrectFinishing(const Ticket& ticket, const TicketCorrectionInputs& inputs)
{
    const ListOfValuesRef finishing = ticket.Root().GetListOfValues(FeatureId(FEAT_FINISHING));
    if (!finishing.IsSupported() || finishing.GetItemType() != FeatureType::Option)
        return;
    // 16. Positions, for the products that place them by the paper.
    if (!inputs.hasFinisherType && inputs.supportsPrintTickets) {
        std::vector<int> appended;
        for (std::size_t i = 0; i < finishing.GetNumItems(); ++i) {
            const OptionFeatureRef item = finishing.GetOptionItem(i);
            const int value = item.GetValue().GetNumber();
            CXString keyword;
            switch (value) {
                case VAL_STAPLE_SINGLE_PORTRAIT:
                case VAL_STAPLE_DUAL_LANDSCAPE:
                case VAL_STAPLE_QUAD:
                case VAL_STAPLE_MULTIPLE: {
                    GetStaplePositionKeyword(keyword, value, inputs.paperWidth, inputs.paperLength,
                                             inputs.effectiveOrientation, inputs.bindingEdge, inputs.duplex, true);
                    const int placed = StapleValue(keyword, inputs);
                    if (placed != VAL_UNSPECIFIED)
                        item.SetValue(ValueId(placed));
                    break;
                }
                case VAL_PUNCH_2_HOLE:
                case VAL_PUNCH_3_HOLE:
                case VAL_PUNCH_4_HOLE:
                case VAL_PUNCH_ON:
                    GetEdgePositionKeyword(keyword, value, inputs.paperWidth, inputs.paperLength,
                                           inputs.effectiveOrientation, inputs.bindingEdge, inputs.duplex);
                    appended.push_back(EdgeValue(keyword));
                    break;
                default:
                    break;
            }
        }
        for (const int value : appended)
            finishing.AppendOptionItem(ValueId(value));
    }
    // 17. A Z fold of a half sheet on a fitted paper turns the finishing with the paper.
    if (inputs.paperFitNeeded && inputs.controllerFamily != VAL_CONTROLLER_FAMILY_LOX) {
        bool zFold = false;
        for (std::size_t i = 0; i < finishing.GetNumItems(); ++i) {
            const int value = finishing.GetOptionItem(i).GetValue().GetNumber();
            zFold = zFold || value == VAL_FOLD_Z_HALFSHEET_LEFT || value == VAL_FOLD_Z_HALFSHEET;
        }
        if (zFold) {
            const bool landscape = inputs.effectiveOrientation == VAL_ORIENTATION_LANDSCAPE;
            for (std::size_t i = 0; i < finishing.GetNumItems(); ++i) {
                const OptionFeatureRef item = finishing.GetOptionItem(i);
                const int value = item.GetValue().GetNumber();
                for (const auto& row : kZFoldRotation) {
                    if (row[0] == value) {
                        item.SetValue(ValueId(landscape ? row[1] : row[2]));
                        break;
                    }
                }
            }
        }
    }
}

}  // namespace

void ApplyTicketCorrections(DataModelFeatureServices& services, const TicketCorrectionInputs& given)
{
    TicketCorrectionInputs inputs = given;
    const Ticket ticket(services);
    CorrectCopiesAndCollation(ticket, inputs);
    CorrectMediaAndSizes(ticket, inputs);
    CorrectIdentity(ticket, inputs);
    CorrectOrientationAndSides(ticket, inputs);
    CorrectCustomPaper(ticket, inputs);
    CorrectFinishing(ticket, inputs);
    // 18. The trim sizes into the ticket's size group.
    if (services.IsFeatureSupported(Path({FEAT_DEVICE_SETTINGS, FEAT_TICKET_TRIM_SIZE}), false)) {
        CopyTicketSizeFeatures(services);
        CopyTicketSizeFeaturesForExceptions(services);
    }
}
