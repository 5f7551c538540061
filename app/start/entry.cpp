#include "start/entry.h"

#include "start/brand_start.h"
#include "start/root.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

namespace kwantel {

QLocale toolkitLocale(AppLanguage language) {
    // Each language as written in the Netherlands where the data has it;
    // Arabic as written in Morocco: western digits and a week that starts on
    // Monday, like the Dutch calendar.
    QLocale locale;
    switch (language) {
    case AppLanguage::nl:
        locale = QLocale(QLocale::Dutch, QLocale::Netherlands);
        break;
    case AppLanguage::en:
        locale = QLocale(QLocale::English, QLocale::Netherlands);
        break;
    case AppLanguage::ar:
        locale = QLocale(QLocale::Arabic, QLocale::Morocco);
        break;
    }
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

namespace {

// The toolkit's own translations (file dialogs, standard buttons, context
// menus) for the language, when they are installed.
void useToolkitTranslation(AppLanguage language) {
    static QTranslator* current = nullptr;
    if (!qApp)
        return;
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
        current = nullptr;
    }
    if (language == AppLanguage::en)
        return;
    auto* translator = new QTranslator;
    if (translator->load(QLocale(toolkitLocale(language).language()), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        current = translator;
    } else {
        delete translator;
    }
}

void applyToolkitLocale(AppLanguage language) {
    const QLocale locale = toolkitLocale(language);
    QLocale::setDefault(locale);
    useToolkitTranslation(language);
    // Widgets that already exist take the new locale too (a calendar that
    // is open while the language changes).
    if (qobject_cast<QApplication*>(qApp))
        for (QWidget* window : QApplication::topLevelWidgets())
            window->setLocale(locale);
}

} // namespace

void followToolkitLocale() {
    static bool following = false;
    applyToolkitLocale(l10n::current());
    if (following)
        return;
    following = true;
    QObject::connect(&l10n::appLanguage(), &l10n::LanguageNotifier::changed, &l10n::appLanguage(),
                     [](AppLanguage language) { applyToolkitLocale(language); });
}

void runEntry(QMainWindow& window) {
    // The splash mark is decoded on a worker while the window comes up; the
    // splash paints its colour from the first frame and the mark as soon as
    // it is there. Nothing holds the first frame back.
    brand::Mark::instance().start();
    window.setCentralWidget(new Kwantel);
}

} // namespace kwantel
