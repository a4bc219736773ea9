// A process of the lock tests' own: takes the named lock and ends through exit() with its
// handle still open, as a game that an exit() inside a library ends. Exit status 0 when
// it held the lock.
//   lock_holder <lock name>
#include <cstdlib>

#include "platform/win32.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    CreateMutexA(nullptr, TRUE, argv[1]);
    std::exit(GetLastError() == ERROR_SUCCESS ? 0 : 1);
}
