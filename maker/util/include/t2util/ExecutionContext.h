// Execution contexts: what a thread is doing, as a stack of descriptions that every exception
// made on that thread carries with it.
#pragma once

#include "t2util/CXString.h"
#include "t2util/Export.h"

#include <cstdint>
#include <vector>

class T2UTIL_API ExecutionContext {
public:
    virtual ~ExecutionContext();
    // One line naming the operation, for failure reports.
    virtual CXString Describe() const = 0;
};

// A context named by an operation number, its source file, method text and line, and a message.
class T2UTIL_API BasicExecutionContext : public ExecutionContext {
public:
    BasicExecutionContext(std::uint32_t operation, const char* sourceFile, const CXString& method, int line,
                          std::uint32_t flags, const CXString& message);
    CXString Describe() const override;

    std::uint32_t GetOperation() const { return operation_; }
    const CXString& GetMethod() const { return method_; }

private:
    std::uint32_t operation_;
    CXString sourceFile_;
    CXString method_;
    // Kept with the context, though no report shows them yet.
    [[maybe_unused]] int line_;
    [[maybe_unused]] std::uint32_t flags_;
    CXString message_;
};

// Holds a context on the calling thread's stack from construction to destruction.
class T2UTIL_API ExecutionContextLifetime {
public:
    explicit ExecutionContextLifetime(const ExecutionContext& context);
    ~ExecutionContextLifetime();
    ExecutionContextLifetime(const ExecutionContextLifetime&) = delete;
    ExecutionContextLifetime& operator=(const ExecutionContextLifetime&) = delete;
};

class T2UTIL_API ExecutionContextStack {
public:
    // The calling thread's contexts, outermost first, as their descriptions.
    static std::vector<CXString> Current();
    static std::size_t Depth();
};
