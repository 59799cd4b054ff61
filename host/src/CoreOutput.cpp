#include "host/CoreOutput.h"

#include "platform/Kernel.h"
#include "platform/Spooler.h"

#include <algorithm>

namespace host {

CoreOutput::CoreOutput(std::size_t blockSize, Trace* trace, bool traceWrites)
    : blockSize_(blockSize), trace_(trace), traceWrites_(traceWrites)
{
    pending_.reserve(blockSize_);
}

void CoreOutput::Reset()
{
    pending_.clear();
    failure_.clear();
    bytes_ = 0;
    blocks_ = 0;
}

bool CoreOutput::Write(const void* bytes, std::size_t size)
{
    if (Failed())
        return false;
    if (delivering_) {
        // The real core has no place for such bytes: they would land inside the block being
        // written.
        failure_ = "the plug-in wrote to the core's output from inside its WritePrinter";
        return false;
    }
    if (size == 0)
        return true;
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    if (blockSize_ == 0)
        return Deliver(data, size);
    while (size > 0) {
        const std::size_t room = blockSize_ - pending_.size();
        const std::size_t take = std::min(room, size);
        pending_.insert(pending_.end(), data, data + take);
        data += take;
        size -= take;
        if (pending_.size() == blockSize_) {
            if (!Deliver(pending_.data(), pending_.size()))
                return false;
            pending_.clear();
        }
    }
    return true;
}

bool CoreOutput::Flush()
{
    if (Failed())
        return false;
    if (pending_.empty())
        return true;
    const bool delivered = Deliver(pending_.data(), pending_.size());
    pending_.clear();
    return delivered;
}

bool CoreOutput::Deliver(const std::uint8_t* bytes, std::size_t size)
{
    // The DDI counts in DWORDs; the core never gathers more than that in one block.
    const auto count = static_cast<DWORD>(size);
    DWORD written = 0;
    delivering_ = true;
    if (target_.plugin != nullptr) {
        const HRESULT hr = target_.plugin->WritePrinter(target_.devobj, const_cast<std::uint8_t*>(bytes), count, &written);
        delivering_ = false;
        if (trace_ != nullptr && traceWrites_)
            trace_->AddCall({"WritePrinter(" + std::to_string(count) + " bytes)", hr, std::nullopt, false});
        if (Failed())
            return false;
        if (hr != S_OK || written != count) {
            failure_ = "the plug-in's WritePrinter answered " + HresultName(hr) + " with " + std::to_string(written) +
                       " of a block of " + std::to_string(count) + " bytes written";
            return false;
        }
    } else {
        const BOOL done = ::WritePrinter(target_.printer, const_cast<std::uint8_t*>(bytes), count, &written);
        const DWORD error = done ? 0 : GetLastError();
        delivering_ = false;
        if (!done || written != count) {
            failure_ = "the spooler's WritePrinter took " + std::to_string(written) + " of a block of " +
                       std::to_string(count) + " bytes (error " + std::to_string(error) + ")";
            return false;
        }
    }
    bytes_ += count;
    ++blocks_;
    return true;
}

}  // namespace host
