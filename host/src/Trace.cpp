#include "host/Trace.h"

#include "platform/WinTypes.h"

#include <cstdio>

namespace host {

void Trace::Add(const std::string& line)
{
    const std::string indented = std::string(2 * static_cast<std::size_t>(depth_), ' ') + line;
    if (recording_)
        lines_.push_back(indented);
    if (echo_ != nullptr)
        *echo_ << indented << '\n';
}

std::size_t Trace::Begin(const std::string& call)
{
    const std::size_t token = calls_.size();
    if (recording_)
        calls_.push_back({call, std::nullopt, std::nullopt, false});
    open_.push_back(call);
    ++depth_;
    return token;
}

void Trace::End(std::size_t token, long result, bool isBool)
{
    if (depth_ > 0)
        --depth_;
    TraceCall call{open_.empty() ? std::string() : open_.back(), result, std::nullopt, isBool};
    if (!open_.empty())
        open_.pop_back();
    if (recording_ && token < calls_.size())
        calls_[token] = call;
    Add(Line(call));
}

void Trace::AddCall(const TraceCall& call)
{
    if (recording_)
        calls_.push_back(call);
    Add(Line(call));
}

void Trace::Clear()
{
    lines_.clear();
    calls_.clear();
}

std::string Trace::Line(const TraceCall& call)
{
    std::string line = call.call;
    if (call.result) {
        line += " -> ";
        line += call.isBool ? (*call.result != 0 ? std::string("TRUE") : std::string("FALSE")) : HresultName(*call.result);
    }
    if (call.word)
        line += ", " + std::to_string(*call.word);
    return line;
}

std::string HresultName(long value)
{
    const auto hr = static_cast<HRESULT>(value);
    switch (hr) {
    case S_OK: return "S_OK";
    case S_FALSE: return "S_FALSE";
    case E_NOTIMPL: return "E_NOTIMPL";
    case E_NOINTERFACE: return "E_NOINTERFACE";
    case E_POINTER: return "E_POINTER";
    case E_FAIL: return "E_FAIL";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case E_INVALIDARG: return "E_INVALIDARG";
    case CLASS_E_NOAGGREGATION: return "CLASS_E_NOAGGREGATION";
    case CLASS_E_CLASSNOTAVAILABLE: return "CLASS_E_CLASSNOTAVAILABLE";
    default: break;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

}  // namespace host
