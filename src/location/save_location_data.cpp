#include "location/save_location_data.h"

#include "platform/log.h"
#include "platform/services.h"
#include "platform/web.h"

namespace tg {

std::string surveyRequest(std::string_view base, std::string_view fileID, std::string_view lat,
                          std::string_view lon, std::string_view name, std::string_view radius) {
  std::string path(base);
  path += "/gateway/tallowmere/test/write.php?file=";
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

std::int64_t SurveyUploads::keep(SurveyOutbox* outbox, const std::string& request) {
  const std::int64_t id = outbox != nullptr ? outbox->keep(request) : 0;
  if (id != 0) onTheirWay_.insert(id);
  return id;
}

std::vector<SurveyOutbox::Record> SurveyUploads::retries(SurveyOutbox* outbox) {
  std::vector<SurveyOutbox::Record> due;
  if (outbox == nullptr) return due;
  for (auto& record : outbox->waiting())
    if (onTheirWay_.insert(record.id).second) due.push_back(std::move(record));
  return due;
}

void SurveyUploads::answered(SurveyOutbox* outbox, std::int64_t id) {
  if (id == 0) return;
  onTheirWay_.erase(id);
  if (outbox != nullptr) outbox->remove(id);
}

void SurveyUploads::failed(std::int64_t id) {
  onTheirWay_.erase(id);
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
