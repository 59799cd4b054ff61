#include "features/ClientJobDataVerticalFeature.h"

#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "t2util/TalvoException.h"

#include <string_view>

ClientJobDataVerticalFeature::ClientJobDataVerticalFeature(HANDLE printer, DWORD jobId)
    : ClientJobDataReaderWriter(printer, jobId)
{
}

ClientJobDataVerticalFeature::~ClientJobDataVerticalFeature() = default;

std::int32_t ClientJobDataVerticalFeature::ApplyClientJobData(XOemPdev& pdev)
{
    std::int32_t count = 0;
    CXString text = GetParameterList();
    while (!text.IsEmpty()) {
        const int equals = text.Find(u'=');
        const CXString key = equals < 0 ? text : text.Left(equals);
        const std::u16string_view name(key.c_str(), key.GetLength());
        const char16_t kind = name.empty() ? u'\0' : name[0];
        if (kind == u'S' || kind == u'L') {
            // The leading digits after the kind; none is 0. The number stays within the 32-bit keys.
            std::int64_t number = 0;
            for (std::size_t i = 1; i < name.size() && name[i] >= u'0' && name[i] <= u'9' && number <= 0x7FFFFFFF; ++i)
                number = number * 10 + (name[i] - u'0');
            const DWORD index = static_cast<DWORD>(number);
            if (number > 0 && number <= 0x7FFFFFFF && PdevProperties::IsClientSettable(static_cast<std::int32_t>(number))) {
                if (kind == u'S') {
                    CXString value;
                    if (GetStringFromParameterList(index, value)) {
                        pdev.SetClientTextProperty(static_cast<std::int32_t>(number), value);
                        ++count;
                    }
                } else {
                    LONG value = 0;
                    if (GetLongFromParameterList(index, value)) {
                        pdev.SetClientDwordProperty(static_cast<std::int32_t>(number), value);
                        ++count;
                    }
                }
            }
        }
        const int semicolon = text.Find(u';');
        if (semicolon < 0)
            break;
        text = text.Mid(semicolon + 1);
    }
    return count;
}

std::int32_t ApplyClientJobDataForJob(PDEVOBJ pdevobj, std::uint32_t jobId, std::int32_t page)
{
    if (page != 1)
        return 0;
    XOemPdev* pdev = XOemPdev::FromPdevobj(pdevobj);
    if (pdev == nullptr)
        T2_THROW(InvalidArgumentNullPointer, u"ApplyClientJobDataForJob", u"the PDEVOBJ has no PDEV");
    ClientJobDataVerticalFeature data(pdevobj->hPrinter, jobId);
    return data.ApplyClientJobData(*pdev);
}
