// The Windows platform layer's own calls where a test can reach them from
// inside one process.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <string>

namespace {

std::string utf8_of(const std::wstring &w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), (int)w.size(), NULL, 0, NULL, NULL);
    std::string s((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), (int)w.size(), &s[0], n, NULL, NULL);
    return s;
}

// The current directory of any length: a process may stand in one longer
// than MAX_PATH, which a fixed buffer would turn into "no directory".
TEST(PlatformWin32, CurrentDirectoryOfAnyLength)
{
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(n, 0u);
    std::wstring dir(temp, n);
    dir += L"sk-cwd-\u00fc" + std::to_wstring(GetCurrentProcessId());
    const std::wstring top = dir;
    ASSERT_TRUE(CreateDirectoryW(top.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS);
    for (int i = 0; i < 5; i++) {
        dir += L"\\" + std::wstring(70, (wchar_t)(L'a' + i)) + L"\u03a9";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + dir).c_str(), NULL) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
    }
    ASSERT_GT(dir.size(), 300u);

    wchar_t saved[MAX_PATH + 1];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH + 1, saved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(dir.c_str()));
    char *got = sk_os_getcwd();
    SetCurrentDirectoryW(saved);
    ASSERT_NE(got, nullptr) << "errno " << errno;
    EXPECT_EQ(std::string(got), utf8_of(dir));
    free(got);

    for (std::wstring d = dir; d.size() > top.size(); d.resize(d.rfind(L'\\')))
        RemoveDirectoryW((L"\\\\?\\" + d).c_str());
    RemoveDirectoryW(top.c_str());
}

} // namespace
