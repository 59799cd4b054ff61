// PostScriptPdlFilter: the stream filter on the write path, embedded in the plug-in object.
#pragma once

#include "platform/Ddi.h"
#include "platform/WinTypes.h"

class RenPs;

class PostScriptPdlFilter {
public:
    explicit PostScriptPdlFilter(RenPs* owner) : owner_(owner) {}
    virtual ~PostScriptPdlFilter() = default;
    PostScriptPdlFilter(const PostScriptPdlFilter&) = delete;
    PostScriptPdlFilter& operator=(const PostScriptPdlFilter&) = delete;

    RenPs* Owner() const { return owner_; }

    // Hands the block unchanged to the owner's first-write step and answers its result.
    HRESULT Write(PDEVOBJ pdevobj, PVOID buffer, DWORD size, PDWORD written, bool ctrlDSent);

private:
    RenPs* owner_;
};
