#include "location/survey_feedback.h"

#include "location/load_data_location.h"
#include "shell/language.h"

namespace tg {

namespace {
struct Texts {
  std::string_view th;
  std::string_view en;
};

Texts texts(SurveyMessage message) {
  switch (message) {
    case SurveyMessage::NoFix:
      return {"ไม่พบสัญญาณ GPS จึงบันทึกตำแหน่งไม่ได้", "No GPS fix: the position cannot be saved"};
    case SurveyMessage::EmptyName:
      return {"กรุณาใส่ชื่อจุด", "Enter a name"};
    case SurveyMessage::RadiusNotANumber:
      return {"รัศมีต้องเป็นตัวเลข เช่น 0.05", "The radius must be a number, such as 0.05"};
    case SurveyMessage::Sending:
      return {"กำลังส่ง…", "Sending…"};
    case SurveyMessage::Sent:
      return {"ส่งแล้ว", "Sent"};
    case SurveyMessage::SavedForRetry:
      return {"บันทึกไว้แล้ว จะส่งอีกครั้ง", "Saved; will be sent again"};
    case SurveyMessage::NotSaved:
      return {"ไม่ได้บันทึก: ไม่ได้ส่งและไม่ได้เก็บไว้", "Not saved: neither sent nor kept"};
  }
  return {};
}
}  // namespace

std::string surveyMessageText(SurveyMessage message, const Prefs& prefs) {
  const Texts t = texts(message);
  const auto language = StoredLanguage(prefs);
  if (!language) return std::string(t.th) + " · " + std::string(t.en);
  return std::string(*language == Translate::TH ? t.th : t.en);
}

// Reports one problem at a time, the name first: an empty name with radius "abc" gives EmptyName.
// A name of one space passes.
std::optional<SurveyMessage> surveyInputProblem(std::string_view name, std::string_view radius) {
  if (name.empty()) return SurveyMessage::EmptyName;
  if (!LoadDataLocation::parseNumber(radius)) return SurveyMessage::RadiusNotANumber;
  return std::nullopt;
}

}  // namespace tg
