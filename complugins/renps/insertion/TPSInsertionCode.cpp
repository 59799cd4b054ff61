#include "renps/insertion/TPSInsertionCode.h"

TPSInsertionCode::TPSInsertionCode(LoadedWorkflowObject* workflow) : workflow_(workflow) {}

TPSInsertionCode::~TPSInsertionCode() = default;

void TPSInsertionCode::Initialize(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue&, const CXString&,
                                  ApplicationFeatureServices*)
{
}

bool TPSInsertionCode::GenerateFamilyFeatures(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue&)
{
    return true;
}

bool TPSInsertionCode::WritePjlJobStart(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue&)
{
    return true;
}

bool TPSInsertionCode::WriteBeginComment(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue&, bool)
{
    return true;
}

bool TPSInsertionCode::AddPjlHoldHeader(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue&)
{
    return true;
}

bool TPSInsertionCode::WriteEndComment(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&, InsertionQueue&, bool)
{
    return true;
}

void TPSInsertionCode::ReportPageDiagnostics(HANDLE, XOemPdev&, XDevmode&, MsFeatureManager&,
                                             ApplicationFeatureServices*)
{
}
