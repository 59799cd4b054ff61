// The parts the OID-attribute generator (GenerateOidOrPjlCommentFeatures) shares between its job
// steps and its colour, output, finishing and media steps: what the earlier steps hand on, and the
// small writers of its lines and blocks.
#pragma once

#include "renps/insertion/TPSInsertionCode.h"

#include "platform/PrintOem.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

class InsertionQueue;
class XDevmode;

// What the job steps settle for the later steps of one run.
struct OidRunState {
    int orientation = 0;        // the effective orientation
    bool colorGate = false;     // the job may print in colour
    bool envelopePaper = false;  // the job's paper record is of the envelope kind
    std::int32_t width = 0;     // the paper, tenths of a millimetre
    std::int32_t length = 0;
};

namespace oid {

constexpr int kPdlPostScript = 3;

// Text as an insertion, once per change.
void Queue(InsertionQueue& queue, const CXString& text, std::int32_t section, std::int32_t featureId = 0);
// A feature block, by default at the set-up.
void QueueBlock(InsertionQueue& queue, const CXString& featureKeyword, const CXString& optionKeyword,
                const CXString& code, std::int32_t section = PSINJECT_BEGINSETUP, std::int32_t featureId = 0);
// The feature block of an option table's row.
CXString RowBlock(const OptionTableRow& row);
// The run's row of the value, null when none.
const OptionTableRow* FindRow(std::span<const OptionTableRow> rows, std::int32_t value);
// The run's row of the value, else its row at fallback.
const OptionTableRow& RowOr(std::span<const OptionTableRow> rows, std::int32_t value, std::size_t fallback);
bool IsProduct(const CXString& productId, std::initializer_list<const char16_t*> ids);
// The product's PostScript command for the feature's value, when it has one that is not empty.
bool ProductCommand(TPSInsertionCode& code, std::int32_t featureId, std::int32_t valueId, CXString& text);
// An attribute ("OID_ATT_... ...;\n") as a line of the form: "@PJL COMMENT " or "%%" in front.
CXString OidLine(bool pjl, const CXString& attribute);
// Outside text for a value of an attribute line: the PJL writer's for a PJL line, else the OID
// writer's.
CXString OidText(bool pjl, const CXString& value);
// Where the lines the printer reads with the job's header go: a PJL line into the PJL header,
// ahead of its language switch; a comment line after the Adobe line.
std::int32_t OidLineSection(bool pjl);
// The accounting lines of the attribute-value form: the user id, then the account id under the
// key of the accounting mode and account type (none without one).
void QueueAccountingValueLines(InsertionQueue& queue, bool pjl, int mode, int accountType, const CXString& userId,
                               const CXString& accountId);

// The comment form of the job's type lines, which the virtual colour device's generator writes
// too. What a stored job carries, read by each generator its own way.
struct StoredJobComment {
    std::int32_t disposition = 0;  // FEAT_SAVE_DISPOSITION
    CXString location;             // none when empty
    CXString name;
    bool privateJob = false;  // the password line follows
};
// The comment lines of the job's owner, the owner's domain (none when null) and the job's name.
void QueueJobIdentityComments(InsertionQueue& queue, const CXString& owner, const CXString* domain,
                              const CXString& jobName);
// The password line of a passcode ("%%OID_ATT_JOB_PASSWORD ..."), scrambled.
CXString JobPasswordComment(const CXString& passcode);
// The lines that tell the printer what the job is; password: the password line or empty.
CXString JobTypeComments(std::int32_t jobType, XDevmode& settings, const CXString& password,
                         const StoredJobComment& stored);

}  // namespace oid
