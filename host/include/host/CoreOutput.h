// CoreOutput: the simulated core's output path. Everything the core writes of its own and every
// byte the plug-in hands to DrvWriteSpoolBuf goes through it in order, to the plug-in's WritePrinter
// (when the plug-in answered the support probe) or straight to the spooler's WritePrinter.
//
// Buffering, the "output buffering" knob: with a block size of 0 each write is one block, delivered
// at once (so the plug-in's WritePrinter is entered from inside its own Command); otherwise the bytes
// are gathered and delivered in blocks of exactly that size as they fill, the rest at Flush.
//
// A block the plug-in or the spooler does not take whole (a failing answer, fewer bytes written)
// fails the output: the job is then aborted, and later writes are dropped.
#pragma once

#include "host/Trace.h"

#include "platform/PrintOem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class CoreOutput {
public:
    // Where the blocks go: the plug-in's WritePrinter with the PDEV's DEVOBJ, or, without a plug-in,
    // the spooler's WritePrinter on the printer handle.
    struct Target {
        IPrintOemPS2* plugin = nullptr;
        DEVOBJ* devobj = nullptr;
        HANDLE printer = nullptr;
    };

    // trace, when given and writes are traced, gets one line per block.
    explicit CoreOutput(std::size_t blockSize = 0, Trace* trace = nullptr, bool traceWrites = false);

    void SetTarget(const Target& target) { target_ = target; }
    const Target& GetTarget() const { return target_; }
    std::size_t BlockSize() const { return blockSize_; }

    // Takes the bytes; false once the output has failed (the bytes are then dropped).
    bool Write(const void* bytes, std::size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Delivers what is gathered.
    bool Flush();
    // Drops what is gathered (an aborted document).
    void Discard() { pending_.clear(); }

    bool Failed() const { return !failure_.empty(); }
    const std::string& Failure() const { return failure_; }
    // A new document starts with a working output.
    void Reset();

    // Bytes and blocks delivered since the last Reset.
    std::uint64_t BytesDelivered() const { return bytes_; }
    std::uint64_t BlocksDelivered() const { return blocks_; }

private:
    bool Deliver(const std::uint8_t* bytes, std::size_t size);

    std::size_t blockSize_;
    Trace* trace_;
    bool traceWrites_;
    Target target_;
    std::vector<std::uint8_t> pending_;
    std::string failure_;
    bool delivering_ = false;
    std::uint64_t bytes_ = 0;
    std::uint64_t blocks_ = 0;
};

}  // namespace host
