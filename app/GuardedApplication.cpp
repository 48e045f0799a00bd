#include "GuardedApplication.h"

#include "CatalogueError.h"

#include <QMessageBox>

namespace {

void showUncaught(const QString& message)
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Reelbook"), message);
}

} // namespace

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const CatalogueError& error) {
        showUncaught(error.message());
    } catch (const std::exception& error) {
        showUncaught(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
