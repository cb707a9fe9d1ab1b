#pragma once
// The location survey's save panel on the map: the surveyor captures the position, types a file
// identifier, a name and a radius, and confirms; the record goes to the collection server and
// waits in the survey outbox until the server has answered. LocationManager carries the panel:
// the scene binds the panel's fields and buttons on it by name.

#include <array>
#include <cstdint>
#include <string>

#include "location/save_location_data.h"
#include "platform/component.h"
#include "platform/input_field.h"
#include "platform/map_kit.h"
#include "platform/ui.h"

namespace tg {

class SurveyPanel {
 public:
  // owner: the component whose routines send the records; they end with it.
  explicit SurveyPanel(Component& owner) : owner_(owner) {}

  // The last request address built.
  std::string pathSaveLocation;
  Ref<InputField> fileID;
  Ref<InputField> areaRadius;
  Ref<InputField> namePrefab;
  GameObject panelConfirm;
  // The button that opens the panel.
  Ref<Button> saveButton;
  // Shows the captured position on the panel.
  Ref<Text> saveLocation;
  // The captured position, as sent.
  std::string getLat;
  std::string getLon;
  // Scheme and host (and port) of the collection server the survey sends to; a scene setting.
  std::string serverBaseAddress{kDefaultSurveyServer};
  // On the panel: why the record cannot be sent. Beside the save button: what became of the
  // last record confirmed.
  Ref<Text> surveyMessage;
  Ref<Text> surveyStatus;

  // Captures the position (`fix`: it came from a position fix) and opens the panel.
  void open(const Coordinates& at, bool fix);
  // Closes the panel without sending.
  void close();
  // Sends the typed record and closes, or says on the panel why it cannot be sent.
  void confirm();
  // Builds the request address, keeps it in pathSaveLocation and sends it.
  void SentData(const std::string& fileID, const std::string& lat, const std::string& lon,
                const std::string& namePrefab, const std::string& radius);
  // Performs the request; outboxId is its record in the survey outbox (0: none). A request of
  // the last confirmation reports its outcome on surveyStatus.
  Routine GetRequest(std::string path, std::int64_t outboxId = 0, bool reportStatus = false);
  // Sends again, oldest first, every survey record still waiting for an answer.
  void RetryWaitingSurveys();

 private:
  Context& context() const { return owner_.context(); }
  // The file identifier, name and radius as the surveyor typed them for a confirmation.
  using Typed = std::array<std::string, 3>;
  Typed typed() const;
  // Empties the panel's fields, unless they hold other texts than `sent` by now.
  void clearTyped(const Typed& sent);

  Component& owner_;
  SurveyUploads uploads_;
  // The position captured for the open panel came from a fix.
  bool capturedFix_ = false;
  // Which confirmation surveyStatus speaks of.
  std::uint32_t confirmation_ = 0;
  // The record of the last SentData() is kept on the device, safe from the end of the process.
  bool kept_ = false;
};

}  // namespace tg
