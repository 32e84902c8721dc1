#include "pickerimages.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initPickerImages()
{
    Q_INIT_RESOURCE(pickerimages);
}

int registerPickerImageResources()
{
    static std::once_flag once;
    std::call_once(once, initPickerImages);
    return 1;
}
