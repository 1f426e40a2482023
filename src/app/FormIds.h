#pragma once
// Control ids of the forms, so tests can find a control by its form name from outside.
enum MainFormId : int {
    IdButtonStart = 1001,     // 按钮启动
    IdButtonStop = 1002,      // 按钮停止
    IdButtonCloud = 1003,     // 按钮云管理
    IdButtonMirai = 1004,     // 按钮Mirai
    IdButtonVelmo = 1005,     // 按钮Velmo
    IdButtonSettings = 1006,  // 按钮设置
    IdLogBox = 1007,          // 编辑框日志
};

enum SettingsFormId : int {
    IdEditMirai = 2001,       // 编辑框Mirai
    IdEditVelmo = 2002,       // 编辑框Velmo
    IdEditWeb = 2003,         // 编辑框Web
    IdToggleAutoStart = 2004, // 选择框自动启动
    IdButtonSave = 2005,      // 按钮保存
    IdButtonCancel = 2006,    // 按钮取消
};
