/*
 * Makes card thumbnails on pool threads and keeps them by identifier. A request answers at once
 * with the finished image or a null one; the worker's result is posted to the application object's
 * thread, stored, and announced through arrived_ so the caller can ask again.
 */
#include "history/dock/history_dock_thumbnails.h"

#include "history/history_entry_format.h"
#include "platform/data/image_decoding.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>

namespace vex::history::dock {

QImage makeHistoryThumbnail(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QSize size = platform::headerSizeWithinBudget(reader, kHistoryImageBudgetBytes);
  if (!size.isValid()) return {};
  // Side lengths are worked out as the image will appear; the bit test covers turns by 90 and by
  // 270 degrees.
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
  const int longer = std::max(size.width(), size.height());
  if (longer > kThumbnailMaximumSide) {
    QSize scaled = size.scaled(kThumbnailMaximumSide, kThumbnailMaximumSide, Qt::KeepAspectRatio);
    // A very long, thin image would otherwise shrink to a side of zero.
    scaled = scaled.expandedTo(QSize(1, 1));
    // Back to the stored orientation, because the reader scales before it applies the rotation.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) scaled.transpose();
    reader.setScaledSize(scaled);
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

HistoryDockThumbnails::HistoryDockThumbnails(QObject* parent) : QObject(parent) {}

QImage HistoryDockThumbnails::thumbnail(const QString& identifier, const QString& path, bool* failed) {
  if (failed) *failed = failed_.contains(identifier);
  const auto made = made_.constFind(identifier);
  if (made != made_.constEnd()) return *made;
  // A failed entry is not tried again until clear(), so repaints don't start the same load over
  // and over.
  if (pending_.contains(identifier) || failed_.contains(identifier)) return {};
  pending_.insert(identifier);
  QPointer<HistoryDockThumbnails> self(this);
  const uint64_t generation = generation_;
  QThreadPool::globalInstance()->start([self, identifier, path, generation] {
    QImage image = makeHistoryThumbnail(path);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, identifier, generation, image = std::move(image)] {
          // After clear() the identifier may be pending again for a newer load, so an outdated
          // result must leave the sets alone.
          if (!self || self->generation_ != generation) return;
          self->pending_.remove(identifier);
          if (image.isNull()) {
            self->failed_.insert(identifier);
          } else {
            self->made_.insert(identifier, image);
          }
          if (self->arrived_) self->arrived_(identifier);
        },
        Qt::QueuedConnection);
  });
  return {};
}

void HistoryDockThumbnails::clear() {
  ++generation_;
  made_.clear();
  pending_.clear();
  failed_.clear();
}

}  // namespace vex::history::dock
