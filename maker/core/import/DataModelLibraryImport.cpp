// Linked into each module that delay-loads the data-model library: the library's descriptor in the
// module's delay-import table and the one function imported through it.
#include "t2core/DataModelLibraryImport.h"

#include "t2util/LibraryImport.h"

namespace {

constinit DelayImport library(kDataModelLibraryFile, kDataModelLibraryEntry);
RENPS_DELAY_IMPORT_ENTRY(libraryEntry, library.Descriptor());

}  // namespace

IDataModelLibrary& DelayImports::DataModelLibrary()
{
    return ImportLibraryService<IDataModelLibrary>(library, kDataModelLibraryVersion, u"DelayImports::DataModelLibrary");
}
