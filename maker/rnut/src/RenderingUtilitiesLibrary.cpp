#include "t2rnut/RenderingUtilitiesLibrary.h"

#include "WmUtil.h"

#include "t2rnut/CWmUtil.h"
#include "t2util/TalvoException.h"

namespace {

class RenderingUtilitiesLibraryImpl final : public IRenderingUtilitiesLibrary {
public:
    int GetInterfaceVersion() const override { return kRenderingUtilitiesLibraryVersion; }

    std::unique_ptr<CWmUtil> CreateWmUtil(int kind) override
    {
        if (kind != 1)
            T2_THROW(InvalidArgument, u"IRenderingUtilitiesLibrary::CreateWmUtil", u"no image codecs of kind %d", kind);
        return CreateWmUtilImpl();
    }
};

}  // namespace

extern "C" IRenderingUtilitiesLibrary* GetRenderingUtilitiesLibrary()
{
    static RenderingUtilitiesLibraryImpl library;
    return &library;
}
