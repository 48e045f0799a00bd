#include "SupportMail.h"

#include "TAboutBox.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

void writeToSupport(QWidget* parent)
{
    if (QDesktopServices::openUrl(TAboutBox::supportMailLink()))
        return;
    const QString address = TAboutBox::supportAddress();
    QMessageBox box(QMessageBox::Information, Txt(TextId::TxtInformationCaption),
                    expandLineBreaks(formatTxt(TextId::TxtNoMailProgram, address)), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("NoMailProgramBox"));
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton* copy = box.addButton(Txt(TextId::TxtCopySupportAddress), QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("CopyAddress"));
    // A button of the box closes it; the address is copied first.
    QObject::connect(copy, &QPushButton::clicked, &box,
                     [address] { QGuiApplication::clipboard()->setText(address); });
    box.exec();
}
