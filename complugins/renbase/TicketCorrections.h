// The job ticket's corrections after its mass set: the ticket is made to say what the printer is to
// do rather than what the driver's dialogs stored (copies and collation as the driver produces
// them, proof jobs of one copy, media types, page-exception and custom sizes, the application and
// driver, orientation, duplex and the finishing positions).
#pragma once

#include "t2util/CXString.h"

class DataModelFeatureServices;

// What the corrections take from outside the ticket: the public DEVMODE, the settings accessor,
// the PDEV, the product and the printer's configuration.
struct TicketCorrectionInputs {
    // The public DEVMODE.
    int copies = 1;
    bool collated = false;  // dmCollate 1
    bool portrait = true;   // dmOrientation 1
    long paperWidth = 0;    // tenths of a millimetre
    long paperLength = 0;
    // The DEVMODE's duplex value (a FEAT_SIDES_IMAGED value), 0 for none.
    int duplex = 0;
    // The PDEV's application texts.
    CXString applicationName;
    CXString applicationDetail;
    // The job's binding edge (FEAT_BINDING_EDGE of the settings reader).
    int bindingEdge = 5001;
    // The job's paper and orientation by the geometry rules, and whether the paper needs fitting.
    int effectiveOrientation = 5010;
    bool paperFitNeeded = false;
    // The product.
    int controllerFamily = 5001;
    bool printTicketLevel1 = false;  // print-ticket level 1.0 or more
    bool hasFinisherType = false;
    bool supportsPrintTickets = false;
    bool mediaLefOnly = false;
    bool needsDriverCollation = false;
    CXString productId;
    CXString qcpVersion;
    // The printer's configuration item FEAT_HARD_DISK.
    int hardDisk = 5001;
};

// The driver version the ticket names.
inline constexpr const char16_t* kTicketDriverVersion = u"5.528.11.0N 2017.02.22";

// Applies the corrections, outside a mass set, to the ticket's current settings.
void ApplyTicketCorrections(DataModelFeatureServices& services, const TicketCorrectionInputs& inputs);
