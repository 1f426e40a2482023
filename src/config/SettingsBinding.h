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

// Set by the settings window while it exists, on the UI thread; null otherwise. The fields are
// controls of the UI thread: on any other thread OpenSettingsFields gives null, so a load or save
// there (the start-up worker's) works on the file and the settings in memory alone.
void SetOpenSettingsFields(SettingsFields* fields);
SettingsFields* OpenSettingsFields();
