#include "solvaneresources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initSolvaneImages()
{
    Q_INIT_RESOURCE(solvane_images);
}

int registerSolvaneResources()
{
    static std::once_flag once;
    std::call_once(once, initSolvaneImages);
    return 1;
}
