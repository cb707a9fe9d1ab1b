#include "location/save_location_data.h"

#include "platform/log.h"
#include "platform/services.h"
#include "platform/web.h"

namespace tg {

namespace {
// The collection server's path and the query up to the first value.
constexpr std::string_view kSurveyPath = "/gateway/tallowmere/test/write.php?file=";
}  // namespace

std::string surveyRequest(std::string_view base, std::string_view fileID, std::string_view lat,
                          std::string_view lon, std::string_view name, std::string_view radius) {
  std::string path(base);
  path += kSurveyPath;
  path += percentEncode(fileID);
  path += ".txt&lat=";
  path += percentEncode(lat);
  path += ";&long=";
  path += percentEncode(lon);
  path += ";&name=";
  path += percentEncode(name);
  path += ";&radius=";
  path += percentEncode(radius);
  path += ";";
  return path;
}

bool keepForRetry(const WebResponse& response) {
  if (response.networkError) return true;
  const long s = response.status;
  return s == 408 || s == 429 || s == 502 || s == 503 || s == 504;
}

bool surveyReplayable(std::string_view base, std::string_view request) {
  const auto startsWith = [](std::string_view text, std::string_view prefix, bool anyCase) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      const char a = text[i], b = prefix[i];
      if (a != b && !(anyCase && a >= 'A' && a <= 'Z' && a - 'A' + 'a' == b)) return false;
    }
    return true;
  };
  if (!startsWith(base, "http://", true) && !startsWith(base, "https://", true)) return false;
  return startsWith(request, std::string(base) + std::string(kSurveyPath), false);
}

SurveyUploads::~SurveyUploads() {
  if (outbox_ != nullptr)
    for (const std::int64_t id : onTheirWay_) outbox_->release(id);
}

std::int64_t SurveyUploads::keep(SurveyOutbox* outbox, const std::string& request) {
  if (outbox == nullptr) return 0;
  outbox_ = outbox;
  const std::int64_t id = outbox->keep(request);
  if (id != 0) onTheirWay_.insert(id);
  return id;
}

std::vector<SurveyOutbox::Record> SurveyUploads::retries(
    SurveyOutbox* outbox, std::string_view base, std::vector<SurveyOutbox::Record>& refused) {
  if (outbox == nullptr) return {};
  outbox_ = outbox;
  std::vector<SurveyOutbox::Record> due = outbox->claim([&](const SurveyOutbox::Record& record) {
    if (surveyReplayable(base, record.request)) return true;
    if (refused_.insert(record.id).second) refused.push_back(record);
    return false;
  });
  for (const auto& record : due) onTheirWay_.insert(record.id);
  return due;
}

void SurveyUploads::answered(SurveyOutbox* outbox, std::int64_t id) {
  if (id == 0) return;
  onTheirWay_.erase(id);
  if (outbox != nullptr) outbox->remove(id);
}

void SurveyUploads::failed(std::int64_t id) {
  if (onTheirWay_.erase(id) != 0 && outbox_ != nullptr) outbox_->release(id);
}

void SaveLocationData::describe(TypeBuilder<SaveLocationData>& t) {
  t.field("pathSaveLocation", &SaveLocationData::pathSaveLocation)
      .field("serverBaseAddress", &SaveLocationData::serverBaseAddress);
}

Routine SaveLocationData::SentData(std::string fileID, std::string lat, std::string lon,
                                   std::string namePrefab, std::string radius) {
  pathSaveLocation = surveyRequest(serverBaseAddress, fileID, lat, lon, namePrefab, radius);
  auto* outbox = context().services.find<SurveyOutbox>();
  const std::int64_t id = uploads_.keep(outbox, pathSaveLocation);
  Web* web = context().services.find<Web>();
  if (web == nullptr) {
    uploads_.failed(id);
    context().log.write("insertData: ");
    co_return;
  }
  const WebRequest request = web->get(pathSaveLocation);
  co_await completion(request);
  // The one-shot download gives only a text: empty when nothing answered.
  context().log.write("insertData: " + request->text);
  if (keepForRetry(*request)) {
    uploads_.failed(id);
  } else {
    uploads_.answered(outbox, id);
  }
}

}  // namespace tg
