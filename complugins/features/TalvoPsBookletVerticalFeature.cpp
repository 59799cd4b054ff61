#include "features/TalvoPsBookletVerticalFeature.h"

TalvoPsBookletVerticalFeature::TalvoPsBookletVerticalFeature() = default;

TalvoPsBookletVerticalFeature::~TalvoPsBookletVerticalFeature() = default;

bool TalvoPsBookletVerticalFeature::IsBookletJob(const XOemPdev&) const
{
    return false;
}
