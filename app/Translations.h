#pragma once

#include <QLocale>
#include <QString>

#include <memory>

class QTranslator;

// Qt's own texts (the standard buttons, the file dialog, the context menus of edits) in the
// language in use, from the translations that come with Qt. Loading again replaces the
// language, so a switch of language at run time calls load once more.
class QtTranslations {
public:
    QtTranslations();
    ~QtTranslations();

    // Installs Qt's translation for `locale`; false when Qt has none, and Qt's texts are then
    // its English ones.
    bool load(const QLocale& locale);
    // The folder Qt's translations are read from.
    static QString folder();

private:
    std::unique_ptr<QTranslator> m_translator;
};
