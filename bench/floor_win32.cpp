// The floor spawner: the least that any launcher of this design can do.
// It starts argv[1] with argv[1..] through _spawnv, waits, and ends with the
// program's status. Built with the launchers' compiler and options, so the
// difference to a launcher is the launcher's own work and nothing else.
#include <process.h>

// As in the launchers: the arguments arrive as typed.
extern "C" {
int _dowildcard = 0;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 127;
    int status = (int)_spawnv(_P_WAIT, argv[1], (const char *const *)(argv + 1));
    return status == -1 ? 127 : status;
}
