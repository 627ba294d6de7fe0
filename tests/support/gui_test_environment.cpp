// Fonts and image plugins need a QGuiApplication (offscreen platform in tests).
#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {
class GuiEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (!QGuiApplication::instance()) app_ = new QGuiApplication(argc_, argv_);
  }
 private:
  int argc_ = 1;
  char name_[16] = "annotation_test";
  char* argv_[2] = {name_, nullptr};
  QGuiApplication* app_ = nullptr;
};
testing::Environment* const kGuiEnvironment = testing::AddGlobalTestEnvironment(new GuiEnvironment);
}  // namespace
