#include "CatalogueDatabase.h"
#include "GuardedApplication.h"
#include "MessageBoxPresenter.h"
#include "TMainForm.h"

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Reelbook"));
    CatalogueScope catalogueObjects;
    MessageBoxPresenter presenter;
    setMessagePresenter(&presenter);

    int result = 1;
    {
        TMainForm form;
        if (form.started()) {
            form.show();
            result = QApplication::exec();
        }
    }
    setMessagePresenter(nullptr);
    return result;
}
