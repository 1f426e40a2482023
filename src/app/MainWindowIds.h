#pragma once
// Control ids of the main window's controls, so tests can find a control by its form name from
// outside.
enum MainFormId : int {
    IdButtonStart = 1001,     // 按钮启动
    IdButtonStop = 1002,      // 按钮停止
    IdButtonCloud = 1003,     // 按钮云管理
    IdButtonMirai = 1004,     // 按钮Mirai
    IdButtonVelmo = 1005,     // 按钮Velmo
    IdButtonSettings = 1006,  // 按钮设置
    IdLogBox = 1007,          // 编辑框日志
};
