#include "app/text/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace vex::app {

namespace {

// Texts of Qt's file dialog that Qt's Chinese catalogue leaves out (the type
// column's "Folder" among them), so that no English word shows in a Chinese
// save dialog.
class MissingQtChineseTexts final : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0) return {};
    static const struct {
      const char* english;
      const char* chinese;
    } rows[] = {{"Folder", "文件夹"}, {"File", "文件"}, {"Drive", "驱动器"}, {"%1 File", "%1 文件"},
                {"Alias", "替身"},    {"Shortcut", "快捷方式"}};
    for (const auto& row : rows)
      if (std::strcmp(sourceText, row.english) == 0) return QString::fromUtf8(row.chinese);
    return {};
  }
  bool isEmpty() const override { return false; }
};

}  // namespace

bool applyQtTranslations(bool english) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return true;
  static QTranslator* chinese = nullptr;
  static QTranslator* missing = nullptr;
  if (english) {
    for (QTranslator** translator : {&chinese, &missing}) {
      if (!*translator) continue;
      QCoreApplication::removeTranslator(*translator);
      delete *translator;
      *translator = nullptr;
    }
    return true;
  }
  if (chinese) return true;
  if (!missing) {
    missing = new MissingQtChineseTexts(app);
    QCoreApplication::installTranslator(missing);
  }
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
