#include "t2util/Application.h"

#include "platform/Kernel.h"

namespace {

constexpr const char16_t* kAcrobatPrograms[] = {u"acrobat.exe",  u"acrord32.exe", u"acrord64.exe",
                                                u"acrodist.exe", u"acrotray.exe", u"acrocef.exe"};

}  // namespace

bool Application::IsApplicationFromAdobeAcrobatFamily(const CXString& applicationName)
{
    const std::u16string& text = applicationName.str();
    const std::size_t slash = text.find_last_of(u"\\/");
    const std::u16string name = slash == std::u16string::npos ? text : text.substr(slash + 1);
    for (const char16_t* program : kAcrobatPrograms)
        if (_wcsicmp(name.c_str(), program) == 0)
            return true;
    return false;
}

bool Application::IsCallingApplicationUsingPhotoWizDll()
{
    return GetModuleHandleW(u"photowiz.dll") != nullptr;
}
