#include "ServerAddressCommand.h"

#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "exchange/TGetServerStatus.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/ServerAddress.h"
#include "ui/ServerAddressDialog.h"

bool askServerAddress(QWidget* parent, TMessagesDispatcher* dispatcher)
{
    QString text = ServerAddress();
    for (;;) {
        ServerAddressDialog dialog(dispatcher ? &dispatcher->status() : nullptr, parent);
        if (dispatcher)
            QObject::connect(&dialog, &ServerAddressDialog::certificateAccepted, dispatcher,
                             [dispatcher] { dispatcher->resumeSoon(); });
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
