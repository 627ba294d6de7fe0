#pragma once
// Test helper: another X client that owns the CLIPBOARD selection and answers
// for a fixed set of types (small data, no incremental transfers), and notes
// which types were asked for, so a test knows that a reader has looked.

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QMap>
#include <QStringList>

struct xcb_connection_t;

namespace vex::test {

class ClipboardOwner {
 public:
  ClipboardOwner();
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  // Takes the clipboard, offering `data` (type name -> bytes).
  bool offer(const QMap<QByteArray, QByteArray>& data);
  // Takes the clipboard with a filled picture of that size as image/png, as
  // an image viewer's copy offers it.
  bool offerFilledPicture(QSize size, QRgb colour);
  // Answers the requests that have arrived; call it while waiting.
  void serve();
  // The types asked for since the last offer, in order (TARGETS included).
  const QList<QByteArray>& requested() const { return requested_; }
  // An owner too busy to answer at first: the next question after this call
  // goes unanswered (the reader's wait runs out); later ones are answered.
  void leaveNextQuestionUnanswered() { unanswered_ = Unanswered::Next; }
  bool leftAQuestionUnanswered() const { return unanswered_ == Unanswered::Left; }

 private:
  uint32_t atom(const QByteArray& name);
  QByteArray atomName(uint32_t atom);

  xcb_connection_t* connection_ = nullptr;
  uint32_t window_ = 0;
  QMap<QByteArray, QByteArray> data_;
  QList<QByteArray> requested_;
  enum class Unanswered { None, Next, Left } unanswered_ = Unanswered::None;
};

}  // namespace vex::test
