#include "CatalogueDatabase.h"
#include "GuardedApplication.h"
#include "MessageBoxPresenter.h"
#include "TMainForm.h"
#include "TMessagesDispatcher.h"

#include <QMessageBox>
#include <QTimer>

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Reelbook"));
    CatalogueScope catalogueObjects;
    TMessagesDispatcher dispatcher;
    MessageBoxPresenter presenter;
    setMessagePresenter(&presenter);

    int result = 1;
    try {
        TMainForm form(dispatcher);
        if (form.started()) {
            form.show();
            if (qEnvironmentVariableIsSet("REELBOOK_EXIT_WHEN_IDLE")) {
                // For timing the start: quit once the window has painted and the queue is empty.
                QTimer::singleShot(0, &form, [&form] {
                    form.repaint();
                    QCoreApplication::processEvents();
                    QCoreApplication::quit();
                });
            }
            result = QApplication::exec();
        }
    } catch (const std::exception& error) {
        // Start-up itself failed (a setting that cannot be written, say): say why and end.
        QMessageBox::critical(nullptr, QStringLiteral("Reelbook"), QString::fromUtf8(error.what()));
    }
    setMessagePresenter(nullptr);
    return result;
}
