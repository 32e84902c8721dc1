#include "keypadimages.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initKeypadImages()
{
    Q_INIT_RESOURCE(keypadimages);
}

int registerKeypadImageResources()
{
    static std::once_flag once;
    std::call_once(once, initKeypadImages);
    return 1;
}
