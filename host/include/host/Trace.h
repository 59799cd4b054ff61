// Trace: the readable record of what the simulated core driver did, one line per call, and the same
// calls as records (call, HRESULT or BOOL, return word) for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace host {

// One call the core made to the plug-in (or, for the DDI, through GDI).
struct TraceCall {
    std::string call;                    // "Command(PSINJECT_BEGINSTREAM)", "OEMStartPage", "EnablePDEV"
    std::optional<long> result;          // the HRESULT, or the BOOL of a DDI call
    std::optional<std::uint32_t> word;   // Command's return word
    bool isBool = false;                 // the result is a BOOL (TRUE / FALSE), not an HRESULT

    bool operator==(const TraceCall&) const = default;
};

class Trace {
public:
    // Lines also go to the stream as they are added, when one is set.
    void SetEcho(std::ostream* echo) { echo_ = echo; }
    // Off: nothing is kept (long jobs whose trace nobody reads); the echo still gets every line.
    void SetRecording(bool recording) { recording_ = recording; }

    // A line, indented by the calls open around it.
    void Add(const std::string& line);
    // A call and what it answered; its line is Line(call).
    void AddCall(const TraceCall& call);
    // A call that makes further calls before it answers (a DDI hook that calls into the core, which
    // calls Command): its record takes its place before theirs, its line comes when it answers, and
    // the lines of the calls inside are indented.
    std::size_t Begin(const std::string& call);
    void End(std::size_t token, long result, bool isBool);

    const std::vector<std::string>& Lines() const { return lines_; }
    const std::vector<TraceCall>& Calls() const { return calls_; }
    void Clear();

    // "Command(PSINJECT_PSADOBE) -> S_OK, 50", "OEMStartPage -> TRUE".
    static std::string Line(const TraceCall& call);

private:
    std::vector<std::string> lines_;
    std::vector<TraceCall> calls_;
    std::ostream* echo_ = nullptr;
    bool recording_ = true;
    int depth_ = 0;
    std::vector<std::string> open_;  // the calls begun and not yet answered, innermost last
};

// "S_OK", "E_FAIL", ... or the value in hex.
std::string HresultName(long hr);

}  // namespace host
