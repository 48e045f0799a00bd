#include "StartCatalogueWindow.h"

#include "CatalogueFileDialogs.h"
#include "core/ReplaceableTexts.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

StartCatalogueAsker& installed()
{
    static StartCatalogueAsker asker;
    return asker;
}

} // namespace

void setStartCatalogueAsker(StartCatalogueAsker asker)
{
    installed() = std::move(asker);
}

const StartCatalogueAsker& startCatalogueAsker()
{
    return installed();
}

StartCatalogueWindow::StartCatalogueWindow(const QString& failedFile, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("StartCatalogueWindow"));
    setWindowTitle(QStringLiteral("Reelbook"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(formatTxt(TextId::TxtStartChoice, QDir::toNativeSeparators(failedFile)), this);
    text->setObjectName(QStringLiteral("StartCatalogueText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    m_openOther = addChoice(Txt(TextId::TxtStartOpenOther), StartCatalogueAnswer::OpenOther);
    m_createNew = addChoice(Txt(TextId::TxtStartCreateNew), StartCatalogueAnswer::CreateNew);
    m_useDefault = addChoice(Txt(TextId::TxtStartUseDefault), StartCatalogueAnswer::UseDefault);
    m_quit = addChoice(Txt(TextId::TxtStartQuit), StartCatalogueAnswer::Quit);
    // Return takes the most likely way out: another catalogue.
    m_openOther->setDefault(true);
    m_openOther->setFocus();
    setMinimumWidth(420);
}

QPushButton* StartCatalogueWindow::addChoice(const QString& text, StartCatalogueAnswer::Action action)
{
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, action] {
        m_chosen = action;
        if (action == StartCatalogueAnswer::Quit)
            reject();
        else
            accept();
    });
    return button;
}

StartCatalogueAnswer askStartCatalogue(const QString& failedFile, const QString& documentsFolder,
                                       const std::function<bool()>& stop)
{
    for (;;) {
        if (stop && stop())
            return {};
        StartCatalogueWindow window(failedFile);
        if (window.exec() != QDialog::Accepted)
            return {};
        const StartCatalogueAnswer::Action action = window.chosen();
        if (action == StartCatalogueAnswer::UseDefault)
            return {action, {}};
        // The dialogs start where the failed file is, when that folder is there.
        const QString file = action == StartCatalogueAnswer::OpenOther
                                 ? askCatalogueToOpen(nullptr, failedFile, documentsFolder)
                                 : askCatalogueToCreate(nullptr, failedFile, documentsFolder);
        if (!file.isEmpty())
            return {action, file};
    }
}
