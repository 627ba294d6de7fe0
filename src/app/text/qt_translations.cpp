#include "app/text/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vex::app {

bool applyQtTranslations(bool english) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return true;
  static QTranslator* chinese = nullptr;
  if (english) {
    if (chinese) {
      QCoreApplication::removeTranslator(chinese);
      delete chinese;
      chinese = nullptr;
    }
    return true;
  }
  if (chinese) return true;
  auto* translator = new QTranslator(app);
  // "qt_zh_CN" is Qt's catalogue of catalogues: it pulls in qtbase's texts.
  if (!translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  chinese = translator;
  return true;
}

}  // namespace vex::app
