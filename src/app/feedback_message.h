#pragma once
// The short message every command uses for a quick result ("贴图失败", "已复制"...):
// a small dark panel centred on a screen, never taking the focus, closing
// itself after 1.5 s. Only one is shown at a time; a newer one replaces it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QScreen;

namespace vex::app {

class FeedbackMessageWindow final : public QWidget {
 public:
  static constexpr int kWidth = 240;
  static constexpr int kHeight = 48;
  static constexpr int kCornerRadius = 10;

  explicit FeedbackMessageWindow(const QString& text);
  // The one or two lines shown (the second elided at its end when the text is longer).
  const QStringList& lines() const { return lines_; }
  static QStringList layoutLines(const QString& text, const QFont& font, int width);
  static QFont messageFont();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A message hidden by anyone (a capture clears the screen of our windows)
  // is over: it closes, so nothing brings it back later as a stale box.
  void hideEvent(QHideEvent* event) override;

 private:
  QStringList lines_;
  bool closing_ = false;
};

class FeedbackMessage final : public QObject {
 public:
  static constexpr int kDisplayMilliseconds = 1500;

  // text may be null ("贴图失败" is shown then); screen may be null (the primary screen).
  void showClipboardFeedback(const QString& text, QScreen* screen, int milliseconds = kDisplayMilliseconds);
  // The message on screen, if any.
  QWidget* clipboardFeedbackWindow() const { return window_; }

 private:
  QPointer<FeedbackMessageWindow> window_;
};

}  // namespace vex::app
