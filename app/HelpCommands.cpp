#include "HelpCommands.h"

#include "core/HandlerGuard.h"
#include "exchange/PinnedCertificates.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"
#include "ui/SupportMail.h"
#include "ui/TAboutBox.h"
#include "ui/TDetailsForm.h"

#include <QAction>
#include <QWidget>

HelpCommands::HelpCommands(QWidget& window, QAction& viewDetails, QAction& writeToSupport, QAction& about)
    : QObject(&window)
    , m_window(window)
    , m_aboutBox(new TAboutBox(&window))
{
    connect(&viewDetails, &QAction::triggered, this, guardedSlot([this] { TBXItem12Click(); }));
    connect(&writeToSupport, &QAction::triggered, this, guardedSlot([this] { TBXItem11Click(); }));
    connect(&about, &QAction::triggered, this, guardedSlot([this] { TBXItem8Click(); }));
    // The main window's layout creates these actions disabled; they become usable only here, once
    // their handlers are connected.
    for (QAction* action : {&viewDetails, &writeToSupport, &about})
        action->setEnabled(true);
}

void HelpCommands::TBXItem12Click()
{
    // A dialog of its own each time, gone when it closes.
    TDetailsForm form(&m_window);
    form.nickName = GetVar(QStringLiteral("NickName"));
    form.uniqueCode = GetVar(QStringLiteral("login"));
    form.password = GetVar(QStringLiteral("password"));
    form.serverCertificate = PinnedCertificates::pinned(ServerAddress());
    form.exec();
}

void HelpCommands::TBXItem11Click()
{
    writeToSupport(&m_window);
}

void HelpCommands::TBXItem8Click()
{
    m_aboutBox->exec();
}
