// AttributeTranslatorForXmlImpl: the TPIF translator of one data model. It writes the current
// settings that are specified, of the participating features, as one XML document (the layout is
// docs/tpif-ticket.md, its schema docs/tpif-ticket.xsd).
#pragma once

#include "t2core/AttributeTranslatorForXml.h"

#include <memory>

class DataModel;

class AttributeTranslatorForXmlImpl final : public AttributeTranslatorForXml {
public:
    // participatingFeatures: DataModelCodes::TPIF_PRINT_JOB or TPIF_FAX_JOB.
    AttributeTranslatorForXmlImpl(std::shared_ptr<DataModel> model, int participatingFeatures);

    // Appends the document: encoding 1 in Windows-1252 (characters it lacks as character
    // references), 2 in UTF-8, another throws ExceptionInvalidArgument; flag writes the XML
    // declaration first. Characters XML cannot carry become U+FFFD, so the document is always
    // well formed.
    void ExportToBuffer(ByteBuffer& buffer, int encoding, bool flag) override;

private:
    std::shared_ptr<DataModel> model_;
    int participatingFeatures_;
};
