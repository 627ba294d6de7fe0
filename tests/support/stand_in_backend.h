#pragma once
// A display backend that offers the capabilities a test gives it and none of
// the services behind them, put in place of the chosen one for as long as the
// scope lives: unit tests on the offscreen platform see the controls of a
// server with (or without) each feature.

#include <memory>

#include "platform/backend/display_backend.h"

namespace vex::test {

inline constexpr platform::DisplayCapabilities kEveryDisplayCapability{.windowHoverRecognition = true,
                                                                       .scrollingInput = true,
                                                                       .earlyKeys = true,
                                                                       .pasteKeyGrab = true,
                                                                       .globalPinPositions = true};

class StandInBackend final : public platform::DisplayBackend {
 public:
  explicit StandInBackend(platform::DisplayCapabilities capabilities) : capabilities_(capabilities) {}
  const char* name() const override { return "stand-in"; }
  platform::DisplayCapabilities capabilities() const override { return capabilities_; }
  Qt::WindowFlags unmanagedWindowFlags() const override { return Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint; }

 private:
  platform::DisplayCapabilities capabilities_;
};

class ScopedStandInBackend {
 public:
  explicit ScopedStandInBackend(platform::DisplayCapabilities capabilities)
      : previous_(platform::replaceDisplayBackend(std::make_unique<StandInBackend>(capabilities))) {}
  ~ScopedStandInBackend() { platform::replaceDisplayBackend(std::move(previous_)); }
  ScopedStandInBackend(const ScopedStandInBackend&) = delete;
  ScopedStandInBackend& operator=(const ScopedStandInBackend&) = delete;

 private:
  std::unique_ptr<platform::DisplayBackend> previous_;
};

}  // namespace vex::test
