#pragma once

class QWidget;

// Hands the support mail link to the desktop's mail program. When the desktop has none to take
// it, a box over `parent` says so and shows the support address, with a button that copies it.
void writeToSupport(QWidget* parent);
