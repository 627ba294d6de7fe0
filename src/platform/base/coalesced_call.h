#pragma once
// A call made once on the next turn of the event loop, however often it was
// asked for before then: a burst of shows, moves and raises costs one pass.

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace vex::platform {

class CoalescedCall {
 public:
  // `context` owns the call: it is dropped when the context goes first.
  CoalescedCall(QObject* context, std::function<void()> call) : context_(context), call_(std::move(call)) {}

  void request() {
    if (queued_) return;
    queued_ = true;
    QTimer::singleShot(0, context_, [this] {
      queued_ = false;
      call_();
    });
  }

 private:
  QObject* context_;
  std::function<void()> call_;
  bool queued_ = false;
};

}  // namespace vex::platform
