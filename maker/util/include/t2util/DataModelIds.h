// The numbers of the data model's features and values, and of the other data-model ids that the
// plug-in passes by number: one enumeration per kind, made from DataModelIdList.h, which also gives
// the name table (DataModelNames) its keywords, display texts and the feature of each value.
#pragma once

namespace DataModelIds {

// clang-format off
#define DM_KIND_BEGIN(kind) enum kind : int {
#define DM_KIND_END(kind) };
#define DM_FEATURE(name, number, display) name = number,
#define DM_VALUE(name, number, feature, display) name = number,
#define DM_ID(name, number) name = number,
#include "t2util/DataModelIdList.h"
// clang-format on

}  // namespace DataModelIds

// The numbers as the plug-in's code names them.
using FeatureEnum = DataModelIds::tagFeatureEnum;
using ValueEnum = DataModelIds::tagValueEnum;
