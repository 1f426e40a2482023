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
    };
    for (const auto& c : cases) {
        std::wstring a = c.address;
        EXPECT_EQ(IsWebAddress(a), c.web) << testing::PrintToString(a);
    }
}
