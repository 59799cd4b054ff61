// DataModelCodes: the numbers of the data model's own vocabulary, which callers pass and compare:
// settings instances, kinds of change, delivery priorities, comparisons and the scope of a model.
#pragma once

#include "t2util/DataModelIds.h"

namespace DataModelCodes {

// The numbers the data model shares with its callers are the identifiers' own; they are named
// here once more so that the library's code reads in its own vocabulary.

// The feature that stands for the root of a model's settings; a path may start with it
// (ROOT_FEATURE > FEAT_OUTPUT_PAPER > FEAT_MEDIA is the same setting as FEAT_OUTPUT_PAPER >
// FEAT_MEDIA), and sources declare top-level features in its context.
using DataModelIds::ROOT_FEATURE;

// Settings instances: the job's (what a ticket reads), the defaults (as the data file and the
// sources give them), and the capabilities (no values: its notifications report changed
// capabilities).
using SettingsInstance = DataModelIds::SettingsInstanceEnum;
using DataModelIds::SETTINGS_INSTANCE_CAPABILITIES;
using DataModelIds::SETTINGS_INSTANCE_CURRENT;
using DataModelIds::SETTINGS_INSTANCE_DEFAULTS;

// Kinds of change a notification reports: a value, a specified state, a list's items, or allowed
// values and ranges; or a feature that became available or unavailable.
using ChangeId = DataModelIds::ChangeIdEnum;
using DataModelIds::CHANGE_FEATURE_AVAILABILITY;
using DataModelIds::CHANGE_FEATURE_VALUE;

// Delivery order: registrations of a lower priority number are delivered first; equal priorities
// in the order of registration. Any number may be used; these are the ones callers pass.
using Priority = DataModelIds::PriorityEnum;
using DataModelIds::EVENT_REGISTRATION_CODE;
using DataModelIds::PRIORITY_DEVICE_CAPABILITIES;
using DataModelIds::PRIORITY_FEATURE_DEFAULTS;
using DataModelIds::PRIORITY_FINISHING;
using DataModelIds::PRIORITY_TRAY_SETTINGS;

// Comparisons of a constraint condition.
using Comparison = int;
using DataModelIds::COMPARISON_EQUAL;
using DataModelIds::COMPARISON_NOT_EQUAL;

// The scope of a model's settings (DataModelManager's mode, answered by
// DataModelFeatureServices::GetSettingsScope).
enum SettingsScope : int {
    SETTINGS_SCOPE_DOCUMENT = 1,  // a job's or a document's settings
    SETTINGS_SCOPE_DEVICE = 2,    // a printer's configuration
};

// Values created at run time for a name (OptionFeatureRef::SetValue by name, and values imported
// by name) are numbered from here up; the data model's enumeration ends below.
inline constexpr int FIRST_RUN_TIME_VALUE = 11220;

// The settings source and list action of AttributeBytesListTranslator::ImportSettings.
inline constexpr int IMPORT_SOURCE_JOB_SETTINGS = 5;  // the job's document settings (DocProp)
inline constexpr int LIST_ACTION_REPLACE = 1;         // an imported list replaces the model's items

// The formats of GetAttributeBytesListTranslator: the settings set, the layout written, the oldest
// layout read.
inline constexpr int ATTRIBUTE_FORMAT_DOCUMENT_SETTINGS = 216;
inline constexpr int ATTRIBUTE_LAYOUT_CURRENT = 401;
inline constexpr int ATTRIBUTE_LAYOUT_OLDEST = 301;

// The participating-features numbers of GetTpifTranslator.
inline constexpr int TPIF_PRINT_JOB = 218;
inline constexpr int TPIF_FAX_JOB = 228;

}  // namespace DataModelCodes
