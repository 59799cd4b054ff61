#include "renps/insertion/JobTypePostScriptTemplates.h"

#include "renps/insertion/FeatureBlocks.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::u16string>;

// The lines joined, each ending in a line feed; every line after the first is indented by tabs
// and three spaces.
CXString Template(int tabs, const Lines& lines)
{
    const std::u16string indent = std::u16string(static_cast<std::size_t>(tabs), u'\t') + u"   ";
    std::u16string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += indent;
        text += lines[i];
        text += u'\n';
    }
    return CXString(std::move(text));
}

Lines Join(std::initializer_list<Lines> groups)
{
    Lines all;
    for (const Lines& group : groups)
        all.insert(all.end(), group.begin(), group.end());
    return all;
}

std::u16string Number(int n)
{
    std::u16string text;
    for (char c : std::to_string(n))
        text += static_cast<char16_t>(c);
    return text;
}

Lines D(bool deferred)
{
    return {deferred ? u"talvo$pagedevice /DeferredMediaSelection true put"
                     : u"talvo$pagedevice /DeferredMediaSelection false put"};
}

// talvo$validate_jobname: leading spaces go; an empty name becomes (unnamed).
const Lines V = {
    u"userdict /talvo$validate_jobname {",
    u"{",
    u"talvo$jobname length 0 eq {exit} if",
    u"talvo$jobname 0 get 32 eq {",
    u"userdict /talvo$jobname",
    u"talvo$jobname 1 talvo$jobname length 1 sub getinterval",
    u"put",
    u"}{",
    u"exit",
    u"} ifelse",
    u"} loop",
    u"talvo$jobname length 0 eq {",
    u"userdict /talvo$jobname (unnamed) put",
    u"} if",
    u"} put",
};

const Lines P = {u"userdict /talvo$jobpassword <%s> put"};

std::u16string SetJobType(int n)
{
    return Number(n) + u" /RRCustomProcs /ProcSet findresource /setjobtype get exec";
}

Lines J(int n)
{
    return {u"talvo$jobname " + SetJobType(n)};
}

// The passcode right-aligned in a field of w digits padded with 0, then the job name.
Lines W(int w, int n)
{
    const std::u16string digits = Number(w);
    return {
        u"talvo$jobname length " + digits + u" add string",
        u"dup 0 (" + std::u16string(static_cast<std::size_t>(w), u'0') + u") putinterval",
        u"dup talvo$jobpassword dup length " + digits + u" sub neg exch putinterval",
        u"dup " + digits + u" talvo$jobname putinterval",
        SetJobType(n),
    };
}

const Lines kPrintWithLine = {u"userdict /talvo$printWithJobType true put"};

// The job type is set once per job.
Lines S(const Lines& call, const Lines& before = {})
{
    return Join({{u"talvo$set_job_type {", u"talvo$validate_jobname"},
                 call,
                 before,
                 {u"userdict /talvo$set_job_type false put", u"} if"}});
}

// After an error in the job-type call the printer reads and discards the rest of the job.
const Lines F = {
    u"{",
    u"/talvo$buffer 4096 string def",
    u"{currentfile talvo$buffer readstring exch pop not {exit} if} loop",
    u"} if",
};

CXString PasscodeTemplate(int tabs, int w, int n)
{
    return Template(tabs, Join({D(true), {u"{"}, P, V, S(W(w, n)), {u"} stopped"}, F}));
}

Lines Smoothing(bool on)
{
    return {
        std::u16string(on ? u"true" : u"false") +
            u" /RRCustomProcs /ProcSet findresource /setforceinterpolate get exec",
        u"talvo$pageSizeDone {talvo$pagedevice talvo$setpagedevice} if",
        u"userdict /talvo$smoothingDone true put",
    };
}

Lines WithLeadingSpace(Lines lines)
{
    lines.front() = u" " + lines.front();
    return lines;
}

}  // namespace

const CXString SecurePrintTemplate4 = PasscodeTemplate(17, kTemplatePasscodeField4, 3);
const CXString SecurePrintTemplate6 = PasscodeTemplate(17, kTemplatePasscodeField6, 3);
const CXString ProofPrintTemplate = Template(17, Join({D(false), V, {u"mark {"}, S(J(1)), {u"} stopped cleartomark"}}));
const CXString PersonalPrintTemplate = Template(17, Join({D(true), {u"{"}, S(J(6)), {u"} stopped"}, F}));
const CXString PersonalSavedPrintTemplate4 = PasscodeTemplate(18, kTemplatePasscodeField4, 11);
const CXString PersonalSavedPrintTemplate6 = PasscodeTemplate(18, kTemplatePasscodeField6, 11);
const CXString SavedPrintTemplate = Template(16, Join({D(true), {u"mark {"}, S(J(2)), {u"} stopped cleartomark"}}));
const CXString PrintWithTemplate =
    Template(16, Join({WithLeadingSpace(D(true)), {u"{"}, S(J(12), kPrintWithLine), {u"} stopped"}, F}));
const CXString PrintWithPasscodeTemplate = Template(
    17,
    Join({WithLeadingSpace(D(true)), {u"{"}, S(W(kTemplatePasscodeField4, 12), kPrintWithLine), {u"} stopped"}, F}));
const CXString ColorAccessTemplate = Template(
    16,
    {u"   mark {", u"%s /RRCustomProcs /ProcSet findresource /validatecoloraccess get exec", u"} stopped cleartomark"});
const CXString SmoothingOffTemplate = Template(18, Smoothing(false));
const CXString SmoothingOnTemplate = Template(17, Smoothing(true));

CXString HexEncodeTemplatePasscode(const CXString& passcode, int fieldDigits, std::uint32_t codePage)
{
    const std::string bytes = passcode.ToMultiByte(codePage);
    const std::size_t field = fieldDigits > 0 ? static_cast<std::size_t>(fieldDigits) : 0;
    // The field keeps the passcode's end, as the printer would read it.
    return HexEncodeBytes(std::string_view(bytes).substr(bytes.size() > field ? bytes.size() - field : 0));
}
