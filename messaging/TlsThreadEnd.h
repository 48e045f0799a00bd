#pragma once

// OpenSSL keeps state for each thread that used it, and frees it as the thread ends. A thread
// that ends while the process exits races OpenSSL's own clean-up of that state (a double free).
// A thread that may have used TLS holds one of these for its whole run: it frees the state on
// the thread itself, before the thread reports that it has finished.
class TlsThreadEnd {
public:
    TlsThreadEnd() = default;
    ~TlsThreadEnd();
    TlsThreadEnd(const TlsThreadEnd&) = delete;
    TlsThreadEnd& operator=(const TlsThreadEnd&) = delete;
};
