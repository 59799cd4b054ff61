// Where a call from outside meets the plug-in's exceptions: every COM method that does work, every
// DDI hook and every forwarder into the workflow library. Nothing is thrown across it: what is
// caught is reported with the place and the method's name, and the call answers its failure value.
#pragma once

#include <type_traits>
#include <utility>

// Where a call was guarded, taken at the caller. Not std::source_location: clang 14 cannot build
// the standard library's, and the builtins below give the same in both compilers.
class ComCallSite {
public:
    static constexpr ComCallSite current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept
    {
        return ComCallSite(file, line);
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr int line() const noexcept { return line_; }

private:
    constexpr ComCallSite(const char* file, int line) noexcept : file_(file), line_(line) {}
    const char* file_;
    int line_;
};

// The method a report names ("RenPs::EnablePDEV", "OEMStartDoc"), whether the report is shown to
// the user, and where the call was guarded.
struct ComCall {
    ComCall(const char16_t* methodName, bool displayed = false, ComCallSite location = ComCallSite::current())
        : method(methodName), display(displayed), where(location)
    {
    }

    const char16_t* method;
    bool display;
    ComCallSite where;
};

namespace ComBoundary {

// Reports the exception being handled through the utility library's exception display; call it
// only inside a catch block. Never throws.
void ReportCaught(const ComCall& call) noexcept;

// Runs the body and answers what it returns; an exception out of it is reported and the answer is
// failure (an HRESULT, a BOOL or whatever word the call returns).
template <typename Body>
std::invoke_result_t<Body> Guard(const ComCall& call, std::invoke_result_t<Body> failure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        ReportCaught(call);
        return failure;
    }
}

// The same for a body that answers nothing: an exception out of it is reported.
template <typename Body>
    requires std::is_void_v<std::invoke_result_t<Body>>
void Guard(const ComCall& call, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        ReportCaught(call);
    }
}

}  // namespace ComBoundary
