#include "app/web_files.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <fstream>
#include <memory>

// The browser's side (app/web/library.js).
extern "C" {
void tg_web_picture_decode(void* files, int id, const char* address, int maxSize);
int tg_web_picture_upload(int id, unsigned texture, int firstRow, int rows);
void tg_web_picture_release(int id);
}

namespace tg::app {

namespace {

struct Request {
  WebFiles* files;
  std::string file;
};

void done(emscripten_fetch_t* fetch) {
  std::unique_ptr<Request> request(static_cast<Request*>(fetch->userData));
  request->files->arrived(request->file, fetch->data, static_cast<std::size_t>(fetch->numBytes),
                          fetch->status);
  emscripten_fetch_close(fetch);
}

double now() {
  return emscripten_get_now() / 1000;
}

}  // namespace

std::string WebFiles::unavailableNotice() const {
  return thai_ && thai_() ? "โหลดไม่ได้ ไม่มีอินเทอร์เน็ต จะลองใหม่เมื่อกลับมาออนไลน์"
                          : "No internet: this loads once you are back online";
}

render::OnDemandFiles::State WebFiles::want(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) return State::Here;
  const std::string key = file.string();
  if (auto it = refused_.find(key); it != refused_.end()) {
    error = it->second;
    return State::Failed;
  }
  if (coming_.count(key)) return State::Coming;
  if (failed_.waiting(key, now(), error)) return State::Failed;
  const std::string address = addressOf(key, error);
  if (address.empty()) return State::Failed;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.onsuccess = done;
  attr.onerror = done;
  attr.userData = new Request{this, key};
  coming_.insert(key);
  // A fetch that fails at once has been through its callback already.
  if (!emscripten_fetch(&attr, address.c_str()) && coming_.count(key)) {
    delete static_cast<Request*>(attr.userData);
    arrived(key, nullptr, 0, 0);
  }
  return want(file, error);
}

void WebFiles::arrived(const std::string& file, const char* data, std::size_t size, int status) {
  coming_.erase(file);
  if (status != 200 || data == nullptr) {
    failed_.failed(
        file, now(),
        status == 0 ? std::string("no answer from the server") : "HTTP " + std::to_string(status));
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  // Written under another name first: a reader never sees half a file.
  const std::string part = file + ".part";
  std::ofstream out(part, std::ios::binary);
  out.write(data, static_cast<std::streamsize>(size));
  out.close();
  if (!out || (std::filesystem::rename(part, file, ec), ec)) {
    refused_[file] = "cannot be kept in the browser's memory";
    return;
  }
  failed_.arrived(file);
}

std::string WebFiles::addressOf(const std::string& file, std::string& error) {
  const std::filesystem::path relative = std::filesystem::path(file).lexically_relative(root_);
  if (relative.empty() || *relative.begin() == "..") {
    error = "not among the files served with the app";
    refused_[file] = error;
    return {};
  }
  return relative.generic_string();
}

render::ExternalPictures::Picture WebFiles::decode(const std::filesystem::path& file, int maxSize) {
  const std::string key = file.string();
  Picture failed{Stage::Failed, 0, 0, "", true};
  if (auto it = refused_.find(key); it != refused_.end()) {
    failed.error = it->second;
    return failed;
  }
  if (auto it = pictures_.find(key); it != pictures_.end()) {
    const Picture picture = it->second.picture;
    // A failure is told once: asked again, the file is fetched again (after the back-off).
    if (picture.stage == Stage::Failed) pictures_.erase(it);
    return picture;
  }
  if (failed_.waiting(key, now(), failed.error)) return failed;
  const std::string address = addressOf(key, failed.error);
  if (address.empty()) return failed;
  const int id = nextPicture_++;
  pictures_[key] = {id, {}};
  tg_web_picture_decode(this, id, address.c_str(), maxSize);
  return pictures_.count(key) ? pictures_[key].picture : Picture{};
}

void WebFiles::decoded(int id, int width, int height, int status, bool broken) {
  for (auto& [file, d] : pictures_) {
    if (d.id != id) continue;
    Picture& p = d.picture;
    if (status == 200 && !broken && width > 0 && height > 0) {
      p = {Stage::Ready, width, height, "", false};
      failed_.arrived(file);
    } else if (status == 200) {
      p = {Stage::Failed, 0, 0, "the browser cannot decode it", false};
    } else {
      const std::string why =
          status == 0 ? std::string("no answer from the server") : "HTTP " + std::to_string(status);
      failed_.failed(file, now(), why);
      p = {Stage::Failed, 0, 0, why, true};
    }
    return;
  }
  // Let go meanwhile: the browser's copy goes too.
  tg_web_picture_release(id);
}

bool WebFiles::upload(const std::filesystem::path& file, GLuint texture, int firstRow, int rows) {
  auto it = pictures_.find(file.string());
  if (it == pictures_.end() || it->second.picture.stage != Stage::Ready) return false;
  return tg_web_picture_upload(it->second.id, texture, firstRow, rows) != 0;
}

void WebFiles::release(const std::filesystem::path& file) {
  auto it = pictures_.find(file.string());
  if (it == pictures_.end()) return;
  tg_web_picture_release(it->second.id);
  pictures_.erase(it);
}

}  // namespace tg::app

// The browser's decoder reports back (see tg_web_picture_decode).
extern "C" EMSCRIPTEN_KEEPALIVE void tg_web_picture_decoded(void* files, int id, int width,
                                                            int height, int status, int broken) {
  static_cast<tg::app::WebFiles*>(files)->decoded(id, width, height, status, broken != 0);
}
