// The failure convention: every failure is an exception derived from TalvoException, made by its
// factory (GetExceptionInvalidArgumentNullPointer and its like) from a message, the source file,
// the line, the method text and the thread's execution-context stack. Before each throw the
// message is offered to the debugger (AllowForExceptionDebug); handlers report what they caught
// with DisplayExceptionMessage.
#pragma once

#include "t2util/CXString.h"
#include "t2util/ExecutionContext.h"
#include "t2util/Export.h"

#include <exception>
#include <string>
#include <vector>

class T2UTIL_API TalvoException : public std::exception {
public:
    TalvoException(const char* className, const CXString& message, const char* sourceFile, int line,
                   const CXString& method, std::vector<CXString> contextStack);
    ~TalvoException() override;

    // "ClassName: message (method, file:line)" in UTF-8.
    const char* what() const noexcept override;

    const char* GetClassName() const { return className_; }
    const CXString& GetMessage() const { return message_; }
    const CXString& GetSourceFile() const { return sourceFile_; }
    int GetLine() const { return line_; }
    const CXString& GetMethod() const { return method_; }
    const std::vector<CXString>& GetContextStack() const { return contextStack_; }

    // Reports this exception as caught in method (source file, line) of a handler. display asks
    // for the report to be shown to the user as well; here both go to the message sink.
    void DisplayExceptionMessage(const char* sourceFile, int line, const char16_t* method, bool display) const;
    // The same for any standard exception (a TalvoException is reported as above).
    static void DisplayExceptionMessage(const std::exception& caught, const char* sourceFile, int line,
                                        const char16_t* method, bool display);
    // The same for something caught by "catch (...)".
    static void DisplayUnknownExceptionMessage(const char* sourceFile, int line, const char16_t* method,
                                               bool display);

    // Called before each throw with a text naming the class ("*Throwing* ExceptionX: %s") and
    // the message. When the environment variable T2UTIL_BREAK_ON_THROW is 1 and a debugger is
    // attached, the process stops in the debugger here; otherwise it does nothing.
    static void AllowForExceptionDebug(const char16_t* format, const CXString& message);

    // Where reports go: standard error unless a sink is set (tests set one). Answers the old sink.
    using MessageSink = void (*)(const CXString& report, bool display);
    static MessageSink SetMessageSink(MessageSink sink);

private:
    const char* className_;
    CXString message_;
    CXString sourceFile_;
    int line_;
    CXString method_;
    std::vector<CXString> contextStack_;
    std::string what_;
};

// The concrete classes. Each has a factory GetException<Name>(message, file, line, method, stack).
#define T2UTIL_EXCEPTION_CLASSES(X)          \
    X(InvalidArgument)                       \
    X(InvalidArgumentNullPointer)            \
    X(InvalidData)                           \
    X(InternalError)                         \
    X(WorkflowObjectNotInitialized)          \
    X(UserFailure)                           \
    X(MicrosoftFeatureNotFound)              \
    X(MicrosoftDevmodeValueMappingFailed)    \
    X(MicrosoftPrivateDevmodeOffsetOutOfBounds) \
    X(InvalidPaperSizeData)                  \
    X(InvalidFormName)                       \
    X(InvalidPrinterHandle)                  \
    X(IPrintCoreHelperWriteFailure)          \
    X(DelayLoadDllLoadFailure)               \
    X(UnsupportedFeatureRequest)             \
    X(RegistryRequest)                       \
    X(PrinterFailure)                        \
    X(PrintJobFailure)                       \
    X(PrintDriverFailure)                    \
    X(DataEncrypterFailure)                  \
    X(DataCacheFailure)                      \
    X(FileFailure)

#define T2UTIL_DECLARE_EXCEPTION(Name)                                                                      \
    class T2UTIL_API Exception##Name : public TalvoException {                                             \
    public:                                                                                                 \
        Exception##Name(const CXString& message, const char* sourceFile, int line, const CXString& method, \
                        std::vector<CXString> contextStack);                                                \
        ~Exception##Name() override;                                                                        \
    };                                                                                                      \
    T2UTIL_API Exception##Name GetException##Name(const CXString& message, const char* sourceFile, int line, \
                                                  const CXString& method,                                   \
                                                  const std::vector<CXString>& contextStack);
T2UTIL_EXCEPTION_CLASSES(T2UTIL_DECLARE_EXCEPTION)
#undef T2UTIL_DECLARE_EXCEPTION

// Formats the message, offers it to the debugger and throws Exception<Name>:
//   T2_THROW(InvalidArgumentNullPointer, u"RenPs::GetInfo", u"%s is null", u"pcbNeeded");
#define T2_THROW(Name, method, ...)                                                                   \
    do {                                                                                              \
        const CXString t2Message_ = CXString::Formatted(__VA_ARGS__);                                 \
        TalvoException::AllowForExceptionDebug(u"*Throwing* Exception" #Name ": %s", t2Message_);   \
        throw GetException##Name(t2Message_, __FILE__, __LINE__, CXString(method),                    \
                                 ExecutionContextStack::Current());                                   \
    } while (0)
