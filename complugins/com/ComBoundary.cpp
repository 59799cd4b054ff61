#include "com/ComBoundary.h"

#include "t2util/TalvoException.h"

#include <exception>

void ComBoundary::ReportCaught(const ComCall& call) noexcept
{
    try {
        try {
            throw;
        } catch (const std::exception& caught) {
            TalvoException::DisplayExceptionMessage(caught, call.where.file_name(),
                                                    static_cast<int>(call.where.line()), call.method, call.display);
        } catch (...) {
            TalvoException::DisplayUnknownExceptionMessage(call.where.file_name(),
                                                           static_cast<int>(call.where.line()), call.method,
                                                           call.display);
        }
    } catch (...) {
        // A report that fails (no memory for its text, a sink that throws) must not leave the call.
    }
}
