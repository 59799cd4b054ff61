// ConstraintMkIIDefinition: a rule over the current settings: when every condition but the last
// holds, the last must hold too ("with a booklet, negative image is off": booklet equals true, then
// negative image equals off). It is violated when the others hold and the last does not. The data
// model resolves a violation by changing the setting of one condition: of the conditions'
// settings, the one changed longest ago gives way (on a tie, the later condition's). The last
// condition's setting changes so that its condition holds, any other's so that its condition no
// longer holds. A setting that is to equal the condition's value takes it; one that is to differ
// from it takes its default, else the other value (a boolean), its first other allowed value or
// else "not set" when not required (an option), its minimum or maximum (an integer). A constraint
// over a feature the model lacks never applies.
#pragma once

#include "t2core/ConstraintMkIICondition.h"
#include "t2core/ConstraintMkIIOptions.h"

#include <utility>
#include <vector>

class ConstraintMkIIDefinition {
public:
    ConstraintMkIIDefinition() = default;
    explicit ConstraintMkIIDefinition(std::vector<ConstraintMkIICondition> conditions,
                                      ConstraintMkIIOptions options = ConstraintMkIIOptions())
        : conditions_(std::move(conditions)), options_(std::move(options))
    {
    }

    // Adds a condition.
    void AddCondition(const ConstraintMkIICondition& condition) { conditions_.push_back(condition); }

    const std::vector<ConstraintMkIICondition>& GetConditions() const { return conditions_; }
    const ConstraintMkIIOptions& GetOptions() const { return options_; }
    void SetOptions(const ConstraintMkIIOptions& options) { options_ = options; }

private:
    std::vector<ConstraintMkIICondition> conditions_;
    ConstraintMkIIOptions options_;
};
