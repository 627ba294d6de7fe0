#include "automation/external_requests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <optional>

using namespace vex::automation;

namespace {

// Records what the shell would show, and how deep in external requests the
// message was shown.
struct RecordingHost {
  std::vector<QString> shown;
  std::vector<int> depthWhenShown;
  AutomationHost host() {
    AutomationHost h;
    h.showFeedbackMessage = [this](const QString& text) {
      shown.push_back(text);
      depthWhenShown.push_back(externalRequestDepth());
    };
    return h;
  }
};

const char* kUnsupported = "当前平台不支持该自动化操作";

struct Case {
  QStringList arguments;
  int result;
  std::optional<QString> message;  // none: nothing is shown
};

TEST(ExternalRequests, RoutingResultsAndMessages) {
  QStringList tooMany(273, QStringLiteral("/tmp/a"));
  tooMany[0] = QStringLiteral("pin-paths");
  const Case cases[] = {
      {{}, 2, std::nullopt},
      {{"status"}, 6, QString::fromUtf8(kUnsupported)},
      {{"help"}, 6, QString::fromUtf8(kUnsupported)},
      {{"pins", "opacity", "ALL", "50"}, 6, QString::fromUtf8(kUnsupported)},
      {{"vexmora://status"}, 6, QString::fromUtf8(kUnsupported)},
      {{"--url", "VEXMORA://Status"}, 6, QString::fromUtf8(kUnsupported)},
      {{"vexmora://help"}, 6, QString::fromUtf8(kUnsupported)},
      // Only exactly "--url" (and exactly two arguments) marks a URL.
      {{"--URL", "vexmora://status"}, 2, "unknown command"},
      {{"--url", "vexmora://status", "x"}, 2, "unknown command"},
      {{"pin-paths", "vexmora://x"}, 6, QString::fromUtf8(kUnsupported)},
      {{"http://example.com/status"}, 2, "invalid vexmora URL"},
      {{"vexmora://status#x"}, 2, "invalid vexmora URL"},
      {{"vexmora://smart-paste/on"}, 2, "setting URL requires enabled"},
      {{"vexmora://pin-paths?path=%FF"}, 2, "invalid URL query encoding"},
      {{"vexmora://st%0Atus"}, 2, "invalid URL route encoding"},
      {{"bogus"}, 2, "unknown command"},
      {{"capture", "--mode", "gif", "--output", "clipboard"}, 2, "capture mode only supports interactive output"},
      {{"history", "settings", "--days", "0", "--max-entries", "5"}, 2, "invalid action values"},
      {tooMany, 2, "too many arguments"},
  };
  for (const Case& c : cases) {
    RecordingHost recorder;
    EXPECT_EQ(handleExternalArguments(c.arguments, recorder.host()), c.result) << c.arguments.join(' ').toStdString();
    if (c.message) {
      ASSERT_EQ(recorder.shown.size(), 1u) << c.arguments.join(' ').toStdString();
      EXPECT_EQ(recorder.shown[0], *c.message);
      // A command-line request counts as external while it runs.
      EXPECT_EQ(recorder.depthWhenShown[0], 1);
    } else {
      EXPECT_TRUE(recorder.shown.empty());
    }
    EXPECT_EQ(externalRequestDepth(), 0);
  }
}

TEST(ExternalRequests, OutcomeHandling) {
  RecordingHost recorder;
  EXPECT_EQ(handleActionOutcome(ActionOutcome{}, recorder.host()), 2);
  EXPECT_TRUE(recorder.shown.empty());

  ActionOutcome error;
  error.kind = OutcomeKind::Error;
  EXPECT_EQ(handleActionOutcome(error, recorder.host()), 2);
  ASSERT_EQ(recorder.shown.size(), 1u);
  EXPECT_EQ(recorder.shown[0], QStringLiteral("命令或 URL Scheme 参数无效"));

  // A request built without a parser is validated again before it runs.
  ActionOutcome forged;
  forged.kind = OutcomeKind::Action;
  forged.request.action = 24;
  forged.request.targetPath = "relative.json";
  EXPECT_EQ(handleActionOutcome(forged, recorder.host()), 2);
  ASSERT_EQ(recorder.shown.size(), 2u);
  EXPECT_EQ(recorder.shown[1], QStringLiteral("自动化请求参数无效"));
  EXPECT_EQ(executeAction(forged.request, recorder.host()), 2);

  forged.request.targetPath = "/tmp/status.json";
  EXPECT_EQ(executeAction(forged.request, recorder.host()), 6);
}

TEST(ExternalRequests, InputPathsBecomeAbsoluteAgainstTheWorkingFolder) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  const QString here = QDir::currentPath();
  const QStringList out = absolutizeInputPaths({"pin-paths", "a.png", "/b.png", QString::fromUtf8("图.png")});
  const QStringList url = absolutizeInputPaths({"vexmora://ocr/path?path=x.png&output=text&to=/o.txt"});
  QDir::setCurrent(previous);
  EXPECT_EQ(out, (QStringList{"pin-paths", here + "/a.png", "/b.png", here + QString::fromUtf8("/图.png")}));
  EXPECT_TRUE(url[0].startsWith("vexmora://ocr/path?path=%2F")) << url[0].toStdString();
  EXPECT_TRUE(url[0].endsWith("x.png&output=text&to=/o.txt")) << url[0].toStdString();
}

}  // namespace
