#pragma once
// Control ids of the settings window's controls, so tests can find a control by its form name
// from outside.
enum SettingsFormId : int {
    IdEditMirai = 2001,       // 编辑框Mirai
    IdEditVelmo = 2002,       // 编辑框Velmo
    IdEditWeb = 2003,         // 编辑框Web
    IdToggleAutoStart = 2004, // 选择框自动启动
    IdButtonSave = 2005,      // 按钮保存
    IdButtonCancel = 2006,    // 按钮取消
};
