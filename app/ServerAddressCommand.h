#pragma once

class QWidget;

// File > Catalogue Server...: asks for the server's address (host:port), shows the current one,
// and stores it in the settings and for the next exchange once it is one the program can
// reach; a wrong address is explained and asked for again. Returns true when one was stored.
bool askServerAddress(QWidget* parent);
