#pragma once
// Card thumbnails made from the entries' PNG files on a worker thread, at most
// 192 pixels on the longer side with the image's orientation applied, kept for
// the pages seen while the dock is open.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace vex::history::dock {

inline constexpr int kThumbnailMaximumSide = 192;

// A thumbnail of the picture file; null when it cannot be read.
QImage makeHistoryThumbnail(const QString& path);

class HistoryDockThumbnails final : public QObject {
 public:
  explicit HistoryDockThumbnails(QObject* parent = nullptr);

  // The thumbnail when made; otherwise queues it (once) and answers null.
  // `failed` tells a card whose picture could not be read.
  QImage thumbnail(const QString& identifier, const QString& path, bool* failed = nullptr);
  // Called on the main thread for each thumbnail that arrives.
  void setArrived(std::function<void(const QString& identifier)> arrived) { arrived_ = std::move(arrived); }
  void clear();

 private:
  QHash<QString, QImage> made_;
  QSet<QString> pending_, failed_;
  uint64_t generation_ = 0;
  std::function<void(const QString&)> arrived_;
};

}  // namespace vex::history::dock
