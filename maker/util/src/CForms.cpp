#include "t2util/CForms.h"

CForms::CForms(HANDLE printer, bool load) : printer_(printer)
{
    if (load)
        Reload();
}

CForms::~CForms() = default;

bool CForms::Reload()
{
    forms_.clear();
    return false;
}

int CForms::GetNumForms() const { return static_cast<int>(forms_.size()); }

const _TLV_FORM_INFO* CForms::GetFormW(int number) const
{
    if (number < 1 || number > GetNumForms())
        return nullptr;
    return &forms_[static_cast<std::size_t>(number - 1)];
}

const _TLV_FORM_INFO* CForms::GetFormW(const CXString&) const { return nullptr; }

bool CForms::AddFormW(std::uint32_t, const CXString&, std::int32_t, std::int32_t, const RECTL&) { return false; }

ByteBuffer CForms::GetFormTableBytes() const { return {}; }
