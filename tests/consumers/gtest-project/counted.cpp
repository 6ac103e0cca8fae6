// The DLL that the tests need, which only the launcher finds.
#ifdef _WIN32
#define COUNTED_API __declspec(dllexport)
#else
#define COUNTED_API
#endif

COUNTED_API int counted(int n)
{
    return n + 1;
}
