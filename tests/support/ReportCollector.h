// Collects the failure reports (TalvoException::DisplayExceptionMessage) made while it lives.
#pragma once

#include "t2util/TalvoException.h"

#include <string>
#include <vector>

namespace testfiles {

class ReportCollector {
public:
    ReportCollector() : previous_(TalvoException::SetMessageSink(&Collect)) { Reports().clear(); }
    ~ReportCollector() { TalvoException::SetMessageSink(previous_); }
    ReportCollector(const ReportCollector&) = delete;
    ReportCollector& operator=(const ReportCollector&) = delete;

    // The reports so far, in UTF-8.
    const std::vector<std::string>& All() const { return Reports(); }
    // All of them as one text.
    std::string Joined() const
    {
        std::string text;
        for (const std::string& report : Reports())
            text += report + "\n";
        return text;
    }
    void Clear() { Reports().clear(); }

private:
    static std::vector<std::string>& Reports()
    {
        static std::vector<std::string> reports;
        return reports;
    }
    static void Collect(const CXString& report, bool) { Reports().push_back(report.ToUtf8()); }

    TalvoException::MessageSink previous_;
};

}  // namespace testfiles
