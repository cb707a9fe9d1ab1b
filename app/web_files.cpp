/*
 * Reports whether a file is already in the browser's file system and starts a fetch when it is
 * not. want() never blocks: a caller asks again until the answer changes from Coming. The fetch's
 * callback ends in arrived(), which clears the mark in coming_ and either stores the file or
 * records why it failed.
 */
#include "app/web_files.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <fstream>
#include <memory>

namespace tg::app {

namespace {

// Allocated by want() and freed by done(). The plain pointer means the WebFiles must outlive its
// fetches.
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
  // With root /app, /app/map/a gives map/a, which is fetched; /store/a gives ../store/a, which is
  // refused for good.
  const std::filesystem::path relative = file.lexically_relative(root_);
  if (relative.empty() || *relative.begin() == "..") {
    error = "not among the files served with the app";
    refused_[key] = error;
    return State::Failed;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.onsuccess = done;
  attr.onerror = done;
  attr.userData = new Request{this, key};
  coming_.insert(key);
  // A fetch that fails at once has been through its callback already.
  if (!emscripten_fetch(&attr, relative.generic_string().c_str()) && coming_.count(key)) {
    // A key still in coming_ means done() has not run, so the request is still owned here.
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
  // The stream's state covers a failed open, write or close; the rename is tried only after all
  // three succeeded.
  if (!out || (std::filesystem::rename(part, file, ec), ec)) {
    refused_[file] = "cannot be kept in the browser's memory";
    return;
  }
  failed_.arrived(file);
}

}  // namespace tg::app
