#pragma once
// While the settings window is open, loading and saving go through its fields.
#include "config/AppConfig.h"

class SettingsFields {
public:
    virtual AppConfig ReadFields() = 0;
    virtual void FillFields(const AppConfig& config) = 0;

protected:
    ~SettingsFields() = default;
};

// Set by the settings window while it exists; null otherwise. UI thread only.
void SetOpenSettingsFields(SettingsFields* fields);
SettingsFields* OpenSettingsFields();
