// The log line's pure parts: levels, labels, colours, the line text and the character format.
#include <cwchar>

#include "log/Log.h"

namespace {
struct LevelLook {
    const wchar_t* label;
    COLORREF color;
};
// Light colours, since the box is dark.
constexpr LevelLook kLevels[] = {
    {L"提示", 0xFFFF64},  // light cyan
    {L"成功", 0x32FF78},  // light green
    {L"警告", 0x64FFFF},  // light yellow
    {L"错误", 0xB496FF},  // pink
};
}  // namespace

int ClampLogLevel(int level) {
    if (level < LogInfo) return LogInfo;
    if (level > LogError) return LogError;
    return level;
}

COLORREF LogLevelColor(int level) { return kLevels[ClampLogLevel(level) - 1].color; }

const wchar_t* LogLevelLabel(int level) { return kLevels[ClampLogLevel(level) - 1].label; }

std::wstring FormatLogLine(std::wstring_view text, int level, const SYSTEMTIME& localTime) {
    wchar_t stamp[16];
    swprintf(stamp, sizeof stamp / sizeof stamp[0], L"%02u:%02u:%02u", localTime.wHour % 100u,
             localTime.wMinute % 100u, localTime.wSecond % 100u);
    std::wstring line = L"[";
    line += LogLevelLabel(level);
    line += L"] ";
    line += stamp;
    line += L"  ";
    line += text;
    return line;
}

CHARFORMAT2W ToCharFormat(const LogCharFormat& format) {
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_SIZE |
                CFM_COLOR | CFM_FACE | CFM_OFFSET;
    format.Face.copy(cf.szFaceName, LF_FACESIZE - 1);
    cf.yHeight = format.Size * 20;  // twips
    // Plain text on the baseline, whatever the text before it had.
    cf.yOffset = 0;
    cf.dwEffects = 0;
    if (format.Color == LogAutoColor) {
        cf.dwEffects = CFE_AUTOCOLOR;
    } else {
        cf.crTextColor = format.Color;
    }
    return cf;
}
