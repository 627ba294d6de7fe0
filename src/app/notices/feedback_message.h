#pragma once
// The short message every command uses for a quick result ("贴图失败", "已复制"...):
// a small dark panel centred on a screen, never taking the focus, closing
// itself after 1.5 s. Only one is shown at a time; a newer one replaces it.
//
// A notice of lost or recovered work (a damaged file kept aside, pins brought
// back) uses the same panel in a lasting form: it stays until it can be read
// (its time counted from when it first shows on the screen, from its text's
// length) or until clicked away, grows to hold its whole text, and is never
// lost to a quick message: one that comes meanwhile shows first and the
// notice comes back after it; notices that come meanwhile wait their turn.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>

#include "app/notices/notice_timing.h"

class QScreen;

namespace vex::app {

class FeedbackMessageWindow final : public QWidget {
 public:
  static constexpr int kWidth = 240;
  static constexpr int kHeight = 48;
  static constexpr int kCornerRadius = 10;
  // The widest a lasting notice grows (less on a narrower screen).
  static constexpr int kLastingMaxWidth = 420;
  static constexpr int kTextMargin = 12;
  static constexpr int kTextTop = 8;

  // availableWidth: the width of the screen's visible area (0: unknown).
  explicit FeedbackMessageWindow(const QString& text, NoticeKind kind = NoticeKind::Feedback, int availableWidth = 0);
  NoticeKind kind() const { return kind_; }
  // The lines shown: for a quick message one or two (the second elided at its
  // end when the text is longer); for a lasting notice every line of the text.
  const QStringList& lines() const { return lines_; }
  static QStringList layoutLines(const QString& text, const QFont& font, int width);
  // Every line of the text wrapped to the width, nothing cut; a line break in
  // the text starts a new line.
  static QStringList wrapAllLines(const QString& text, const QFont& font, int width);
  static QFont messageFont();

  // Called once, when the panel is first drawn on the screen.
  void setFirstShownHandler(std::function<void()> handler) { firstShown_ = std::move(handler); }
  // Called once, when the panel closes (by its time, a click, a newer message).
  void setClosedHandler(std::function<void()> handler) { closed_ = std::move(handler); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A quick message hidden by anyone (a capture clears the screen of our
  // windows) is over: it closes, so nothing brings it back later as a stale
  // box. A lasting notice stays, to be shown again with the other windows.
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // A lasting notice goes when clicked.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  NoticeKind kind_;
  QStringList lines_;
  int lineSpacing_ = 0;
  // Larger than the quick message's panel, laid out a line at a time.
  bool grown_ = false;
  bool closing_ = false;
  bool drawn_ = false;
  std::function<void()> firstShown_;
  std::function<void()> closed_;
};

class FeedbackMessage final : public QObject {
 public:
  static constexpr int kDisplayMilliseconds = kFeedbackMilliseconds;

  // text may be null ("贴图失败" is shown then); screen may be null (the primary screen).
  void showClipboardFeedback(const QString& text, QScreen* screen, int milliseconds = kDisplayMilliseconds);
  // A notice of lost or recovered work, in the lasting form (the text is
  // looked up in the UI language as the quick message's is). `onShown` is
  // called when it is first drawn on the screen.
  void showLastingNotice(const QString& text, QScreen* screen, std::function<void()> onShown = {});
  // The message on screen, if any.
  QWidget* clipboardFeedbackWindow() const { return window_; }
  // Lasting notices waiting for the one on screen.
  size_t waitingNotices() const { return waiting_.size(); }

 private:
  struct Lasting {
    QString text;
    QPointer<QScreen> screen;
    std::function<void()> onShown;
  };
  FeedbackMessageWindow* present(const QString& shown, QScreen* screen, NoticeKind kind);
  void replaceShownWindow();
  void windowClosed(FeedbackMessageWindow* window);

  QPointer<FeedbackMessageWindow> window_;
  // The lasting notice on screen (its text, to come back after a quick message).
  std::optional<Lasting> shownLasting_;
  std::deque<Lasting> waiting_;
};

}  // namespace vex::app
