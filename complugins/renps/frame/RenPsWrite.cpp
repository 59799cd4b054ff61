// RenPs::WritePrinter: every block the core driver writes for a job, its own PostScript and all the
// plug-in injected, passes here on its way to the spooler: into the JPEG capture while a page is
// captured, otherwise through the stream filter to the write path. The first block of a job decides
// whether PDL encryption passes the job through and whether a booklet job goes to a file first.
#include "renps/frame/RenPs.h"

#include "com/ComBoundary.h"
#include "encryption/PDLEncryption.h"
#include "features/TalvoPsBookletVerticalFeature.h"
#include "renps/frame/PostScriptPdlFilter.h"
#include "renps/frame/XOemPdevPs.h"

HRESULT RenPs::WritePrinter(PDEVOBJ pdevobj, PVOID buffer, DWORD size, PDWORD written)
{
    // An exception here would leave into the core driver's write: the block fails instead.
    return ComBoundary::Guard(ComCall(u"RenPs::WritePrinter"), E_FAIL, [&]() -> HRESULT {
        XOemPdevPs* pdev = GetOemPdev(pdevobj);
        bool ctrlDSent = false;
        if (pdev != nullptr) {
            if (SUCCEEDED(pdev->GetJpeg().WriteToBuffer(buffer, size, written)))
                return S_OK;
            // Every block after the closing Ctrl-D belongs to the end of the job.
            ctrlDSent = pdev->HasProperty(PDEVPROP_CTRL_D_SENT);
        }
        return filter_.Write(pdevobj, buffer, size, written, ctrlDSent);
    });
}

HRESULT PostScriptPdlFilter::Write(PDEVOBJ pdevobj, PVOID buffer, DWORD size, PDWORD written, bool ctrlDSent)
{
    return owner_->PrepareFirstWrite(pdevobj, buffer, size, written, ctrlDSent);
}

HRESULT RenPs::PrepareFirstWrite(PDEVOBJ pdevobj, PVOID buffer, DWORD size, PDWORD written, bool ctrlDSent)
{
    // The write path's support probe and empty blocks decide nothing.
    if (buffer != nullptr && size != 0 && !firstWriteDone_) {
        if (XOemPdevPs* pdev = GetOemPdev(pdevobj)) {
            // A client's value of any length: its first bytes, as a number.
            ByteBuffer passThrough;
            pdev->GetProperty(PDEVPROP_PASS_THROUGH, passThrough);
            const bool isPassThrough = passThrough.getAsLongValue() != 0;
            pdev->GetPdlEncryption().SetPassThrough(isPassThrough);
            if (!isPassThrough && TalvoPsBookletVerticalFeature().IsBookletJob(*pdev))
                pdev->SetDwordProperty(PDEVPROP_SPOOL_TO_TEMP_FILE, 1);
        }
        firstWriteDone_ = true;
    }
    return WriteJobData(pdevobj, buffer, size, written, ctrlDSent, true);
}
