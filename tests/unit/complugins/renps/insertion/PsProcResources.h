// The plug-in's "PSPROC" resources as the test program carries them (it links the resources as its
// own module's), and the core driver's prolog the feature blocks run in.
#pragma once

#include "host/CorePostScript.h"

#include "platform/Resources.h"

#include <string>

inline std::string PsProcResource(WORD id)
{
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), u"PSPROC");
    if (found == nullptr)
        return {};
    const auto* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    return std::string(data, SizeofResource(nullptr, found));
}

// A job around the code: the core's prolog, the code at the set-up, and one page. The feature
// blocks report an error they catch ("FEATURE-ERROR /rangecheck") where the core's drop it.
inline std::string JobAround(const std::string& setup, const std::string& page = "")
{
    return "%!PS-Adobe-3.0\n" + host::coreps::Prolog() +
           "/featurecleanup {stopped {(FEATURE-ERROR ) print $error /errorname get ==} if cleartomark\n"
           " countdictstack exch sub dup 0 gt {{end} repeat} {pop} ifelse} bind def\n" +
           setup + "\n" + page + "\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (page) show showpage\n";
}
