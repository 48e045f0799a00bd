#pragma once

class QWidget;
class TMessagesDispatcher;

// File > Catalogue Server...: asks for the server's address (host:port), shows the current one
// and the certificate trusted for it, and stores it in the settings and for the next exchange
// once it is one the program can reach; a wrong address is explained and asked for again.
// With `dispatcher`, a certificate its exchanges refused can be reviewed and trusted there,
// which lets them resume at once. Returns true when an address was stored.
bool askServerAddress(QWidget* parent, TMessagesDispatcher* dispatcher = nullptr);
