// Linked into each module that delay-loads the rendering-utility library: the library's descriptor in the
// module's delay-import table and the one function imported through it.
#include "t2rnut/RenderingUtilitiesLibraryImport.h"

#include "t2util/LibraryImport.h"

namespace {

constinit DelayImport library(kRenderingUtilitiesLibraryFile, kRenderingUtilitiesLibraryEntry);
RENPS_DELAY_IMPORT_ENTRY(libraryEntry, library.Descriptor());

}  // namespace

IRenderingUtilitiesLibrary& DelayImports::RenderingUtilitiesLibrary()
{
    return ImportLibraryService<IRenderingUtilitiesLibrary>(library, kRenderingUtilitiesLibraryVersion, u"DelayImports::RenderingUtilitiesLibrary");
}
