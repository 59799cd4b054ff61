// ListOfFeaturesRef: a handle to a collection of settings (the root of a settings instance, a
// collection feature, or one item of a list of collections), with typed access to the features
// in it. A feature is named by its number in this collection, or by a path below it; a path that
// starts with the root feature is taken from the root, and a step through a list goes to its
// first item. A feature the data model lacks gives a handle whose IsSupported is false: it reads
// as FeatureAssertMode says and ignores writes. A feature of another type than asked throws
// ExceptionInvalidArgument, but for a list of option values asked for as an option: that is its
// first item (a list without items reads as a feature the model lacks).
#pragma once

#include "t2core/BooleanFeatureRef.h"
#include "t2core/BytesFeatureRef.h"
#include "t2core/DateTimeFeatureRef.h"
#include "t2core/DimensionFeatureRef.h"
#include "t2core/FeatureRef.h"
#include "t2core/IntegerFeatureRef.h"
#include "t2core/OptionFeatureRef.h"
#include "t2core/ResolutionFeatureRef.h"
#include "t2core/StringFeatureRef.h"

class ListOfValuesRef;

class ListOfFeaturesRef : public FeatureRef {
public:
    ListOfFeaturesRef() = default;
    explicit ListOfFeaturesRef(std::shared_ptr<FeatureSetting> setting) : FeatureRef(std::move(setting)) {}

    // The feature of any type.
    FeatureRef GetFeature(const FeatureIdWithContext& path) const { return FeatureRef(Find(path, FeatureType::None)); }
    FeatureRef GetFeature(const FeatureId& feature) const { return GetFeature(FeatureIdWithContext(feature)); }

    OptionFeatureRef GetOptionFeature(const FeatureIdWithContext& path) const
    {
        return OptionFeatureRef(Find(path, FeatureType::Option));
    }
    OptionFeatureRef GetOptionFeature(const FeatureId& feature) const
    {
        return GetOptionFeature(FeatureIdWithContext(feature));
    }
    BooleanFeatureRef GetBooleanFeature(const FeatureIdWithContext& path) const
    {
        return BooleanFeatureRef(Find(path, FeatureType::Boolean));
    }
    BooleanFeatureRef GetBooleanFeature(const FeatureId& feature) const
    {
        return GetBooleanFeature(FeatureIdWithContext(feature));
    }
    IntegerFeatureRef GetIntegerFeature(const FeatureIdWithContext& path) const
    {
        return IntegerFeatureRef(Find(path, FeatureType::Integer));
    }
    IntegerFeatureRef GetIntegerFeature(const FeatureId& feature) const
    {
        return GetIntegerFeature(FeatureIdWithContext(feature));
    }
    StringFeatureRef GetStringFeature(const FeatureIdWithContext& path) const
    {
        return StringFeatureRef(Find(path, FeatureType::String));
    }
    StringFeatureRef GetStringFeature(const FeatureId& feature) const
    {
        return GetStringFeature(FeatureIdWithContext(feature));
    }
    BytesFeatureRef GetBytesFeature(const FeatureIdWithContext& path) const
    {
        return BytesFeatureRef(Find(path, FeatureType::Bytes));
    }
    BytesFeatureRef GetBytesFeature(const FeatureId& feature) const
    {
        return GetBytesFeature(FeatureIdWithContext(feature));
    }
    DimensionFeatureRef GetDimensionFeature(const FeatureIdWithContext& path) const
    {
        return DimensionFeatureRef(Find(path, FeatureType::Dimension));
    }
    DimensionFeatureRef GetDimensionFeature(const FeatureId& feature) const
    {
        return GetDimensionFeature(FeatureIdWithContext(feature));
    }
    DateTimeFeatureRef GetDateTimeFeature(const FeatureIdWithContext& path) const
    {
        return DateTimeFeatureRef(Find(path, FeatureType::DateTime));
    }
    DateTimeFeatureRef GetDateTimeFeature(const FeatureId& feature) const
    {
        return GetDateTimeFeature(FeatureIdWithContext(feature));
    }
    ResolutionFeatureRef GetResolutionFeature(const FeatureIdWithContext& path) const
    {
        return ResolutionFeatureRef(Find(path, FeatureType::Resolution));
    }
    ResolutionFeatureRef GetResolutionFeature(const FeatureId& feature) const
    {
        return GetResolutionFeature(FeatureIdWithContext(feature));
    }
    ListOfFeaturesRef GetListOfFeatures(const FeatureIdWithContext& path) const
    {
        return ListOfFeaturesRef(Find(path, FeatureType::ListOfFeatures));
    }
    ListOfFeaturesRef GetListOfFeatures(const FeatureId& feature) const
    {
        return GetListOfFeatures(FeatureIdWithContext(feature));
    }
    // A list feature (defined below, once ListOfValuesRef is complete).
    ListOfValuesRef GetListOfValues(const FeatureIdWithContext& path) const;
    ListOfValuesRef GetListOfValues(const FeatureId& feature) const;

private:
    std::shared_ptr<FeatureSetting> Find(const FeatureIdWithContext& path, FeatureType expected) const
    {
        return Setting().GetFeature(path, expected);
    }
};

#include "t2core/ListOfValuesRef.h"

inline ListOfValuesRef ListOfFeaturesRef::GetListOfValues(const FeatureIdWithContext& path) const
{
    return ListOfValuesRef(Find(path, FeatureType::ListOfValues));
}

inline ListOfValuesRef ListOfFeaturesRef::GetListOfValues(const FeatureId& feature) const
{
    return GetListOfValues(FeatureIdWithContext(feature));
}
