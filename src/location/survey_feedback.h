#pragma once
// What the survey panel tells the surveyor: why a record is not sent (no position fix, an empty
// name, a radius that is not a number) and what became of a sent one, in the stored language.

#include <optional>
#include <string>
#include <string_view>

#include "platform/prefs.h"

namespace tg {

enum class SurveyMessage {
  NoFix,
  EmptyName,
  RadiusNotANumber,
  Sending,
  Sent,
  // Kept on the device, to be sent again.
  SavedForRetry,
  // Neither sent nor kept on the device: only the typed values in the panel still hold it.
  NotSaved,
};

// The message in the stored language; both languages when none is stored.
std::string surveyMessageText(SurveyMessage message, const Prefs& prefs);

// Why the typed values may not be sent, if they may not.
std::optional<SurveyMessage> surveyInputProblem(std::string_view name, std::string_view radius);

}  // namespace tg
