// A build without V4L2 (the web build's headless runner): the machine lists no capture
// device, so only test-pattern cameras exist; a device named by hand fails to open.

#include <cerrno>
#include <cstring>

#include "services/v4l2_camera.h"

namespace tg {

std::vector<V4l2DeviceInfo> listV4l2Devices(const std::filesystem::path&) {
  return {};
}

namespace detail {

V4l2Texture::~V4l2Texture() = default;

bool V4l2Texture::fail(const char* what, int error) {
  log_.write("Error: camera " + name_ + " (" + path_.string() + "): " + what + ": " +
             std::strerror(error));
  return false;
}

void V4l2Texture::start() {
  if (!running_) fail("cannot open", ENODEV);
}

void V4l2Texture::stop() {}
void V4l2Texture::poll() {}
void V4l2Texture::capture() {}
void V4l2Texture::release() {}

std::span<const std::uint8_t> V4l2Texture::pixels() {
  return {};
}

}  // namespace detail
}  // namespace tg
