#include "ServerAddressCommand.h"

#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "exchange/TGetServerStatus.h"
#include "store/ServerAddress.h"

#include <QInputDialog>

bool askServerAddress(QWidget* parent)
{
    QString text = ServerAddress();
    for (;;) {
        QInputDialog dialog(parent);
        dialog.setObjectName(QStringLiteral("ServerAddressDialog"));
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setWindowTitle(Txt(TextId::TxtServerAddressCaption));
        dialog.setLabelText(Txt(TextId::TxtServerAddressPrompt));
        dialog.setTextValue(text);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        text = dialog.textValue().trimmed();
        if (isUsableServerAddress(text))
            break;
        ShowMsg(formatTxt(TextId::ErrServerAddress, text), DialogType::Error, mbOK);
    }
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::server, text, rtString);
    setServerAddress(text);
    return true;
}
