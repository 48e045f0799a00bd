#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

// Keys the way a keyboard delivers them: to the widget that has the focus, or to the open
// popup's, with the shortcut override first, pressed and then released.
namespace KeyboardInput {

inline QWidget* target()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

inline void deliver(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWidget* widget = target();
    if (!widget)
        return;
    if (type == QEvent::KeyPress) {
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
        QApplication::sendEvent(widget, &override);
    }
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
}

// A key with its modifiers, as QTest spells it (modifier keys pressed first, released last).
// False when no widget has the focus.
inline bool sendKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!target())
        return false;
    if (key == Qt::Key_AltGr || key == Qt::Key_Menu) { // keys QTest cannot spell
        deliver(QEvent::KeyPress, key, modifiers, {});
        deliver(QEvent::KeyRelease, key, modifiers, {});
        return true;
    }
    QTest::keyPress(target(), key, modifiers);
    // The press may have moved the focus (an editor closed, a popup opened).
    if (QWidget* widget = target())
        QTest::keyRelease(widget, key, modifiers);
    return true;
}

// Types a text key by key, capitals with Shift held; characters beyond ASCII go as the text
// of an unknown key.
inline void type(const QString& text)
{
    for (const QChar c : text) {
        const bool shifted = c.isUpper();
        if (c.unicode() < 0x80 && c.isPrint()) {
            const char ascii = static_cast<char>(c.unicode());
            if (QWidget* widget = target())
                QTest::keyPress(widget, ascii, shifted ? Qt::ShiftModifier : Qt::NoModifier);
            if (QWidget* widget = target())
                QTest::keyRelease(widget, ascii, shifted ? Qt::ShiftModifier : Qt::NoModifier);
            continue;
        }
        const Qt::KeyboardModifiers modifiers = shifted ? Qt::ShiftModifier : Qt::NoModifier;
        if (shifted)
            deliver(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, {});
        deliver(QEvent::KeyPress, Qt::Key_unknown, modifiers, QString(c));
        deliver(QEvent::KeyRelease, Qt::Key_unknown, modifiers, QString(c));
        if (shifted)
            deliver(QEvent::KeyRelease, Qt::Key_Shift, modifiers, {});
    }
}

} // namespace KeyboardInput
