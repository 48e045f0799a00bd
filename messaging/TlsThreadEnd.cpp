#include "TlsThreadEnd.h"

#include <openssl/crypto.h>

TlsThreadEnd::~TlsThreadEnd()
{
    OPENSSL_thread_stop();
}
