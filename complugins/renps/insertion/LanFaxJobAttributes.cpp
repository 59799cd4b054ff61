// The LAN-fax attributes in the job stream: the lines at its very start that tell the printer how
// to send the pages as a fax. Printers of the Fernel family take PJL job attributes; all others
// take OID attribute lines, as PostScript comments or as PJL comments. Every client value passes
// the filter of its field first (PjlValue.h), so none can end its line or add one.
#include "features/LanFaxVerticalFeature.h"

#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"
#include "renps/insertion/OidValue.h"
#include "renps/insertion/PjlValue.h"
#include "renps/queue/InsertionQueue.h"
#include "renps/queue/PdlInsertion.h"

#include "t2util/DataModelIds.h"
#include "t2util/DeviceSettingsManager.h"
#include "t2util/Printer.h"
#include "t2util/ProductData.h"

#include <string>
#include <vector>

using namespace DataModelIds;

namespace {

// The capability bit that puts the fax lines at the start of the stream, not before "%!PS-Adobe".
constexpr std::uint64_t kBeginStreamCapability = 0x200;

// The products that take the PJL form of the OID lines, and their mailboxes in quotes.
bool IsPjlCommentProduct(const CXString& productId)
{
    for (const char16_t* id : {u"PM22", u"PM21", u"PM19", u"PM18", u"PM20"}) {
        if (productId.Compare(id) == 0)
            return true;
    }
    return false;
}

CXString ResolutionWord(std::uint32_t resolution)
{
    switch (resolution) {
        case VAL_FAX_RESOLUTION_NORMAL:
            return CXString(u"NORMAL");
        case VAL_FAX_RESOLUTION_SUPER_FINE:
            return CXString(u"SUPERFINE");
        case VAL_FAX_RESOLUTION_ULTRA_FINE:
            return CXString(u"ULTRAFINE");
        default:
            return CXString(u"FINE");
    }
}

CXString ReportWord(std::uint32_t reportMode)
{
    switch (reportMode) {
        case VAL_FAX_REPORT_OFF:
            return CXString(u"OFF");
        case VAL_FAX_REPORT_ON_ERROR:
            return CXString(u"ONERROR");
        default:
            return CXString(u"ON");
    }
}

char16_t TransmissionDigit(std::uint32_t transmissionType)
{
    switch (transmissionType) {
        case VAL_FAX_TRANSMISSION_G3_14400:
            return u'1';
        case VAL_FAX_TRANSMISSION_MODE_2:
            return u'2';
        case VAL_FAX_TRANSMISSION_MODE_3:
            return u'3';
        case VAL_FAX_TRANSMISSION_MODE_4:
            return u'4';
        default:
            return u'0';
    }
}

CXString FaxTypeWord(std::uint32_t transmissionType)
{
    switch (transmissionType) {
        case VAL_FAX_TRANSMISSION_G3_FORCED_4800:
            return CXString(u"OID_VAL_FAX_TYPE_G3_FORCED_4800");
        case VAL_FAX_TRANSMISSION_G3_14400:
            return CXString(u"OID_VAL_FAX_TYPE_G3_14400");
        default:
            return CXString(u"OID_VAL_FAX_TYPE_G3_AUTO");
    }
}

// A recipient's number and mailbox as the lines may carry them.
struct Destination {
    CXString number;
    CXString mailbox;  // empty: none
};

std::vector<Destination> Destinations(const std::vector<LanFaxClientRecipient>& recipients)
{
    std::vector<Destination> destinations;
    for (const LanFaxClientRecipient& recipient : recipients) {
        Destination destination;
        destination.number = SanitizeFaxValue(recipient.faxNumber, FaxValueForm::Number);
        // A number with nothing a fax can dial is no destination.
        if (destination.number.IsEmpty())
            continue;
        destination.mailbox = SanitizeFaxValue(recipient.mailbox, FaxValueForm::Mailbox);
        if (destination.mailbox.Compare(u"0") == 0)
            destination.mailbox = CXString();
        destinations.push_back(std::move(destination));
    }
    return destinations;
}

class LineQueue {
public:
    LineQueue(InsertionQueue& queue, std::int32_t section) : queue_(queue), section_(section) {}
    void Add(const CXString& text) { Add(text, section_); }
    void Add(const CXString& text, std::int32_t section)
    {
        PdlInsertion record;
        if (LanFaxVerticalFeature::SetInsertionText(record, text, section))
            queue_.AddOrReplaceInsertion(record);
    }

private:
    InsertionQueue& queue_;
    std::int32_t section_;
};

}  // namespace

bool LanFaxVerticalFeature::SetInsertionText(PdlInsertion& insertion, const CXString& text, std::int32_t section)
{
    if (text.IsEmpty())
        return false;
    const ByteBuffer converted = text.GetAsMultiByte(0);
    insertion.bytes = ByteBuffer(converted.data(), converted.size() - 1);  // without the terminating zero
    insertion.featureId = 0;
    insertion.section = section;
    return true;
}

bool LanFaxVerticalFeature::EmitFaxHeader(HANDLE printer, XOemPdev& pdev, XDevmode& settings, InsertionQueue& queue,
                                          ProductData* productData)
{
    // The job's own settings: the DEVMODE the PDEV keeps, not what a workflow library gave the call.
    ByteBuffer devmode;
    pdev.GetProperty(PDEVPROP_PUBLIC_DEVMODE, devmode);
    XDevmode jobSettings;
    auto* public_ = reinterpret_cast<DEVMODEW*>(devmode.data());
    if (!devmode.empty() && IsDevmodeSizeValid(public_, devmode.size()))
        jobSettings.Attach(public_, devmode.size(), true);
    const std::int32_t family = productData != nullptr ? productData->GetControllerFamily(true) : controllerFamily_;
    if (family == VAL_CONTROLLER_FAMILY_FERNEL)
        WriteFaxJobAttributes(printer, pdev, settings, queue, productData, jobSettings);
    else
        WriteFaxOidComments(printer, pdev, settings, queue, productData, jobSettings);
    return true;
}

bool LanFaxVerticalFeature::WriteFaxJobAttributes(HANDLE, XOemPdev&, XDevmode&, InsertionQueue& queue, ProductData*,
                                                  XDevmode& jobSettings)
{
    if (!clientRecipients_)
        return true;
    const std::int32_t section =
        (capability_ & kBeginStreamCapability) != 0 ? PSINJECT_BEGINSTREAM : PSINJECT_PSADOBE;
    LineQueue lines(queue, section);
    if (GetClientRecipientCount() != 0 && jobType_ == VAL_JOB_TYPE_FAX && options_) {
        const LanFaxClientOptions options = GetClientOptions();
        lines.Add(CXString::Formatted(u"@PJL SET JOBATTR=\"@FARE=%s\"\n", ResolutionWord(options.resolution)));
        lines.Add(CXString::Formatted(u"@PJL SET JOBATTR=\"@TRRE=%s\"\n", ReportWord(options.reportMode)));
        lines.Add(CXString::Formatted(u"@PJL SET JOBATTR=\"@TXHE=%s\"\n", u"ON"));
        const CXString prefix = SanitizeFaxValue(options.diallingPrefix, FaxValueForm::Number);
        const CXString transmission(u"{3" + std::u16string(1, TransmissionDigit(options.transmissionType)) + u"}");
        for (const Destination& destination : Destinations(GetClientRecipients())) {
            const CXString dialled = prefix.IsEmpty() ? destination.number
                                                      : CXString::Formatted(u"%s-%s", prefix, destination.number);
            CXString mailbox;
            if (!destination.mailbox.IsEmpty()) {
                std::u16string padded = destination.mailbox.str();
                if (padded.size() < 4)
                    padded.insert(0, 4 - padded.size(), u'0');
                mailbox = CXString::Formatted(u"{4%s}", CXString(padded));
            }
            lines.Add(CXString::Formatted(u"@PJL SET JOBATTR=\"@FAEN=%s%s%s%s\"\n", dialled, u"{20}", transmission,
                                          mailbox));
        }
        const CXString sendTime = SanitizeFaxValue(options.sendTime, FaxValueForm::SendTime);
        if (options.delayedSend && !sendTime.IsEmpty())
            lines.Add(CXString::Formatted(u"@PJL SET JOBATTR=\"@DESE=%s\"\n", sendTime));
    }
    if (jobSettings.IsAttached() && jobSettings.GetOptionValueFromAttributeBytes(FEAT_COPY_MODE) == VAL_COPY_MODE_PROOF)
        lines.Add(CXString(u"@PJL ENTER LANGUAGE=POSTSCRIPT\n"), PSINJECT_BEGINSTREAM);
    return true;
}

bool LanFaxVerticalFeature::WriteFaxOidComments(HANDLE printer, XOemPdev&, XDevmode&, InsertionQueue& queue,
                                                ProductData* productData, XDevmode&)
{
    if (!clientRecipients_ || GetClientRecipientCount() == 0 || jobType_ != VAL_JOB_TYPE_FAX || !options_)
        return true;
    const bool beginStream = (capability_ & kBeginStreamCapability) != 0;
    LineQueue lines(queue, beginStream ? PSINJECT_BEGINSTREAM : PSINJECT_PSADOBE);
    const CXString productId = productData != nullptr ? productData->GetPrinterProductUniqueId() : productId_;
    const bool pjlProduct = IsPjlCommentProduct(productId);
    // Each line's start: a PostScript comment, or a PJL comment where the PJL header is still open.
    const bool pjlLines = !beginStream || pjlProduct;
    const CXString lead(pjlLines ? u"@PJL COMMENT " : u"%%");
    const auto line = [&](const char16_t* format, const CXString& value) {
        lines.Add(lead + CXString::Formatted(format, value));
    };
    // Free text takes the writer of the line it stands in: a PJL comment's, or an OID comment's.
    const auto text = [&](const CXString& value) { return pjlLines ? SanitizePjlValue(value) : SanitizeOidValue(value); };
    const LanFaxClientOptions options = GetClientOptions();

    line(u"OID_ATT_FAX_COVER_SHEET %s;\n", BoolText(prolog_.has_value()));
    bool emailNotification = false;
    if (options.reportMode == VAL_FAX_REPORT_EMAIL_NOTIFICATION) {
        Printer device(printer);
        DeviceSettingsManager deviceSettings(device);
        emailNotification = deviceSettings.GetDeviceSettingsCollection().GetOptionValue(FEAT_FAX_EMAIL_NOTIFICATION) ==
                            VAL_FAX_EMAIL_NOTIFICATION_ON;
    }
    if (emailNotification) {
        line(u"OID_ATT_FAX_NOTIFICATION_EMAIL_CONFIRMATION %s;\n", CXString(u"TRUE"));
        line(u"OID_ATT_FAX_NOTIFICATION_EMAIL_ADDRESS \"%s\";\n",
             text(NormalizeRecipientList(confirmationEmail_)));
    } else {
        line(u"OID_ATT_FAX_CONFIRMATION_SHEET %s;\n",
             BoolText(options.reportMode == VAL_FAX_REPORT_CONFIRMATION_SHEET));
    }
    const int resolution = options.resolution == VAL_FAX_RESOLUTION_NORMAL       ? 0
                           : options.resolution == VAL_FAX_RESOLUTION_SUPER_FINE ? 2
                                                                                 : 1;
    lines.Add(lead + CXString::Formatted(u"OID_ATT_FAX_RESOLUTION %d;\n", resolution));
    line(u"OID_ATT_FAX_TYPE %s;\n", FaxTypeWord(options.transmissionType));
    const CXString account = text(options.account);
    if (!account.IsEmpty())
        line(u"OID_ATT_CREDIT_CARD \"%s\";\n", account);
    const CXString sendTime = SanitizeFaxValue(options.sendTime, FaxValueForm::SendTime);
    if (options.delayedSend && !sendTime.IsEmpty())
        line(u"OID_ATT_JOB_FAX_AFTER \"%s\";\n", sendTime);
    const CXString prefix = SanitizeFaxValue(options.diallingPrefix, FaxValueForm::Number);
    for (const Destination& destination : Destinations(GetClientRecipients())) {
        line(u"OID_ATT_FAX_DESTINATION_PHONE \"%s\";\n",
             prefix.IsEmpty() ? destination.number : CXString::Formatted(u"%s,%s", prefix, destination.number));
        if (!destination.mailbox.IsEmpty())
            line(u"OID_ATT_FAX_MAILBOX %s;\n", pjlProduct ? CXString::Formatted(u"\"%s\"", destination.mailbox)
                                                           : destination.mailbox);
    }
    return true;
}
