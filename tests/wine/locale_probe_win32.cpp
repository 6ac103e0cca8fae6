// Prints what a program sees of the locale under wine: each variable of
// its environment that names one (LANG, LC_*), WINEDLLOVERRIDES, what
// std::locale("") makes, and its first argument's UTF-16 units, so that
// a name beyond ASCII shows whether wine read it by a UTF-8 character set.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <locale>

static bool names_locale(const wchar_t *entry) {
  return _wcsnicmp(entry, L"LC_", 3) == 0 || _wcsnicmp(entry, L"LANG=", 5) == 0 ||
         _wcsnicmp(entry, L"WINEDLLOVERRIDES=", 17) == 0;
}

int wmain(int argc, wchar_t **argv) {
  wchar_t *block = GetEnvironmentStringsW();
  for (wchar_t *entry = block; *entry; entry += wcslen(entry) + 1) {
    if (!names_locale(entry)) continue;
    char text[1024];
    WideCharToMultiByte(CP_UTF8, 0, entry, -1, text, sizeof text, nullptr, nullptr);
    std::printf("env %s\n", text);
  }
  FreeEnvironmentStringsW(block);
  try {
    std::locale named("");
    std::printf("locale %s\n", named.name().c_str());
  } catch (const std::exception &error) {
    std::printf("locale refused: %s\n", error.what());
  }
  if (argc > 1) {
    std::printf("arg");
    for (const wchar_t *c = argv[1]; *c; ++c) std::printf(" %04x", static_cast<unsigned>(*c));
    std::printf("\n");
  }
  return 0;
}
