/*
 * Holds one row per service: its form names, how its run file is named, and which control-rule
 * inputs and outputs it uses.
 */
#include "app/ServiceControls.h"

// Row order must match the service table's indices.
const ServiceControls ServiceControlTable[ServiceCount] = {
    {L"按钮Mirai", L"显示 Mirai", L"编辑框Mirai", L"Mirai mcl", &ControlInputs::miraiAlive, &ControlInputs::miraiShown,
     &ControlOutputs::miraiDisabled, &ControlOutputs::miraiCaption},
    {L"按钮Velmo", L"显示 Velmo", L"编辑框Velmo", L"Velmo", &ControlInputs::velmoAlive, &ControlInputs::velmoShown,
     &ControlOutputs::velmoDisabled, &ControlOutputs::velmoCaption},
};
