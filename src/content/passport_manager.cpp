/*
 * Shows which pins were visited, judged by whether a preference key exists for the pin. A visited
 * pin gets its sticker shown and its stamp freed of the grey material; some pins share one slot.
 */
#include "content/passport_manager.h"

#include "platform/prefs.h"
#include "shell/stored_keys.h"

namespace tg {

void PassportManager::describe(TypeBuilder<PassportManager>& t) {
  t.field("grayScale", &PassportManager::grayScale)
      .field("numPin", &PassportManager::numPin)
      .field("stickerDino", &PassportManager::stickerDino)
      .field("imageStamp", &PassportManager::imageStamp);
}

void PassportManager::SetImage() {
  CheckKeyPin();
}

bool PassportManager::visited(int pin) const {
  return context().prefs.hasKey(stored::pinKey(std::to_string(pin)));
}

void PassportManager::colour(std::size_t slot) {
  // Short arrays or empty entries for the shared slots are skipped, never read past.
  if (slot >= stickerDino.size() || slot >= imageStamp.size()) return;
  if (!stickerDino[slot] || !imageStamp[slot]) return;
  stickerDino[slot].gameObject().setActive(true);
  imageStamp[slot]->material.clear();
}

void PassportManager::CheckKeyPin() {
  for (std::int32_t i = 0; i < numPin; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    if (slot >= stickerDino.size() || slot >= imageStamp.size()) break;
    if (!stickerDino[slot] || !imageStamp[slot]) continue;

    // Repeated on each pass because the branch for unvisited pins hides shared slots too: with
    // just pin 5 visited, pass 4 hides slot 4 and pass 5 shows it again.
    if (visited(4) || visited(5)) colour(4);
    if (visited(3) || visited(7) || visited(8) || visited(9) || visited(10)) colour(3);
    if (visited(12) || visited(13)) colour(12);

    const bool own = visited(i);
    // Testing i > 16 first keeps the shift small; pins in the mask are left to the group rules
    // above.
    if (own && (i > 16 || (kSharedPins & (1u << i)) == 0)) colour(slot);
    if (!own) {
      stickerDino[slot].gameObject().setActive(false);
      imageStamp[slot]->material = grayScale;
    }
  }
}

}  // namespace tg
