// The comments around the feature code: the driver's identity, the colour-management mode and the
// tray mapping in force; the page rotation code; the marker blocks of the page-level media block;
// and the per-page line of the diagnostics channel.
#include "renps/insertion/TPSInsertionCode.h"

#include "appservices/ApplicationFeatureServices.h"
#include "capabilities/CapabilityRecords.h"
#include "devmode/XDevmode.h"
#include "msdevmode/MsDevmodeBase.h"
#include "msdevmode/MsFeatureManager.h"
#include "pdev/XOemPdev.h"
#include "renps/insertion/PjlValue.h"
#include "renps/queue/InsertionQueue.h"

#include "platform/PrintOem.h"
#include "t2core/PageSize.h"
#include "t2util/Diagnostics.h"
#include "t2util/Dimension.h"
#include "t2util/DriverLoadedContext.h"
#include "t2util/OperatingSystem.h"
#include "t2util/PrintDriver.h"
#include "t2util/ProductData.h"
#include "t2util/ValueId.h"

#include <cmath>
#include <vector>

using namespace DataModelIds;

namespace {

// The maker's notices, as the driver build carries them.
constexpr const char16_t* kCopyrightFormat = u"Copyright (c) %s Talvo Systems. All rights reserved.";
constexpr const char16_t* kCopyrightYears = u"2004-2026";
constexpr const char16_t* kTrademarkLine = u"Talvo is a trademark of Talvo Systems.";

// Features of the driver-information insertions that are not feature code.
constexpr std::int32_t kColorManagementFeatureId = 15;
constexpr std::int32_t kRotate180FeatureId = 88;

// The diagnostics channel's level of the page lines.
constexpr int kPageDiagnosticsLevel = 20;

// Written out as they stand by PrepareMarkerComments, one to a block. Their order is the order of
// job_.markerComments, so the two arrays must keep the same length.
constexpr const char16_t* kMarkerIds[3] = {
    u"22FF6EC5-5697-44b4-AF01-DB0998E7B5EC",
    u"6CF4E8CF-7C02-4cc0-89EE-E35FC5C2B32F",
    u"9F536277-3609-40fd-BCCF-BB19769EEAD8",
};

// A length in points, rounded as every length written into PostScript is.
long Points(const Dimension& length)
{
    // An exact half goes down, since slightly less than a half is added: 100.5 points gives 100. A
    // length of 210 mm is about 595.28 points and gives 595; 297 mm is about 841.89 and gives 842.
    return static_cast<long>(std::floor(length.GetValue(Dimension::Point) + 0.499999));
}

// A pages-per-sheet value outside this list, unspecified included, is handled by AddRotate180Code
// as a single page.
bool IsNup(std::int32_t pagesPerSheet)
{
    return pagesPerSheet == VAL_NUP_2 || pagesPerSheet == VAL_NUP_4 || pagesPerSheet == VAL_NUP_6 ||
           pagesPerSheet == VAL_NUP_9 || pagesPerSheet == VAL_NUP_16;
}

}  // namespace

void TPSInsertionCode::AddDriverInfoComments(HANDLE printer, InsertionQueue& queue, MsFeatureManager& features)
{
    const ProductData& product = Product();
    // Four percent signs in a format come out as two, which start a PostScript structure comment.
    QueueText(queue,
              CXString::Formatted(u"%%%%DriverName: %s\n%%%%DriverLanguage: %s\n", PrintDriver::GetDriverName(printer),
                                  PrintDriver::GetDriverLanguageString(printer)),
              PSINJECT_COMMENTS);
    QueueText(queue,
              CXString::Formatted(u"%%%%QCPVer: %s %s\n", product.GetPrinterProductUniqueId(),
                                  product.GetInfo(CXString(u"QCPVERSION"))),
              PSINJECT_COMMENTS);
    QueueText(queue,
              CXString::Formatted(u"%%%%DriverBuildVer: %s\n%%%%%s\n%%%%%s\n",
                                  PrintDriver::GetDisplayableDriverVersion(printer),
                                  CXString::Formatted(kCopyrightFormat, kCopyrightYears), kTrademarkLine),
              PSINJECT_COMMENTS);
    QueueText(queue,
              CXString::Formatted(u"%%%%RenOSVer: %s\n%%%%DataType: %s\n", OperatingSystem::GetDisplayableOsVersion(),
                                  DriverLoadedContext::IsSpoolerContext() ? u"EMF" : u"RAW"),
              PSINJECT_COMMENTS);

    const DEVMODEW* devmode =
        features.GetDevmodeAccess() != nullptr ? features.GetDevmodeAccess()->GetDevmode() : nullptr;
    // Without a device mode there is nothing to report, and the colour-management line is left
    // out.
    if (devmode != nullptr) {
        PdlInsertion record;
        // Two percent signs in this format come out as one, so the line is an ordinary PostScript
        // comment. It is repeated at each page's set-up, unlike the job-level comments above.
        if (MakeInsertionFromText(
                record, kColorManagementFeatureId,
                CXString::Formatted(u"%%Tlv ICMM=%u, ICMI=%u\r\n", static_cast<unsigned>(devmode->dmICMMethod),
                                    static_cast<unsigned>(devmode->dmICMIntent)),
                PSINJECT_BEGINPAGESETUP, REPEAT_EVERY_PAGE, 0))
            queue.AddOrReplaceInsertion(record);
    }

    if (services_ != nullptr && services_->IsTrayMappingEnabled()) {
        // The mapping's and the trays' names are the user's: nothing in them may end the line.
        CXString name = SanitizePjlValue(services_->GetTrayMappingName());
        // Tested after sanitising, so a name of which nothing is left gets the fallback text too.
        if (name.IsEmpty())
            name = CXString(u"No tray mapping enabled");
        QueueText(queue,
                  CXString::Formatted(u"\r\n%%%%----------------------------------------------------------------\r\n"
                                      u"%%%%Tray Mapping Driver Emulation: %s\r\n",
                                      name),
                  PSINJECT_COMMENTS);
        std::vector<_tag_InputBinRec> trays;
        services_->GetMappedTrays(trays);
        for (const _tag_InputBinRec& tray : trays)
            QueueText(
                queue,
                CXString::Formatted(u"%%%%  %s\r\n", SanitizePjlValue(services_->GetTrayMappingDescription(tray.bin))),
                PSINJECT_COMMENTS);
        // This text does not pass through Formatted, so its two percent signs are written as they
        // stand, while the ones above are doubled.
        QueueText(queue, CXString(u"%%----------------------------------------------------------------\r\n\r\n"),
                  PSINJECT_COMMENTS);
    }
}

// Turns the output by 180 degrees in one of two ways: n-up jobs change the layout procedure once,
// other jobs change the coordinate system on each page.
void TPSInsertionCode::AddRotate180Code(XDevmode& settings, PdlInsertion& record, InsertionQueue& queue,
                                        MsFeatureManager&, const Dimension& width, const Dimension& length, bool rotate)
{
    CXString text;
    std::int32_t featureId = 0;
    std::int32_t section = 0;
    std::int32_t repeat = 0;
    // An n-up job that is not turned needs no code at all, so nothing is queued and the caller's
    // record is left untouched.
    if (IsNup(settings.GetOptionValueFromAttributeBytes(FEAT_PAGES_PER_SHEET))) {
        if (!rotate)
            return;
        // The new definenup brings up the sixth operand from the top of the stack, adds 180 to it
        // and puts it back. The turn thus becomes part of the layout, and defining it once at the
        // end of the set-up is enough.
        text = CXString::Formatted(
            u"\n%%TlvRotatedNup\n/definenup{6 -1 roll 180 add 6 +1 roll /LH/nupshowpage ld "
            u"nupv astore !/pgx_nup 0 store/pgy_nup 0 store}def\n");
        section = PSINJECT_ENDSETUP;
        repeat = REPEAT_ONCE_PER_CHANGE;
    } else {
        // The halves are whole numbers, and the same ones are used before and after the scaling,
        // so the centre stays in place. A 595 by 842 page gives 297 and 421: the origin moves to
        // 594, 842, and the point 297, 421 stays where it is.
        const long halfWidth = Points(width) / 2;
        const long halfLength = Points(length) / 2;
        if (rotate)
            text = CXString::Formatted(
                u"\n%%TlvRotate180 (ON)\nuserdict begin /TlvRotate180 true def end\n"
                u"%d %d translate -1 -1 scale %d %d translate\n",
                halfWidth, halfLength, -halfWidth, -halfLength);
        else
            text = CXString(u"\n%%TlvRotate180 (OFF)\nuserdict begin /TlvRotate180 false def end\n");
        // The unturned case is queued as well, so that /TlvRotate180 is set to false explicitly
        // and does not keep an earlier true.
        featureId = kRotate180FeatureId;
        section = PSINJECT_BEGINPAGESETUP;
        repeat = REPEAT_EVERY_PAGE;
    }
    if (MakeInsertionFromText(record, featureId, text, section, repeat, 0))
        queue.AddOrReplaceInsertion(record);
}

void TPSInsertionCode::AddPageTurn(XOemPdev& pdev, XDevmode& settings, InsertionQueue& queue,
                                   MsFeatureManager& features, const Dimension& width, const Dimension& length,
                                   bool rotate, bool bookletTurns)
{
    // When the booklet does the turning, the wish is passed on through the device property and the
    // page code is written for an unturned page; otherwise the page would be turned twice. Without
    // a turning booklet, the property is not touched.
    if (bookletTurns) {
        pdev.SetDwordProperty(PDEVPROP_BOOKLET_ROTATE_PAGES, rotate ? 1 : 0);
        rotate = false;
    }
    PdlInsertion record;
    AddRotate180Code(settings, record, queue, features, width, length, rotate);
}

bool TPSInsertionCode::BookletTurnsPortraitPages(XDevmode& settings, MsFeatureManager& features,
                                                 std::int32_t orientation)
{
    // Any orientation other than landscape counts as portrait, an unspecified one included.
    // Mirroring must be off and the booklet on as well.
    return orientation != VAL_ORIENTATION_LANDSCAPE &&
           features.GetMsOptionFeatureValue(FEAT_MS_PS_MIRRORED_IMAGE) == VAL_MIRROR_OFF &&
           settings.GetBooleanValueFromAttributeBytes(FEAT_BOOKLET);
}

void TPSInsertionCode::PrepareMarkerComments(HANDLE, XDevmode& settings)
{
    // Emptied before any of the early returns, so that a job without markers does not keep the
    // blocks of a former call.
    for (CXString& block : job_.markerComments)
        block.Empty();
    const std::int32_t markers = settings.GetOptionValueFromAttributeBytes(FEAT_MARKER_COMMENTS);
    if (markers == VAL_MARKER_COMMENTS_OFF || markers == VAL_UNSPECIFIED)
        return;
    AttributeBytesIndexedList& list = settings.GetDocPropAttributeBytesIndexedList();
    bool found = false;
    // A missing cover setting is turned into no covers below; left as read, it could count as a
    // cover and suppress the markers.
    std::int32_t coverPages = list.GetOptionValue(FEAT_COVER_PAGES, &found);
    if (!found)
        coverPages = VAL_NONE_SELECTED;
    // One of these is enough to leave all three blocks empty: a fax job, a booklet, either
    // exclusion setting, or covers.
    if (settings.GetOptionValueFromAttributeBytes(FEAT_JOB_TYPE) == VAL_JOB_TYPE_FAX ||
        list.GetBooleanValue(FEAT_BOOKLET) || list.GetBooleanValue(FEAT_MARKER_EXCLUSION_2) ||
        list.GetBooleanValue(FEAT_MARKER_EXCLUSION_1) || coverPages != VAL_NONE_SELECTED)
        return;
    // Each block is a rule of 40 percent signs, a line with the identifier between percent signs,
    // the rule again and a blank line. PostScript takes all of it as comments, and none of it goes
    // through a format.
    const CXString rule(std::u16string(40, u'%'));
    for (int i = 0; i < 3; ++i)
        job_.markerComments[i] =
            rule + CXString(u"\n% ") + CXString(kMarkerIds[i]) + CXString(u" %\n") + rule + CXString(u"\n\n");
}

bool TPSInsertionCode::ReportPageDiagnostics(HANDLE printer, XOemPdev& pdev, XDevmode& settings,
                                             MsFeatureManager& features, ApplicationFeatureServices* services)
{
    // The answer is true on this path and at the end alike, so it does not tell the caller whether
    // a line was written.
    if (services == nullptr || printer == nullptr || printer == INVALID_HANDLE_VALUE ||
        !ProcmonDiagnosticMessagesEnabled())
        return true;
    // The pointer stays in services_ after the return, and AddDriverInfoComments reads the same
    // member.
    services_ = services;
    ResolveTrayMedia(printer, pdev, settings, features);

    CXString text = CXString::Formatted(u"Page: %ld|PDL: %s|ResetDC: %s|", static_cast<long>(pdev.GetPageCount()),
                                        u"PS", pdev.IsResetDc() ? u"True" : u"False");
    const DEVMODEW* devmode =
        features.GetDevmodeAccess() != nullptr ? features.GetDevmodeAccess()->GetDevmode() : nullptr;
    // Either field alone is enough to count as an explicit size.
    const bool customFields = devmode != nullptr && (devmode->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0;
    const int paper = features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_SIZE);
    const std::vector<PageSize> sizes = services->GetPageSizesByMsId(paper, customFields);
    const CXString orientation = ValueId(features.GetMsOptionFeatureValue(FEAT_MS_ORIENTATION)).GetDisplayString();
    const CXString duplex = ValueId(features.GetMsOptionFeatureValue(FEAT_MS_INTERNAL_SIDES_IMAGED)).GetDisplayString();
    // A size is named only if one was found, none of those found is custom and the device mode
    // sets no explicit measure. In all other cases the width and length are written as numbers,
    // which also keeps front() from being called on an empty list.
    if (!sizes.empty() && !services->ContainsCustomPageSize(sizes, paper) && !customFields)
        text.AppendFormat(u"Page Size: %s|Orientation: %s|Duplex: %s|", sizes.front().GetDisplayString(), orientation,
                          duplex);
    else
        text.AppendFormat(u"Page Size: %ld x %ld|Orientation: %s|Duplex: %s|",
                          static_cast<long>(features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_WIDTH)),
                          static_cast<long>(features.GetMsIntegerFeatureValue(FEAT_MS_INTERNAL_PAPER_LENGTH)),
                          orientation, duplex);
    text.AppendFormat(u"Media Tray: %s|Media Type: %s|Media Color: %s", ValueId(job_.tray).GetDisplayString(),
                      ValueId(job_.mediaType).GetDisplayString(), ValueId(job_.mediaColor).GetDisplayString());
    // The last argument is true only while the page count is 1.
    ProcmonDiagnosticMessage(printer, kPageDiagnosticsLevel, text, pdev.GetPageCount() == 1);
    return true;
}
