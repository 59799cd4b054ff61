// XDevmode: the job's settings as read from the plug-in's private DEVMODE part. A reader is bound
// to one DEVMODE (and the length of its buffer), finds the private block in it, holds the block's
// entries (the property bag, parsed on first use) and serves the data-model settings of entry 1
// by feature number through the AttributeBytesReader getters. Readers are short-lived and cheap:
// the process-wide caches share parsed bags and lists between readers of the same block, and a
// PDEV keeps its settings list in property 22.
//
// A reader is used by one thread at a time.
#pragma once

#include "devmode/OemDevmode.h"

#include "platform/Ddi.h"
#include "platform/DevMode.h"
#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/AttributeBytesNameSpacesId.h"
#include "t2util/AttributeBytesReader.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

class ApplicationFeatureServices;
struct PrintableAreaSource;
class XOemPdev;

class XDevmode : public AttributeBytesReader {
public:
    // Entry id to value bytes; the buffers may be shared with the process-wide cache and other
    // readers, so they are never changed in place.
    using PropertyBag = std::map<std::uint16_t, std::shared_ptr<const ByteBuffer>>;

    // Nothing attached, caches off.
    XDevmode();
    // Attached (with force) to the DEVMODE in a buffer of length bytes. A null DEVMODE throws
    // ExceptionInvalidArgumentNullPointer.
    XDevmode(DEVMODEW* devmode, std::size_t length, bool useCaches);
    // Shares the bag's buffers and copies the lists other has built; other stays as it was, and a
    // list reference it handed out stays its own.
    XDevmode(const XDevmode& other);
    XDevmode& operator=(const XDevmode&) = delete;
    ~XDevmode() override;

    // Makes out a reader over the PDEV's public DEVMODE with caches on, reusing the settings
    // list kept in PDEV property 22, or building it and storing it there. A list in property 22
    // that does not decode is dropped and built again from the DEVMODE. A null PDEVOBJ or store
    // throws ExceptionInvalidArgumentNullPointer.
    static void XDevmodeWithCachingInPdev(XDevmode& out, PDEVOBJ pdevobj, XOemPdev* store);

    // Binds the reader to the DEVMODE in a buffer of length bytes (already attached and not
    // forced: nothing changes and the answer is true). Drops the bag and the cached list. True
    // when a valid, non-empty block now waits to be parsed; false for a null DEVMODE.
    bool Attach(DEVMODEW* devmode, std::size_t length, bool force);
    bool IsAttached() const { return attached_; }
    // The bound DEVMODE (null when none) and the length of its buffer.
    DEVMODEW* GetDevmode() const { return devmode_; }
    std::size_t GetDevmodeLength() const { return devmodeLength_; }
    // The attached private block (null when the DEVMODE has none).
    std::uint8_t* GetOemDevmode() const { return block_; }
    // Whether the reader consults and fills the process-wide caches.
    bool UsesCaches() const { return useCaches_; }

    // The list the AttributeBytesReader getters read: the DocProp list.
    AttributeBytesIndexedList& GetAttributeBytesIndexedList() override;
    // The list of the DocProp name space of entry 1.
    virtual AttributeBytesIndexedList& GetDocPropAttributeBytesIndexedList();
    // The list of a name space given by its id.
    virtual AttributeBytesIndexedList& GetNameSpaceAttributeBytesIndexedList(std::int32_t nameSpaceId);
    // The list of one name space of entry 1, built on first request and kept for the next ones of
    // the same name space; empty when there is no block or no entry 1, or entry 1 does not decode.
    // The reference stays valid until the lists are dropped (Attach, SetProperty of entry 1) or the
    // reader goes.
    virtual AttributeBytesIndexedList& GetAttributeBytesIndexedListForNameSpace(
        const AttributeBytesNameSpacesId& nameSpace);

    // The entry's bytes, null when absent (parses first). The buffer stays valid until the entry
    // is replaced or the reader attached again.
    const ByteBuffer* GetProperty(std::uint16_t id) const;
    // True and the entry read as UTF-16 text, else false.
    bool GetPropertyString(std::uint16_t id, CXString& text) const;
    // True and the entry read as a 32-bit value, else false.
    bool GetPropertyLong(std::uint16_t id, std::int32_t& value) const;
    bool HasProperty(std::uint16_t id) const;
    // Stores a copy of the bytes under the id; entry 1 also drops the cached list and stores its
    // DocProp hash under entry 23. Marks the bag changed. True.
    bool SetProperty(std::uint16_t id, const ByteBuffer& bytes);
    // SetProperty, then WriteBack(true); the answer is what the write-back did.
    bool SetPropertyAndWrite(std::uint16_t id, const ByteBuffer& bytes);
    // Writes the bag into the attached block (WritePropertyBag); false without a block or when
    // the entries do not fit.
    bool WriteBack(bool onlyIfChanged);
    // True when the bag holds a change not yet written into the block.
    bool HasUnwrittenChange() const { return unwrittenChange_; }
    // The whole bag (parses first).
    const PropertyBag& GetPropertyBag() const;

    // The two operations below belong to the reader but work through higher modules, so they are
    // defined there: the paper fix-up with the DEVMODE mapping (msdevmode/PaperFixup.cpp), the
    // attribute queries with the escapes (escapes/AttributeQueryEscape.cpp).

    // Re-derives the public paper fields of the DEVMODE in a buffer of length bytes from a page
    // size the services find for them (they may be null). True when the fields were rewritten from
    // a page size; false when none was found and no services were given (the application rule,
    // Tabloid as 11x17 and the width/length swap are kept), and false with nothing touched for a
    // DEVMODE whose sizes do not fit its buffer or do not reach past the form name. Exceptions of
    // the services and of the printer's device settings pass through; a page size that does not fit
    // the 16-bit paper fields throws ExceptionInvalidPaperSizeData.
    bool NormalizePublicDmPaperSize(HANDLE printer, DEVMODEW* devmode, std::size_t length,
                                    ApplicationFeatureServices* services);

    // Answers one of the private attribute-query escapes from this reader's settings (see
    // escapes/AttributeQueryEscape.h for the codes and answers).
    ULONG HandleAttributeQueryEscape(const PrintableAreaSource& source, SURFOBJ* surface, ULONG code, ULONG cjIn,
                                     const void* pvIn, ULONG cjOut, void* pvOut);

    // Hash32 of the raw DocProp list of a PersistentAttributes blob (of an empty list when the
    // blob does not decode or has no DocProp name space).
    static std::uint32_t GetDocPropHash(const ByteBuffer& attributes);

    // The plug-in's block inside the DEVMODE in a buffer of length bytes, or null when it is not
    // there (or the sizes of the DEVMODE do not fit its buffer). A null DEVMODE throws
    // ExceptionInvalidArgumentNullPointer.
    static std::uint8_t* GetOemDevmodeFromDevmode(DEVMODEW* devmode, std::size_t length);
    static const std::uint8_t* GetOemDevmodeFromDevmode(const DEVMODEW* devmode, std::size_t length);
    // Stamps the header and zeroes the rest (an empty bag). A null block throws
    // ExceptionInvalidArgumentNullPointer; one shorter than 5956 bytes ExceptionInvalidArgument.
    static void ClearOemDevmode(void* block, std::size_t length);

    // Serialises the bag into a block of length bytes: count, entries in ascending id order,
    // checksum. With onlyIfChanged and no unwritten change: true, block untouched. False for a null
    // or short block, or when the entries do not fit (the block is then left as it was). A parse
    // still pending is done first, so that the block's entries are not lost.
    bool WritePropertyBag(void* block, std::size_t length, bool onlyIfChanged);
    // Fills the bag from the attached block once. False without a block, on a checksum mismatch
    // or when the count or an entry runs past the block (the bag then stays empty); once done,
    // later calls answer true with nothing to do.
    bool ParsePropertyBag() const;

private:
    void ParseIfPending() const;
    void DropCachedLists();
    AttributeBytesIndexedList& KeepList(const AttributeBytesNameSpacesId& nameSpace,
                                        std::unique_ptr<AttributeBytesIndexedList> list);

    mutable PropertyBag bag_;
    std::uint8_t* block_ = nullptr;
    DEVMODEW* devmode_ = nullptr;
    std::size_t devmodeLength_ = 0;
    // The lists built so far, by name-space id; one per name space, so that a reference handed out
    // for one name space survives a request for another.
    std::map<std::int32_t, std::unique_ptr<AttributeBytesIndexedList>> cachedLists_;
    bool unwrittenChange_ = false;
    bool attached_ = false;
    mutable bool parsePending_ = false;
    // The block's checksum and entries were found sound (or it is a stamped empty block): only then
    // may the process-wide caches answer for it.
    mutable bool blockPassed_ = false;
    bool useCaches_ = false;
};
