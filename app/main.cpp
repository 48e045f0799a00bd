#include "GuardedApplication.h"
#include "OrderlyClose.h"
#include "ProgramLog.h"
#include "SignalHandling.h"
#include "StartCatalogueWindow.h"
#include "TMainForm.h"
#include "TestGeometryFile.h"
#include "core/HandlerGuard.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingsStore.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueDatabase.h"
#include "ui/MessageBoxPresenter.h"
#include "ui/ProgramIcon.h"

#include <QDebug>
#include <QMessageBox>
#include <QTimer>

namespace {

void writeHandlerLog(const QString& text)
{
    try {
        WriteLog(text);
    } catch (...) {
        qWarning().noquote() << text;
    }
}

// Settings that cannot be written stay with the program for the run; the user is told once,
// from the event loop, whichever thread wrote.
void tellUnwrittenSettings(const QString& settingsFile)
{
    QMetaObject::invokeMethod(
        qApp,
        [settingsFile] {
            writeHandlerLog(QStringLiteral("The settings file %1 cannot be written; the settings are kept "
                                           "until it can be")
                                .arg(settingsFile));
            ShowMsg(formatTxt(TextId::TxtSettingsNotWritten, settingsFile), DialogType::Warning, mbOK);
        },
        Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Reelbook"));
    // The desktop's menu entry and the windows' icon, so that the desktop shows them as one.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.reelbook"));
    QApplication::setWindowIcon(programIcon());
    // Before the first attachment, so that the engine keeps this program's handler behind its own.
    TerminationSignals sessionSignals;
    setHandlerErrorLog(&writeHandlerLog);
    CatalogueScope catalogueObjects;
    TMessagesDispatcher dispatcher;
    MessageBoxPresenter presenter;
    setMessagePresenter(&presenter);
    keepUnwrittenSettings(&tellUnwrittenSettings);

    int result = 1;
    {
        // A box of the start (a catalogue that cannot be opened, say) comes before the window can
        // close in order.
        InterruptedStart interruptedStart;
        QObject::connect(&sessionSignals, &TerminationSignals::received, &interruptedStart,
                         &InterruptedStart::interrupt);
        // No catalogue could be opened: the user chooses another way, unless the session ends.
        setStartCatalogueAsker([&interruptedStart](const QString& failed, const QString& documents) {
            return askStartCatalogue(failed, documents,
                                     [&interruptedStart] { return interruptedStart.interrupted(); });
        });
        try {
            TMainForm form(dispatcher);
            OrderlyClose closer(form);
            installTestGeometryFile(form);
            QObject::disconnect(&sessionSignals, &TerminationSignals::received, &interruptedStart,
                                &InterruptedStart::interrupt);
            QObject::connect(&sessionSignals, &TerminationSignals::received, &closer, &OrderlyClose::begin);
            // A signal that came while the window was being made (behind a message box, say).
            if (sessionSignals.lastReceived() != 0)
                closer.begin();
            if (form.started()) {
                form.show();
                if (qEnvironmentVariableIsSet("REELBOOK_EXIT_WHEN_LOADED")) {
                    // For timing a whole opening: quit once every own film is in and painted (and,
                    // asked for, once their details are in too, or the large tables have been read
                    // through as well).
                    const bool untilChecked = qEnvironmentVariableIsSet("REELBOOK_EXIT_WHEN_CHECKED");
                    const bool untilDetailed = qEnvironmentVariableIsSet("REELBOOK_EXIT_WHEN_DETAILED");
                    auto* poll = new QTimer(&form);
                    QObject::connect(
                        poll, &QTimer::timeout, &form, [&form, poll, untilChecked, untilDetailed] {
                            if (form.loadingFilms() || (untilChecked && form.checkingCatalogue()) ||
                                (untilDetailed && form.fillingDetails()))
                                return;
                            poll->stop();
                            form.repaint();
                            QCoreApplication::processEvents();
                            QCoreApplication::quit();
                        });
                    poll->start(1);
                } else if (qEnvironmentVariableIsSet("REELBOOK_EXIT_WHEN_IDLE")) {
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
            QObject::connect(&sessionSignals, &TerminationSignals::received, &interruptedStart,
                             &InterruptedStart::interrupt, Qt::UniqueConnection);
            const QString text = QString::fromUtf8(error.what());
            if (interruptedStart.interrupted())
                writeHandlerLog(text);
            else
                QMessageBox::critical(nullptr, QStringLiteral("Reelbook"), text);
        }
        setStartCatalogueAsker({});
    }
    setHandlerErrorLog({});
    setMessagePresenter(nullptr);
    return result;
}
