// The exec floor: the least that a launcher which becomes its program can
// do. It replaces itself with argv[1], giving it argv[1..]; the status and
// the process are then the program's. Built with the launchers' compiler
// and options, like the floor spawner.
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 127;
    execv(argv[1], argv + 1);
    return 127;
}
