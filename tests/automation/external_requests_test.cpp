#include "automation/external_requests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace external_requests_test {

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
const char* kDenied = "没有权限执行该操作，或请求已被拒绝";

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
      // A path asks; without anyone to ask the request is refused.
      {{"pin-paths", "/"}, 5, QString::fromUtf8(kDenied)},
      // A path that is not there is refused at once, saying so.
      {{"pin-paths", "vexmora://x"}, 4, "not found: vexmora://x"},
      {{"http://example.com/status"}, 2, "invalid vexmora URL"},
      {{"vexmora://status#x"}, 2, "invalid vexmora URL"},
      {{"vexmora://smart-paste/on"}, 2, "setting URL requires enabled"},
      {{"vexmora://pin-paths?path=%FF"}, 2, "invalid URL query encoding"},
      {{"vexmora://st%0Atus"}, 2, "invalid URL route encoding"},
      {{"bogus"}, 2, "unknown command"},
      {{"capture", "--mode", "gif", "--output", "clipboard"}, 2, "capture mode only supports interactive output"},
      // The command line names the value at fault; a URL keeps the general words.
      {{"history", "settings", "--days", "0", "--max-entries", "5"}, 2, "history retention days must be 1 to 365, not 0"},
      {{"pins", "close", "123"}, 2, "not a pin identifier: 123 (IDs are 32 lowercase hexadecimal characters, or all)"},
      {{"capture", "--output", "save", "--to", "relative.png"}, 2, "Output paths must be absolute: relative.png"},
      {{"vexmora://history/settings?days=0&maxEntries=5"}, 2, "invalid action values"},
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

// A host that answers consent as told and records what was asked and performed.
struct ConsentHost {
  bool allow = true;
  std::vector<ConsentQuestion> asked;
  std::vector<ActionRequest> performed;
  AutomationHost host() {
    AutomationHost h;
    h.askConsent = [this](const ConsentQuestion& q) {
      asked.push_back(q);
      return allow;
    };
    h.perform = [this](const ActionRequest& r, const ActionRequest&) {
      performed.push_back(r);
      return 0;
    };
    return h;
  }
};

TEST(ExternalRequests, ConsentOncePerKindAndEveryTimeForAPath) {
  forgetConsentGrants();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString target = folder.path() + QStringLiteral("/sub/../c.json");
  ASSERT_TRUE(QDir().mkpath(folder.path() + QStringLiteral("/sub")));
  const QString canonicalTarget = QDir(folder.path()).canonicalPath() + QStringLiteral("/c.json");
  const struct {
    QStringList arguments;
    bool allow;
    int result;
    int asked;  // 0 none, 1 the kind question, 2 the path question
  } steps[] = {
      {{"history", "clear"}, false, 5, 1},
      {{"history", "clear"}, true, 0, 1},
      {{"history", "clear"}, false, 0, 0},  // the kind was allowed in this run
      {{"vexmora://history/clear"}, false, 0, 0},
      {{"capture", "--mode", "rect", "--output", "clipboard"}, true, 0, 1},
      {{"capture", "--mode", "rect", "--output", "pin"}, false, 5, 1},
      {{"capture", "--mode", "rect"}, false, 0, 0},
      {{"pins", "rotate", "all", "180"}, false, 0, 0},
      {{"pins", "close", "all"}, false, 5, 1},
      {{"capabilities"}, false, 0, 0},
      {{"capabilities", "--to", target}, true, 0, 2},
      {{"capabilities", "--to", target}, true, 0, 2},
      {{"capabilities", "--to", "//server/c.json"}, true, 5, 0},
      {{"status", "--to", "/dev/null"}, true, 5, 0},
      {{"ocr", "path", "/dev/zero", "--output", "text", "--to", target}, true, 5, 0},
  };
  ConsentHost recorder;
  for (const auto& step : steps) {
    recorder.allow = step.allow;
    recorder.asked.clear();
    recorder.performed.clear();
    const QString what = step.arguments.join(' ');
    EXPECT_EQ(handleExternalArguments(step.arguments, recorder.host()), step.result) << what.toStdString();
    ASSERT_EQ(recorder.asked.size(), step.asked ? 1u : 0u) << what.toStdString();
    if (step.asked) {
      EXPECT_EQ(recorder.asked[0].message, QString::fromUtf8(kConsentMessage));
      EXPECT_EQ(recorder.asked[0].informativeText,
                QString::fromUtf8(step.asked == 2 ? kConsentPathText : kConsentKindText));
      EXPECT_EQ(recorder.asked[0].paths, step.asked == 2 ? canonicalTarget : QString()) << what.toStdString();
    }
    EXPECT_EQ(recorder.performed.size(), step.result == 0 ? 1u : 0u) << what.toStdString();
    if (step.asked == 2 && !recorder.performed.empty()) {
      EXPECT_EQ(QString::fromStdString(recorder.performed[0].targetPath), canonicalTarget);
    }
  }
  // A missing input is refused at once, as not found: nobody is asked.
  recorder.allow = true;
  recorder.asked.clear();
  EXPECT_EQ(handleExternalArguments({"ocr", "path", folder.path() + "/none.png"}, recorder.host()), 4);
  EXPECT_EQ(recorder.asked.size(), 0u);
  forgetConsentGrants();
}

// A crafted name never makes the question show another path than the one
// asked for: what would break the line, turn the text around or hide a part
// shows as an escape, one path a line, while the request still acts on the
// path as it was given; a refusal's message names it the same way.
TEST(ExternalRequests, TheConsentQuestionShowsControlCharactersOfAPathAsEscapes) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString base = QDir(folder.path()).canonicalPath();
  const struct {
    QString name;
    QString shown;
  } cases[] = {
      {QStringLiteral("out\nnl.json"), QStringLiteral("out\\nnl.json")},
      {QStringLiteral("a\tb\rc.json"), QStringLiteral("a\\tb\\rc.json")},
      {QStringLiteral("\x1b[31mred.json"), QStringLiteral("\\x1b[31mred.json")},
      {QStringLiteral("report\u202Enosj.txt"), QStringLiteral("report\\u202enosj.txt")},
      {QStringLiteral("a\u2028b\u2066c\u200Bd.json"), QStringLiteral("a\\u2028b\\u2066c\\u200bd.json")},
      {QStringLiteral("back\\slash.json"), QStringLiteral("back\\\\slash.json")},
      {QStringLiteral("截图.json"), QStringLiteral("截图.json")},
  };
  ConsentHost recorder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    const QString target = base + QLatin1Char('/') + c.name;
    // A file of that name to read, and a new one of it to write.
    const QString input = base + QStringLiteral("/in-") + c.name;
    {
      QFile file(input);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
      QStringList arguments;
      QString shownPaths;
      QString actedOn;
    } requests[] = {
        {{"capabilities", "--to", target}, base + QLatin1Char('/') + c.shown, target},
        {{"pin-paths", input, input}, (base + QStringLiteral("/in-") + c.shown + QLatin1Char('\n')).repeated(2).chopped(1),
         input},
    };
    for (const auto& request : requests) {
      recorder.asked.clear();
      recorder.performed.clear();
      EXPECT_EQ(handleExternalArguments(request.arguments, recorder.host()), 0);
      ASSERT_EQ(recorder.asked.size(), 1u);
      EXPECT_EQ(recorder.asked[0].paths, request.shownPaths);
      ASSERT_EQ(recorder.performed.size(), 1u);
      const ActionRequest& performed = recorder.performed[0];
      EXPECT_EQ(QString::fromStdString(performed.targetPath.empty() ? performed.paths.at(0) : performed.targetPath),
                request.actedOn);
    }
    // A refusal names the path the same way.
    RecordingHost refusals;
    const QString missing = base + QStringLiteral("/none-") + c.name;
    EXPECT_EQ(handleExternalArguments({"ocr", "path", missing}, refusals.host()), 4);
    ASSERT_EQ(refusals.shown.size(), 1u);
    EXPECT_TRUE(refusals.shown[0].endsWith(base + QStringLiteral("/none-") + c.shown)) << refusals.shown[0].toStdString();
  }
  forgetConsentGrants();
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

}  // namespace external_requests_test
