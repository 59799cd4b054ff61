// The job ticket's value rules: the media types two products take in their ticket, the trim size
// the ticket's size group carries, and the finishing position keywords (which the custom-procset
// generator uses as well). Paper dimensions are in tenths of a millimetre.
#pragma once

#include "t2util/CXString.h"

class DataModelFeatureServices;

// The media type a ticket of the products PM28 and PM29 carries for value; others unchanged.
int RemapTicketMediaType(int mediaType);

// A custom trim of the square fold (FEAT_BOOKLET_FINISHING > FEAT_SQUARE_FOLD_TRIM) copied into the
// ticket's trim size (FEAT_BOOKLET_FINISHING > FEAT_TRIM_SIZE).
void CopyTicketSizeFeatures(DataModelFeatureServices& services);
// The same from the page exception settings; a custom trim there, or in the trim size, takes the
// finishing out of the ticket.
void CopyTicketSizeFeaturesForExceptions(DataModelFeatureServices& services);

// Where an edge finishing (a punch) goes: "LEFT", "TOP" or "BOTTOM"; also into text.
CXString GetEdgePositionKeyword(CXString& text, int finishing, long firstDimension, long secondDimension,
                                int orientation, int bindingEdge, int duplex);
// Where staples go: "TOPLEFT", "LEFTDUAL", "TOPQUAD" ... or empty; also into text. quad: the
// product places quad staples by the paper.
CXString GetStaplePositionKeyword(CXString& text, int staple, long firstDimension, long secondDimension,
                                  int orientation, int bindingEdge, int duplex, bool quad);
