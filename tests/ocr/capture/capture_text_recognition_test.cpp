#include "ocr/capture/capture_text_recognition.h"

#include <gtest/gtest.h>

#include "translation/translation_result.h"

namespace capture_text_recognition_test {

using namespace vex::ocr;

namespace {

TEST(CaptureTextRecognition, RunnerPixelBoxesLandInViewPoints) {
  // A selection at (100, 50) in view points; the runner saw its image at 1 and 2 pixels per point.
  const OcrBox selection{100, 50, 300, 120};
  OcrTextItem word{"word", " ", std::nullopt, {40, 20, 60, 24}};
  struct Case {
    double pixelsPerPoint;
    OcrBox expected;
  } cases[] = {{1, {140, 70, 60, 24}}, {2, {120, 60, 30, 12}}, {0, {140, 70, 60, 24}}};
  for (const Case& c : cases) {
    auto placed = placeRunnerItemsInView({word}, selection, c.pixelsPerPoint);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].box.x, c.expected.x) << c.pixelsPerPoint;
    EXPECT_EQ(placed[0].box.y, c.expected.y);
    EXPECT_EQ(placed[0].box.width, c.expected.width);
    EXPECT_EQ(placed[0].box.height, c.expected.height);
    EXPECT_EQ(placed[0].text, "word");
    EXPECT_EQ(placed[0].separator, " ");
    EXPECT_EQ(placed[0].line, 0) << "a missing line counts as 0";
  }
  // On a 2x screen the point under the word's centre selects it.
  auto placed = placeRunnerItemsInView({word}, selection, 2);
  EXPECT_EQ(ocrItemIndexAtPoint(placed, 135, 66), 0u);
}

TEST(CaptureTextRecognition, TranslationFailuresByStatus) {
  struct Case {
    int status;
    const char* message;
  } cases[] = {{4, "翻译凭据无效，请在设置中检查 API 凭据。"},
               {5, "翻译请求过于频繁，请稍后重试。"},
               {1, "暂时无法翻译，请稍后重试。"},
               {3, "暂时无法翻译，请稍后重试。"},
               {6, "暂时无法翻译，请稍后重试。"}};
  for (const Case& c : cases) EXPECT_STREQ(vex::translation::translationFailureMessage(c.status), c.message) << c.status;
  // Credentials never entered have a text of their own; rejected ones keep theirs.
  vex::translation::VexmoraTranslationResult missing = vex::translation::makeTranslationFailure(4);
  missing.credentialsMissing = true;
  EXPECT_STREQ(vex::translation::translationFailureMessage(missing), "尚未填写翻译凭据，请在设置中填写 API 凭据。");
  EXPECT_STREQ(vex::translation::translationFailureMessage(vex::translation::makeTranslationFailure(4)),
               "翻译凭据无效，请在设置中检查 API 凭据。");
  // A build without the maker's service says so and what the user can do instead.
  missing.serviceMissing = true;
  EXPECT_STREQ(vex::translation::translationFailureMessage(missing),
               "此版本未配置 Vexmora 官方翻译服务。请在设置的“翻译”页选择腾讯云或网易有道，并填写其 API 凭据。");
}

}  // namespace

}  // namespace capture_text_recognition_test
