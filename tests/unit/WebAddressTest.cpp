// One rule for the cloud address: what the settings window accepts is what 云管理 opens.
#include <gtest/gtest.h>

#include <string>

#include "config/PathChecks.h"

TEST(WebAddress, HttpOrHttpsInAnyCaseThenAHost) {
    const struct {
        const wchar_t* address;
        bool web;
    } cases[] = {
        {L"http://127.0.0.1:5700/", true},
        {L"HTTPS://example.org", true},
        {L"hTTp://EXAMPLE.COM/", true},
        {L"https://a", true},
        {L"http://localhost:5700", true},
        {L"http://host:/", true},  // an empty port is the scheme's own
        {L"http://user:secret@host/page?x=1#top", true},
        {L"http://[::1]:8080/", true},
        {L"http://y/AutoVelmo=1[Other]", true},
        {L"http://\u4E91\u7BA1\u7406.cn/", true},
        // No host.
        {L"http://", false},
        {L"https://", false},
        {L"http:///path", false},
        {L"http://?q", false},
        {L"http://#top", false},
        {L"http://user@/", false},
        {L"http://:5700/", false},
        {L"http://[]/", false},
        {L"http://[::1/", false},
        // Not http:// or https://.
        {L"http:calc.exe", false},
        {L"httpcalc.exe", false},
        {L"http:/x", false},
        {L"hTtP", false},
        {L"htt", false},
        {L"https:\\\\host", false},
        {L"ftp://host/", false},
        {L"file:///C:/x", false},
        {L"C:\\Windows\\notepad.exe", false},
        {L"www.http.cn", false},
        {L" http://host/", false},
        {L"", false},
        // What a browser would not take as one address.
        {L"http://host/a b", false},
        {L"http://ho st/", false},
        {L"http://host/\t", false},
        {L"http://host:80x/", false},
        // What the shell or a browser's command line would take as syntax: a quote ends the
        // address the browser is given in quotes, the others are the interpreter's.
        {L"http://x\"&notepad", false},
        {L"http://x/\"", false},
        {L"http://x/<b>", false},
        {L"http://x/a>b", false},
        {L"http://x/^", false},
        {L"http://x/`calc`", false},
        {L"http://x/\x01", false},
        {L"http://x/\x1F", false},
        {L"http://x/\x7F", false},
        {L"http://x/\x85", false},
        {L"http://x/\x9F", false},
        // Chinese text anywhere in the address stays allowed.
        {L"http://x/\u65E5\u5FD7/\u4E91\u7BA1\u7406?\u540D=\u503C", true},
        {L"http://x/%22", true},  // escaped, a quote is text
    };
    for (const auto& c : cases) {
        std::wstring a = c.address;
        EXPECT_EQ(IsWebAddress(a), c.web) << testing::PrintToString(a);
    }
}
