// MsDevmodeValueMapper: the DEVMODE's MS features as the rest of the plug-in sees them, in data-model
// ValueEnums. It forwards reads and writes to one DEVMODE access object, keeps the colour mode and the
// Unidrv colour printing mode in step, writes the public paper fields as one consistent set, maps
// Windows bins to tray values, re-targets itself to another DEVMODE and copies a data model's
// settings into the DEVMODE. Its only concrete class is MsFeatureManager, which owns the access
// object.
#pragma once

#include "platform/DevMode.h"
#include "t2util/CXString.h"

#include <cstddef>
#include <cstdint>

class ApplicationFeatureServices;
class DataModelFeatureServices;
class MsDevmodeBase;
class XDevmode;

class MsDevmodeValueMapper {
public:
    // The longest form name the DEVMODE's 32-character field holds with its terminator.
    static constexpr std::size_t kMaxFormNameLength = 31;
    // dmDefaultSource for automatic selection: the bin a tray of the data model without bin of its own
    // becomes (DMBIN_FORMSOURCE).
    static constexpr int kBinAutoSelect = 15;

    // Keeps the pointers; none is owned. access is the DEVMODE access object, settings the reader of
    // the plug-in's own settings, services may be null until installed.
    MsDevmodeValueMapper(MsDevmodeBase* access, XDevmode* settings, ApplicationFeatureServices* services);
    // Slot 0.
    virtual ~MsDevmodeValueMapper();
    MsDevmodeValueMapper(const MsDevmodeValueMapper&) = delete;
    MsDevmodeValueMapper& operator=(const MsDevmodeValueMapper&) = delete;

    // Slot 1: the access object's default of an option feature as a DEVMODE value; found false (and 0)
    // when no row of the type applies.
    virtual int GetMsOptionFeatureDefaultDmValue(int type, bool& found);
    // Slot 2: the same as a ValueEnum.
    virtual int GetMsOptionFeatureDefaultValueEnum(int type, bool& found);
    // Slot 3: the default in mode 0 (DEVMODE value) or 1 (ValueEnum).
    virtual int GetMsOptionFeatureDefaultValue(int type, int mode, bool& found);
    // Slot 4: the feature's current value as a ValueEnum.
    virtual int GetMsOptionFeatureValue(int type);
    // Slot 5: an integer feature's current value (integer types have no table: the DEVMODE value).
    virtual int GetMsIntegerFeatureValue(int type);
    // Slot 6: slot 7 with normalisation.
    virtual void SetMsPaperSizeFeatures(int kind, std::int16_t paperSize, std::int16_t width, std::int16_t length,
                                        const CXString& formName);
    // Slot 7: writes the public paper fields (sizes in tenths of a millimetre) as one set. A paper
    // size of 0 without both dimensions, or a non-zero one with only one of them, throws
    // ExceptionInvalidPaperSizeData; a form name of 32 or more characters ExceptionInvalidFormName;
    // both before anything is written. A DEVMODE that is a custom size already, or kind
    // PAGE_SIZE_TYPE_CUSTOM, becomes a custom size of the given dimensions without form name.
    // Otherwise the size and dimensions are stored and, only when the size changed, the form name
    // (cleared for kind PAGE_SIZE_TYPE_USER_CUSTOM). With normalise the fields are then re-derived by
    // NormalizePublicDmPaperSize.
    virtual void SetMsPaperSizeFeaturesCurrentValues(int kind, std::int16_t paperSize, std::int16_t width,
                                                     std::int16_t length, const CXString& formName, bool normalise);
    // Slot 8: writes the feature from a ValueEnum, then keeps the colour modes in step.
    virtual void SetMsOptionFeatureValue(int type, int valueEnum);
    // Slot 9: the same for an integer feature.
    virtual void SetMsIntegerFeatureValue(int type, int value);
    // Slot 10: installs the application feature services (not owned; may be null).
    virtual void SetApplicationFeatureServicesBase(ApplicationFeatureServices* services);
    // Slot 11: re-targets the access object, the services and the settings reader to the DEVMODE in a
    // buffer of length bytes; answers what the settings reader's Attach answered.
    virtual bool SetDevmode(DEVMODEW* devmode, std::size_t length);
    // Slot 12: does nothing.
    virtual void NoOperation();
    // Slot 13: copies the settings of a data model into the DEVMODE. kind 0 or 3: all generic rows, 1
    // the public ones, 2 the private ones, any other none; then the tray, edge-to-edge, duplex and
    // paper as the kind allows. useDefaults takes a feature's default where it is not set. A value
    // without table row throws ExceptionMicrosoftDevmodeValueMappingFailed; what was written before
    // stays.
    virtual void SetMsPublicAndPrivateDmSettingsFromDataModel(DataModelFeatureServices& services, int kind,
                                                              bool useDefaults);

    // Whether the core driver offers the feature.
    bool IsMsFeatureSupported(int type);
    // After a write of type 9 (colour mode) or 34 (Unidrv colour printing mode): writes the other one,
    // straight to the access object. Colour mode written on a product with PCL 5 custom halftoning in
    // draft mode becomes custom mono; custom mono becomes monochrome for the colour mode.
    void ApplyColorModeCoupling(int type, int valueEnum);
    // The tray ValueEnum of a Windows bin, by the services; no services, or an answer of 0, throws
    // ExceptionMicrosoftDevmodeValueMappingFailed.
    int GetValuEnumFromMsInputBinId(int bin);
    // Re-derives the public paper fields of the held DEVMODE through a settings reader over it
    // (XDevmode::NormalizePublicDmPaperSize); answers what that answered.
    bool NormalizePublicDmPaperSize();

    // The held pointers.
    MsDevmodeBase* GetDevmodeAccess() const { return access_; }
    XDevmode* GetSettingsReader() const { return settings_; }
    ApplicationFeatureServices* GetApplicationFeatureServices() const { return services_; }

protected:
    // The held DEVMODE's form name, up to its terminator.
    CXString GetDevmodeFormName() const;

private:
    MsDevmodeBase* access_;
    XDevmode* settings_;
    ApplicationFeatureServices* services_;
};
