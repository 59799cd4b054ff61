#include "FakePlugin.h"

#include "t2util/LittleEndian.h"

#include <cstring>

namespace fake {

namespace {

constexpr ULONG kSetProperty = 0xF43574AA;
constexpr std::int32_t kCancelProperty = 4;

FakePdev* PdevOf(SURFOBJ* surface)
{
    return static_cast<FakePdev*>(static_cast<DEVOBJ*>(surface->dhpdev)->pdevOEM);
}

template <typename Signature>
Signature CoreOf(FakePdev* pdev, ULONG index)
{
    return reinterpret_cast<Signature>(reinterpret_cast<void (*)()>(pdev->core.at(index)));
}

void Note(SURFOBJ* surface, const std::string& call)
{
    PdevOf(surface)->plugin->calls.push_back(call);
}

BOOL HookCopyBits(SURFOBJ* d, SURFOBJ* s, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* p)
{
    Note(d, "OEMCopyBits");
    return CoreOf<PFN_DrvCopyBits>(PdevOf(d), INDEX_DrvCopyBits)(d, s, c, x, r, p);
}
BOOL HookBitBlt(SURFOBJ* t, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* p, POINTL* pm,
                BRUSHOBJ* b, POINTL* pb, ROP4 rop)
{
    Note(t, "OEMBitBlt");
    return CoreOf<PFN_DrvBitBlt>(PdevOf(t), INDEX_DrvBitBlt)(t, s, m, c, x, r, p, pm, b, pb, rop);
}
BOOL HookStretchBlt(SURFOBJ* d, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* c, XLATEOBJ* x, COLORADJUSTMENT* a, POINTL* h,
                    RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode)
{
    Note(d, "OEMStretchBlt");
    return CoreOf<PFN_DrvStretchBlt>(PdevOf(d), INDEX_DrvStretchBlt)(d, s, m, c, x, a, h, rd, rs, pm, mode);
}
BOOL HookTextOut(SURFOBJ* s, STROBJ* t, FONTOBJ* f, CLIPOBJ* c, RECTL* e, RECTL* o, BRUSHOBJ* bf, BRUSHOBJ* bo,
                 POINTL* p, MIX mix)
{
    Note(s, "OEMTextOut");
    FakePdev* pdev = PdevOf(s);
    static char other;
    STROBJ* passed = pdev->plugin->behaviour.wrongSurfaceForText ? reinterpret_cast<STROBJ*>(&other) : t;
    return CoreOf<PFN_DrvTextOut>(pdev, INDEX_DrvTextOut)(s, passed, f, c, e, o, bf, bo, p, mix);
}
BOOL HookStrokePath(SURFOBJ* s, PATHOBJ* p, CLIPOBJ* c, XFORMOBJ* x, BRUSHOBJ* b, POINTL* o, LINEATTRS* l, MIX m)
{
    Note(s, "OEMStrokePath");
    return CoreOf<PFN_DrvStrokePath>(PdevOf(s), INDEX_DrvStrokePath)(s, p, c, x, b, o, l, m);
}
BOOL HookFillPath(SURFOBJ* s, PATHOBJ* p, CLIPOBJ* c, BRUSHOBJ* b, POINTL* o, MIX m, FLONG f)
{
    Note(s, "OEMFillPath");
    return CoreOf<PFN_DrvFillPath>(PdevOf(s), INDEX_DrvFillPath)(s, p, c, b, o, m, f);
}
BOOL HookStrokeAndFillPath(SURFOBJ* s, PATHOBJ* p, CLIPOBJ* c, XFORMOBJ* x, BRUSHOBJ* bs, LINEATTRS* l, BRUSHOBJ* bf,
                           POINTL* o, MIX m, FLONG f)
{
    Note(s, "OEMStrokeAndFillPath");
    return CoreOf<PFN_DrvStrokeAndFillPath>(PdevOf(s), INDEX_DrvStrokeAndFillPath)(s, p, c, x, bs, l, bf, o, m, f);
}
BOOL HookStartPage(SURFOBJ* s)
{
    Note(s, "OEMStartPage");
    if (PdevOf(s)->plugin->behaviour.skipCoreStartPage)
        return TRUE;
    return CoreOf<PFN_DrvStartPage>(PdevOf(s), INDEX_DrvStartPage)(s);
}
BOOL HookSendPage(SURFOBJ* s)
{
    Note(s, "OEMSendPage");
    return CoreOf<PFN_DrvSendPage>(PdevOf(s), INDEX_DrvSendPage)(s);
}
ULONG HookEscape(SURFOBJ* s, ULONG code, ULONG cjIn, PVOID in, ULONG cjOut, PVOID out)
{
    Note(s, "OEMEscape");
    if (code == kSetProperty && in != nullptr && cjIn >= 12) {
        const auto* bytes = static_cast<const std::uint8_t*>(in);
        if (static_cast<std::int32_t>(LittleEndian::ReadU32(bytes, cjIn, 0)) == kCancelProperty)
            PdevOf(s)->cancelled = true;
        return 1;
    }
    return CoreOf<PFN_DrvEscape>(PdevOf(s), INDEX_DrvEscape)(s, code, cjIn, in, cjOut, out);
}
BOOL HookStartDoc(SURFOBJ* s, LPWSTR name, DWORD job)
{
    Note(s, "OEMStartDoc " + std::to_string(job));
    return CoreOf<PFN_DrvStartDoc>(PdevOf(s), INDEX_DrvStartDoc)(s, name, job);
}
BOOL HookEndDoc(SURFOBJ* s, FLONG flags)
{
    Note(s, "OEMEndDoc " + std::to_string(flags));
    return CoreOf<PFN_DrvEndDoc>(PdevOf(s), INDEX_DrvEndDoc)(s, flags);
}
BOOL HookStretchBltROP(SURFOBJ* d, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* c, XLATEOBJ* x, COLORADJUSTMENT* a, POINTL* h,
                       RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode, BRUSHOBJ* b, DWORD rop)
{
    Note(d, "OEMStretchBltROP");
    return CoreOf<PFN_DrvStretchBltROP>(PdevOf(d), INDEX_DrvStretchBltROP)(d, s, m, c, x, a, h, rd, rs, pm, mode, b,
                                                                           rop);
}
BOOL HookPlgBlt(SURFOBJ* d, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* c, XLATEOBJ* x, COLORADJUSTMENT* a, POINTL* h,
                POINTFIX* f, RECTL* r, POINTL* p, ULONG mode)
{
    return CoreOf<PFN_DrvPlgBlt>(PdevOf(d), INDEX_DrvPlgBlt)(d, s, m, c, x, a, h, f, r, p, mode);
}
BOOL HookTransparentBlt(SURFOBJ* d, SURFOBJ* s, CLIPOBJ* c, XLATEOBJ* x, RECTL* rd, RECTL* rs, ULONG t, ULONG r)
{
    return CoreOf<PFN_DrvTransparentBlt>(PdevOf(d), INDEX_DrvTransparentBlt)(d, s, c, x, rd, rs, t, r);
}
BOOL HookAlphaBlend(SURFOBJ* d, SURFOBJ* s, CLIPOBJ* c, XLATEOBJ* x, RECTL* rd, RECTL* rs, BLENDOBJ* b)
{
    return CoreOf<PFN_DrvAlphaBlend>(PdevOf(d), INDEX_DrvAlphaBlend)(d, s, c, x, rd, rs, b);
}
BOOL HookGradientFill(SURFOBJ* d, CLIPOBJ* c, XLATEOBJ* x, TRIVERTEX* v, ULONG n, PVOID m, ULONG nm, RECTL* r,
                      POINTL* p, ULONG mode)
{
    return CoreOf<PFN_DrvGradientFill>(PdevOf(d), INDEX_DrvGradientFill)(d, c, x, v, n, m, nm, r, p, mode);
}
BOOL HookQueryDeviceSupport(SURFOBJ* s, XLATEOBJ* x, XFORMOBJ* f, ULONG t, ULONG ci, PVOID i, ULONG co, PVOID o)
{
    return CoreOf<PFN_DrvQueryDeviceSupport>(PdevOf(s), INDEX_DrvQueryDeviceSupport)(s, x, f, t, ci, i, co, o);
}

template <typename Function>
PFN AsPfn(Function function)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

DRVFN kHooks[] = {
    {INDEX_DrvCopyBits, AsPfn(&HookCopyBits)},
    {INDEX_DrvBitBlt, AsPfn(&HookBitBlt)},
    {INDEX_DrvStretchBlt, AsPfn(&HookStretchBlt)},
    {INDEX_DrvTextOut, AsPfn(&HookTextOut)},
    {INDEX_DrvStrokePath, AsPfn(&HookStrokePath)},
    {INDEX_DrvFillPath, AsPfn(&HookFillPath)},
    {INDEX_DrvStrokeAndFillPath, AsPfn(&HookStrokeAndFillPath)},
    {INDEX_DrvStartPage, AsPfn(&HookStartPage)},
    {INDEX_DrvSendPage, AsPfn(&HookSendPage)},
    {INDEX_DrvEscape, AsPfn(&HookEscape)},
    {INDEX_DrvStartDoc, AsPfn(&HookStartDoc)},
    {INDEX_DrvEndDoc, AsPfn(&HookEndDoc)},
    {INDEX_DrvStretchBltROP, AsPfn(&HookStretchBltROP)},
    {INDEX_DrvPlgBlt, AsPfn(&HookPlgBlt)},
    {INDEX_DrvTransparentBlt, AsPfn(&HookTransparentBlt)},
    {INDEX_DrvAlphaBlend, AsPfn(&HookAlphaBlend)},
    {INDEX_DrvGradientFill, AsPfn(&HookGradientFill)},
    {INDEX_DrvQueryDeviceSupport, AsPfn(&HookQueryDeviceSupport)},
};

}  // namespace

FakePlugin::FakePlugin(Behaviour b) : behaviour(std::move(b)) {}

HRESULT FakePlugin::QueryInterface(REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintOemPS) || IsEqualIID(riid, IID_IPrintOemPS2)) {
        *ppv = this;
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG FakePlugin::AddRef()
{
    return static_cast<ULONG>(++refs_);
}

ULONG FakePlugin::Release()
{
    const long count = --refs_;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT FakePlugin::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed)
{
    if (needed == nullptr)
        return E_FAIL;
    *needed = 4;
    if (buffer == nullptr || size < 4)
        return E_FAIL;
    DWORD value = 0;
    switch (mode) {
    case OEMGI_GETSIGNATURE: value = behaviour.signature; break;
    case OEMGI_GETVERSION: value = 1; break;
    case OEMGI_GETREQUESTEDHELPERINTERFACES: value = OEMPUBLISH_IPRINTCOREHELPER; break;
    default: return E_FAIL;
    }
    LittleEndian::WriteU32(static_cast<std::uint8_t*>(buffer), size, 0, value);
    return S_OK;
}

HRESULT FakePlugin::DevMode(DWORD mode, POEMDMPARAM param)
{
    constexpr DWORD kPart = 16;
    switch (mode) {
    case OEMDM_SIZE:
        param->cbBufSize = kPart;
        return S_OK;
    case OEMDM_DEFAULT:
        std::memset(param->pOEMDMOut, 0, kPart);
        LittleEndian::WriteU32(static_cast<std::uint8_t*>(param->pOEMDMOut), kPart, 0, kPart);
        return S_OK;
    default:
        if (param->pOEMDMIn == nullptr || param->pOEMDMOut == nullptr)
            return E_FAIL;
        std::memcpy(param->pOEMDMOut, param->pOEMDMIn, kPart);
        return S_OK;
    }
}

HRESULT FakePlugin::EnableDriver(DWORD, DWORD, PDRVENABLEDATA data)
{
    data->iDriverVersion = PRINTER_OEMINTF_VERSION;
    data->c = static_cast<ULONG>(behaviour.hooks);
    data->pdrvfn = kHooks;
    return S_OK;
}

HRESULT FakePlugin::DisableDriver()
{
    if (driver_ != nullptr)
        driver_->Release();
    if (helper_ != nullptr)
        helper_->Release();
    driver_ = nullptr;
    helper_ = nullptr;
    return S_OK;
}

HRESULT FakePlugin::PublishDriverInterface(IUnknown* unknown)
{
    if (driver_ == nullptr && unknown->QueryInterface(IID_IPrintOemDriverPS, reinterpret_cast<void**>(&driver_)) == S_OK)
        return S_OK;
    if (helper_ == nullptr && unknown->QueryInterface(IID_IPrintCoreHelper, reinterpret_cast<void**>(&helper_)) == S_OK)
        return S_OK;
    return E_FAIL;
}

HRESULT FakePlugin::EnablePDEV(PDEVOBJ, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO* devinfo,
                               DRVENABLEDATA* core, PDEVOEM* oem)
{
    calls.push_back("EnablePDEV");
    if (behaviour.enablePdev != S_OK)
        return behaviour.enablePdev;
    auto* pdev = new FakePdev;
    pdev->plugin = this;
    for (ULONG i = 0; i < core->c; ++i)
        pdev->core[core->pdrvfn[i].iFunc] = core->pdrvfn[i].pfn;
    if (behaviour.raw)
        devinfo->flGraphicsCaps |= GCAPS_DONTJOURNAL;
    *oem = pdev;
    ++livePdevs;
    return S_OK;
}

HRESULT FakePlugin::DisablePDEV(PDEVOBJ pdevobj)
{
    calls.push_back("DisablePDEV");
    delete static_cast<FakePdev*>(pdevobj->pdevOEM);
    pdevobj->pdevOEM = nullptr;
    --livePdevs;
    return S_OK;
}

HRESULT FakePlugin::ResetPDEV(PDEVOBJ from, PDEVOBJ to)
{
    calls.push_back("ResetPDEV");
    static_cast<FakePdev*>(to->pdevOEM)->cancelled = static_cast<FakePdev*>(from->pdevOEM)->cancelled;
    return S_OK;
}

void FakePlugin::Write(PDEVOBJ pdevobj, const std::string& text)
{
    DWORD written = 0;
    driver_->DrvWriteSpoolBuf(pdevobj, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), &written);
}

HRESULT FakePlugin::Command(PDEVOBJ pdevobj, DWORD index, PVOID, DWORD, DWORD* word)
{
    calls.push_back("Command " + std::to_string(index));
    *word = ERROR_NOT_SUPPORTED;
    if (const auto fails = behaviour.commandFails.find(index); fails != behaviour.commandFails.end()) {
        *word = ERROR_WRITE_FAULT;
        return fails->second;
    }
    if (const auto answer = behaviour.commandWord.find(index); answer != behaviour.commandWord.end()) {
        *word = answer->second;
        return S_OK;
    }
    if (const auto text = behaviour.inject.find(index); text != behaviour.inject.end()) {
        Write(pdevobj, text->second);
        *word = 0;
    }
    if (behaviour.handled.count(index) != 0)
        *word = 0;
    if (index == PSINJECT_ENDSTREAM && behaviour.divert) {
        Write(pdevobj, "\x04");
        *word = 0;
    }
    return S_OK;
}

HRESULT FakePlugin::WritePrinter(PDEVOBJ pdevobj, PVOID buffer, DWORD size, PDWORD written)
{
    if (pdevobj == nullptr && buffer == nullptr && size == 0) {
        calls.push_back("WritePrinter probe");
        if (written != nullptr)
            *written = 0;
        return behaviour.probe;
    }
    *written = 0;
    if (pdevobj == nullptr || buffer == nullptr)
        return E_FAIL;
    const std::string block(static_cast<const char*>(buffer), size);
    blocks.push_back(block);
    if (static_cast<FakePdev*>(pdevobj->pdevOEM)->cancelled || behaviour.refuseWrites)
        return E_FAIL;
    if (behaviour.writeInsideWritePrinter)
        Write(pdevobj, "x");
    std::string out = block;
    if (behaviour.divert) {
        held_ += block;
        if (held_.empty() || held_.back() != '\x04') {
            *written = size;
            return S_OK;
        }
        out = held_.substr(0, held_.size() - 1);
        held_.clear();
    }
    DWORD put = 0;
    if (!out.empty() && !::WritePrinter(pdevobj->hPrinter, out.data(), static_cast<DWORD>(out.size()), &put))
        return E_FAIL;
    *written = size;
    return S_OK;
}

HRESULT FakePlugin::GetPDEVAdjustment(PDEVOBJ, DWORD, PVOID, DWORD, BOOL* done)
{
    *done = FALSE;
    return S_FALSE;
}

}  // namespace fake
