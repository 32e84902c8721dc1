#include "tlslibrarystate.h"

#include <openssl/crypto.h>

void keepTlsLibraryStateUntilExit()
{
    // Only the first initialisation decides whether the exit handler is
    // installed; Qt's later ones leave this choice as it is.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}
