// Layer probe: a source that uses a window of the desktop program.
#include "notificationbanner.h"

int layerProbeWindow()
{
    return NotificationBanner::kInitialSize.width();
}
