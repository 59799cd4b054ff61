// Linked into each module that delay-loads the communications library: the library's descriptor in the
// module's delay-import table and the one function imported through it.
#include "t2coms/CommunicationsLibraryImport.h"

#include "t2util/LibraryImport.h"

namespace {

constinit DelayImport library(kCommunicationsLibraryFile, kCommunicationsLibraryEntry);
RENPS_DELAY_IMPORT_ENTRY(libraryEntry, library.Descriptor());

}  // namespace

ICommunicationsLibrary& DelayImports::CommunicationsLibrary()
{
    return ImportLibraryService<ICommunicationsLibrary>(library, kCommunicationsLibraryVersion, u"DelayImports::CommunicationsLibrary");
}
